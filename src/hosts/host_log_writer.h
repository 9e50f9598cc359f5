#pragma once

#include "audit_option.h"
#include "event_record.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

class QFile;
class QFileDevice;
class QSaveFile;

namespace corvatrix {

// "<what> <path>: <reason>", the description of a store file that failed.
QString storeFileError(const QString& what, const QString& path, const QString& reason);

// The three data files of one host while an audit writes the chosen logs
// into them. Appended files keep whatever was written before a failure; a
// replaced file takes its old file's place only on commit(), so until then
// the store keeps the old content.
class HostLogWriter {
public:
    // chosen: the logs the audit writes, indexed by LogKind.
    HostLogWriter(const QString& logFolder, const QString& host, std::array<bool, 3> chosen);
    ~HostLogWriter();  // cancels what is still open

    HostLogWriter(const HostLogWriter&) = delete;
    HostLogWriter& operator=(const HostLogWriter&) = delete;

    // Creates the missing ones of the host's three files, empty, whatever
    // logs are chosen. Refuses a host text that could leave the data folder.
    // Comes first: it finds the files once the store's folders exist.
    bool createMissingFiles(QString* error);

    // Copies the chosen files that exist into folder (created when missing),
    // replacing copies left there earlier.
    bool archiveChosen(const QString& folder, QString* error);

    // Opens the chosen files: appended to, or written beside and swapped in
    // on commit (overwrite and move).
    bool openChosen(AuditOption option, QString* error);

    bool isChosen(LogKind kind) const { return chosen_[size_t(kind)]; }

    // The bytes waiting for the chosen kind's file. Append lines to it, then
    // call writeFullBuffer(), which writes them out once they make a block.
    QByteArray& buffer(LogKind kind) { return files_[size_t(kind)].pending; }
    bool writeFullBuffer(LogKind kind, QString* error);

    // Writes what is buffered, closes appended files, then swaps each
    // replacement in. On failure the caller cancels the rest.
    bool commit(QString* error);

    // Closes what is open after a failure: appended files keep the lines
    // buffered so far, replacements are discarded.
    void cancel();

private:
    struct File {
        QString path;
        std::unique_ptr<QSaveFile> replacement;
        std::unique_ptr<QFile> appended;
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
