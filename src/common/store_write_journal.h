#pragma once

// What a writer of the log store is about to change, written (and synced)
// to a small journal in the Data folder before it touches a host's files and
// removed once its changes are complete. A journal still there means the
// write was cut short (a kill, a power loss): the next writer of the store
// undoes it before it writes anything, so a later append never adds the
// same records twice. Call these only while holding the StoreLock.

#include <QList>
#include <QString>

namespace corvatrix {

struct StoreFileChange {
    enum class Kind { Created, Appended };
    Kind kind = Kind::Appended;
    QString name;             // a host's log file in the Data folder
    qint64 lengthBefore = 0;  // Appended: the file's length before the write
    quint64 inode = 0;        // Appended: the file that length belongs to
};

// <Data folder>/.corvatrix-write.journal: hidden and no "*.log", so no
// reader of the store takes it for a host's log.
QString storeWriteJournalPath(const QString& dataFolder);

// Writes the journal of the changes ahead and makes it durable, before any
// of them is made; after undoUnfinishedStoreWrite(), which clears the last.
bool recordStoreWrite(const QString& dataFolder, const QList<StoreFileChange>& changes,
                      QString* error);

// The write the journal named is complete (or was undone): removes it, durably.
bool clearStoreWrite(const QString& dataFolder, QString* error);

// A journal is there, or one cut short before it got its name: a write was
// begun and not finished, or is under way. Reads no more than the entries.
bool hasStoreWriteJournal(const QString& dataFolder);

// Undoes an unfinished write when a journal is there: appended files are cut
// back to their old length, files it created are removed. Only names of
// host logs inside the folder are touched, never through a link; a journal
// that is not whole is dropped without touching any file (its writer had
// not begun). False with *error when a file could not be put back; the
// journal then stays for the next writer.
bool undoUnfinishedStoreWrite(const QString& dataFolder, QString* error);

}  // namespace corvatrix
