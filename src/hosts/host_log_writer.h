#pragma once

#include "audit_option.h"
#include "event_record.h"
#include "posix_file.h"
#include "store_write_journal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QFile;
class QFileDevice;
class QSaveFile;

namespace corvatrix {

// Writes all of bytes; false when the file takes no more (a disk that fills
// takes part of a write, and the next one says why in file->errorString()).
bool writeAll(QFileDevice* file, QByteArrayView bytes);

// The three data files of one host while an audit writes the chosen logs
// into them. Until commit() the store keeps its old content: appended files
// are cut back to their old length on failure, files the audit created are
// removed again, and a replaced file takes its old file's place only on
// commit. Only the store's own entries are written: a link in place of a
// host's file, or a file with other names (a hard link), is refused, never
// followed or written through.
class HostLogWriter {
public:
    // chosen: the logs the audit writes, indexed by LogKind.
    HostLogWriter(const QString& logFolder, const QString& host, std::array<bool, 3> chosen);
    ~HostLogWriter();  // cancels what is still open

    HostLogWriter(const HostLogWriter&) = delete;
    HostLogWriter& operator=(const HostLogWriter&) = delete;

    // Refuses a host text that could leave the data folder and an entry that
    // is a link or no file, without creating anything. Comes first: it finds
    // the files once the store's folders exist; a file the store names in
    // other letters is the host's file (storedHostLogFilePath). Called again
    // once the store is locked: another writer may have made a file
    // meanwhile, and every later step (the journal's names too) takes the
    // files of the last call.
    bool checkFiles(QString* error);

    // What the write ahead changes, for the store's journal: the files that
    // createMissingFiles() will make, and the chosen files an append grows.
    QList<StoreFileChange> changesAhead(AuditOption option) const;

    // Creates the missing ones of the host's three files found by
    // checkFiles(), empty, whatever logs are chosen.
    bool createMissingFiles(QString* error);

    // The bytes of the chosen files as they stand.
    qint64 chosenSize() const;

    // Copies the chosen files that exist into the LogArchive folder
    // folderName inside archiveRoot (created when missing), replacing copies
    // left there earlier. A link in place of that folder, of a chosen file or
    // of a copy is refused, never followed.
    bool archiveChosen(const QString& archiveRoot, const QString& folderName, QString* error);

    // Opens the chosen files: appended to, or written beside and swapped in
    // on commit (overwrite and move).
    bool openChosen(AuditOption option, QString* error);

    bool isChosen(LogKind kind) const { return chosen_[size_t(kind)]; }

    // The bytes waiting for the chosen kind's file. Append lines to it, then
    // call writeFullBuffer(), which writes them out once they make a block.
    QByteArray& buffer(LogKind kind) { return files_[size_t(kind)].pending; }
    bool writeFullBuffer(LogKind kind, QString* error);

    // Writes what is buffered into every file, makes appended files durable
    // and closes them, and swaps each replacement in; the created files stay.
    // On failure the caller cancels.
    bool commit(QString* error);

    // After a failure: appended files are cut back to their length before
    // the audit, replacements are discarded, created files removed. False
    // when a file could not be put back.
    bool cancel();

private:
    struct File {
        QString path;
        std::unique_ptr<QSaveFile> replacement;
        std::unique_ptr<QFile> appended;
        qint64 lengthBefore = 0;  // of an appended file
        bool created = false;     // by this writer, not yet committed
        QByteArray pending;

        QFileDevice* device() const;
        bool flush(QString* error);
    };

    QString logFolder_;
    QString host_;
    std::array<bool, 3> chosen_;
    std::array<File, 3> files_;
};

}  // namespace corvatrix
