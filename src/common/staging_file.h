#pragma once

// A scratch file in the store's Data folder, read and written through its
// descriptor and gone with the object. Where the file system allows it the
// file has no name at all, so not even a crash leaves it behind. Where it
// does not (CIFS, vfat, exFAT) it is named
// ".audit-<computer>-<process>-XXXXXX.tmp": hidden and no "*.log", so no
// reader of the store takes it for a host's log. Its owner holds an advisory
// lock on it while it lives, which the system lets go when the owner ends
// however it ends, so a leftover of a killed or crashed owner can be told
// from a file in use (removeAbandonedStagingFiles).

#include "posix_file.h"

#include <QString>

namespace corvatrix {

class StagingFile {
public:
    StagingFile() = default;
    ~StagingFile();  // removes the file
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    // Creates the file in folder, open for reading and writing.
    bool open(const QString& folder, QString* error);

    int handle() const { return fd_.get(); }
    // The file's path; empty while it has no name.
    QString path() const { return path_; }
    // The name failures are told by: the path, or the pattern of a nameless file.
    QString displayName() const { return displayName_; }

private:
    UniqueFd fd_;
    QString path_;
    QString displayName_;
};

// Removes the named staging files of this computer in folder whose owner
// has ended: a file still locked by its owner, one of another computer
// (whose locks this one may not see on a shared folder) and one of this
// process are left alone, as is anything that is not a plain file. Never
// waits. Returns how many were removed.
int removeAbandonedStagingFiles(const QString& folder);

}  // namespace corvatrix
