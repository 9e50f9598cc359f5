#pragma once

// The store's files at the level of the system calls that act on its own
// entries only (no link followed): a descriptor that closes itself and the
// texts of their failures.

#include <QString>

#include <functional>
#include <utility>

class QFile;
struct stat;

namespace corvatrix {

// A file descriptor, closed when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// The system's words for an errno value.
QString systemReason(int error);

// "<what> <path>: <reason>", the path in the system's separators.
QString storeFileError(const QString& what, const QString& path, const QString& reason);

// Makes an open file's content, or an open folder's entries, durable
// (fsync); false with errno set when that failed.
bool syncDescriptor(int fd);

// Makes a folder's entries (a rename, an unlink) durable.
void syncFolder(const QString& folder);

// For tests: while set, syncDescriptor() calls hook(fd) instead of fsync,
// which returns 0 or the errno of a failure. An empty hook restores fsync.
void setSyncHook(std::function<int(int fd)> hook);

// Why an entry is not a file of the store's own: "is not a file" or "is a
// hard link, not a file of its own" (it has other names, so writing it would
// change them too); empty for a plain file with one name.
QString ownFileReason(const struct stat& status);

// The reason given for a symbolic link in place of a file or a folder.
inline QString linkReason(bool folder)
{
    return folder ? QStringLiteral("is a link, not a folder") : QStringLiteral("is a link, not a file");
}

// Opens an entry of the store (flags as for open(); O_NOFOLLOW and O_CLOEXEC
// are added) and checks that it is a plain file of one name. On failure the
// descriptor is empty, *reason says why ("it is a link, not a file", or the
// system's words) and *openError is the errno of a failed open (ENOENT: no
// entry there), 0 when the entry was opened and refused.
UniqueFd openOwnEntry(const QString& path, int flags, QString* reason, int* openError = nullptr,
                      struct stat* status = nullptr);

// Writes all of the bytes, going on after an interrupted or partial write;
// false with errno set when that failed (ENOSPC for a write that took nothing).
bool writeAll(int fd, const char* bytes, qsizetype size);

// Opens a file of the store's own for writing, never through a link: it is
// made when missing, and one that is there is appended to or emptied. A link,
// a file with other names or anything but a plain file is refused untouched,
// and *reason says why ("it is a link, not a file").
enum class OwnFileWrite { Append, Rewrite };
bool openOwnFile(QFile& file, const QString& path, OwnFileWrite how, QString* reason);

}  // namespace corvatrix
