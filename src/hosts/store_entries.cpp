#include "store_entries.h"

#include "host_log_writer.h"
#include "posix_file.h"
#include "program_info.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace corvatrix {

namespace {

// One source, opened without following a link: what is read is what the
// store's entry holds, even if a link was put in its place meanwhile.
struct Source {
    QString path;
    UniqueFd fd;
    mode_t mode = 0;
};

// False with *error set when the source is refused; true with no fd when it
// does not exist.
bool openSource(const QString& path, Source* source, QString* error)
{
    source->path = path;
    // O_NONBLOCK: a pipe put in place must not stop the audit; it is refused as no plain file.
    QString reason;
    int openError = 0;
    struct stat status {};
    UniqueFd fd = openOwnEntry(path, O_RDONLY | O_NONBLOCK, &reason, &openError, &status);
    if (!fd) {
        if (openError == ENOENT)
            return true;
        *error = storeFileError(QStringLiteral("Cannot copy"), path, reason);
        return false;
    }
    source->fd = std::move(fd);
    source->mode = status.st_mode & 0777;
    return true;
}

bool copyBytes(int from, int to, int* failure)
{
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *failure = errno;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(to, block.data(), got)) {
            *failure = errno;
            return false;
        }
    }
}

// Copies source into the open folder under name: written beside under a
// hidden name of its own, then renamed over the old copy, which so stays
// whole until the new one is.
bool copyInto(int folder, const QString& folderPath, const QString& name, const Source& source,
              QString* error)
{
    const QString target = joinPath(folderPath, name);
    struct stat old {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode) || !S_ISREG(old.st_mode)) {
            *error = storeFileError(QStringLiteral("Cannot replace"), target,
                                    S_ISLNK(old.st_mode) ? QStringLiteral("it ") + linkReason(false)
                                                         : QStringLiteral("it is not a file"));
            return false;
        }
    }
    QByteArray temporary;
    UniqueFd copy;
    for (int attempt = 0; attempt < 100 && !copy; ++attempt) {
        temporary = QFile::encodeName(u'.' + name + u'.' + QString::number(QRandomGenerator::global()->generate(), 36));
        copy = UniqueFd(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           source.mode));
        if (!copy && errno != EEXIST)
            break;
    }
    if (!copy) {
        *error = storeFileError(QStringLiteral("Cannot create a copy in"), folderPath, systemReason(errno));
        return false;
    }
    int failure = 0;
    bool copied = copyBytes(source.fd.get(), copy.get(), &failure);
    // On the disk before the audit replaces the original: a power loss must
    // not leave the old records in neither place.
    if (copied && !syncDescriptor(copy.get())) {
        failure = errno;
        copied = false;
    }
    if (!copied) {
        ::unlinkat(folder, temporary.constData(), 0);
        *error = storeFileError(QStringLiteral("Cannot copy"), source.path, systemReason(failure));
        return false;
    }
    if (::renameat(folder, temporary.constData(), folder, QFile::encodeName(name).constData()) != 0) {
        failure = errno;
        ::unlinkat(folder, temporary.constData(), 0);
        *error = storeFileError(QStringLiteral("Cannot replace"), target, systemReason(failure));
        return false;
    }
    return true;
}

}  // namespace

bool copyIntoLogArchive(const QString& archiveRoot, const QString& folderName,
                        const QStringList& sources, QString* error)
{
    std::vector<Source> opened(size_t(sources.size()));
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (!openSource(sources[i], &opened[size_t(i)], error))
            return false;
    }

    const QString folderPath = joinPath(archiveRoot, folderName);
    UniqueFd root(::open(QFile::encodeName(archiveRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) {
        *error = storeFileError(QStringLiteral("Cannot open"), archiveRoot, systemReason(errno));
        return false;
    }
    const QByteArray name = QFile::encodeName(folderName);
    const bool made = ::mkdirat(root.get(), name.constData(), 0777) == 0;
    if (!made && errno != EEXIST) {
        *error = storeFileError(QStringLiteral("Cannot create the folder"), folderPath, systemReason(errno));
        return false;
    }
    // The folder's name is known ahead: one put there as a link by someone
    // else is refused, and the copies go into the folder that was checked.
    UniqueFd folder(::openat(root.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const int reason = errno;
        struct stat status {};
        const bool exists = ::fstatat(root.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        *error = storeFileError(QStringLiteral("Cannot use"), folderPath,
                                exists && S_ISLNK(status.st_mode) ? QStringLiteral("it ") + linkReason(true)
                                : exists && !S_ISDIR(status.st_mode) ? QStringLiteral("it is not a folder")
                                                                     : systemReason(reason));
        return false;
    }
    for (const Source& source : opened) {
        if (source.fd && !copyInto(folder.get(), folderPath, QFileInfo(source.path).fileName(), source, error))
            return false;
    }
    // The copies' names, and a new folder's own name, are durable too.
    if (!syncDescriptor(folder.get())) {
        *error = storeFileError(QStringLiteral("Cannot write"), folderPath, systemReason(errno));
        return false;
    }
    if (made && !syncDescriptor(root.get())) {
        *error = storeFileError(QStringLiteral("Cannot write"), archiveRoot, systemReason(errno));
        return false;
    }
    return true;
}

}  // namespace corvatrix
