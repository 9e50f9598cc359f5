#pragma once

// The store's files at the level of the system calls that act on its own
// entries only (no link followed): a descriptor that closes itself and the
// texts of their failures.

#include <QString>

#include <functional>
#include <utility>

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

}  // namespace corvatrix
