#include "posix_file.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvatrix {

namespace {

std::function<int(int)>& syncHook()
{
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
        errno = failure;
        return failure == 0;
    }
    return ::fsync(fd) == 0;
}

void syncFolder(const QString& folder)
{
    const UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        syncDescriptor(fd.get());
}

void setSyncHook(std::function<int(int fd)> hook)
{
    syncHook() = std::move(hook);
}

}  // namespace corvatrix
