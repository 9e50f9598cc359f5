/*
 * Wraps the system calls the store uses on its own entries: it opens without following links,
 * checks through the open descriptor that the entry is a plain file with one name, writes every
 * byte, and syncs files and folders. openOwnFile builds on openOwnEntry and hands a duplicate
 * descriptor to a QFile. syncDescriptor goes through a process-wide hook that tests replace with
 * setSyncHook.
 */
#include "posix_file.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix {

namespace {

std::function<int(int)>& syncHook()
{
    // A function-local static, empty until setSyncHook fills it.
    static std::function<int(int)> hook;
    return hook;
}

}  // namespace

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString storeFileError(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
}

bool syncDescriptor(int fd)
{
    if (const auto& hook = syncHook()) {
        const int failure = hook(fd);
        // The hook's return becomes errno, so callers read a failure the same way as after fsync.
        errno = failure;
        return failure == 0;
    }
    return ::fsync(fd) == 0;
}

void syncFolder(const QString& folder)
{
    const UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened is skipped, and neither a failed open nor a failed sync is
    // reported.
    if (fd)
        syncDescriptor(fd.get());
}

void setSyncHook(std::function<int(int fd)> hook)
{
    syncHook() = std::move(hook);
}

QString ownFileReason(const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("is not a file");
    if (status.st_nlink > 1)
        return QStringLiteral("is a hard link, not a file of its own");
    return {};
}

UniqueFd openOwnEntry(const QString& path, int flags, QString* reason, int* openError, struct stat* status)
{
    int failure = 0;
    // Lets callers omit openError while the body still writes through the pointer.
    if (!openError)
        openError = &failure;
    *openError = 0;
    UniqueFd fd(::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        *openError = errno;
        *reason = *openError == ELOOP ? QStringLiteral("it ") + linkReason(false) : systemReason(*openError);
        return fd;
    }
    struct stat own {};
    if (!status)
        status = &own;
    // Checks through the descriptor, so the entry judged is the one opened, whatever the path
    // names later.
    if (::fstat(fd.get(), status) != 0) {
        *reason = systemReason(errno);
        // The refused descriptor goes out of scope here and closes.
        return UniqueFd();
    }
    if (const QString refused = ownFileReason(*status); !refused.isEmpty()) {
        *reason = QStringLiteral("it ") + refused;
        return UniqueFd();
    }
    return fd;
}

bool writeAll(int fd, const char* bytes, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t put = ::write(fd, bytes + done, size_t(size - done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would repeat forever, so it ends the loop and is reported as
        // ENOSPC.
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        done += put;
    }
    return true;
}

bool openOwnFile(QFile& file, const QString& path, OwnFileWrite how, QString* reason)
{
    // O_NONBLOCK: a pipe in place must not hold the caller; it is refused as
    // no plain file. Emptied only once checked, so a file with other names
    // keeps its content.
    const UniqueFd fd = openOwnEntry(
        path, O_WRONLY | O_CREAT | O_NONBLOCK | (how == OwnFileWrite::Append ? O_APPEND : 0), reason);
    if (!fd)
        return false;
    if (how == OwnFileWrite::Rewrite && ::ftruncate(fd.get(), 0) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    const QIODevice::OpenMode mode =
        how == OwnFileWrite::Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly;
    // The file closes its own copy of the descriptor.
    const int own = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        *reason = systemReason(errno);
        return false;
    }
    // QFile did not take the duplicate, so it is closed here; the original closes with fd when the
    // function returns.
    if (!file.open(own, mode, QFileDevice::AutoCloseHandle)) {
        ::close(own);
        *reason = file.errorString();
        return false;
    }
    return true;
}

}  // namespace corvatrix
