#include "staging_file.h"

#include "program_info.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix {

namespace {

const QString kPrefix = QStringLiteral(".audit-");
const QString kSuffix = QStringLiteral(".tmp");

// This computer, as a short token that any file system takes in a name. On a
// shared folder another computer's locks may not be seen here, so the name
// tells whose files this one may judge.
QString computerPrefix()
{
    static const QString prefix = [] {
        const QByteArray id = QSysInfo::machineUniqueId() + '\0' + QSysInfo::machineHostName().toUtf8();
        return kPrefix + QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(12))
            + u'-';
    }();
    return prefix;
}

QString processPrefix()
{
    return computerPrefix() + QString::number(::getpid()) + u'-';
}

// Lower case only: on a disk that ignores case two names differing in case are one.
QString randomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return text;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

StagingFile::~StagingFile()
{
    // The name goes while the lock is still held: no cleaner can take a file
    // in use, and a file with no name needs no cleaner.
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
}

bool StagingFile::open(const QString& folder, QString* error)
{
    displayName_ = joinPath(folder, kPrefix + QStringLiteral("XXXXXX") + kSuffix);
    fd_ = UniqueFd(::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd_)
        return true;
    // EOPNOTSUPP: the file system has no nameless files; EISDIR: the system has none.
    if (errno != EOPNOTSUPP && errno != EISDIR) {
        *error = storeFileError(QStringLiteral("Cannot create"), displayName_, systemReason(errno));
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = joinPath(folder, processPrefix() + randomPart() + kSuffix);
        const QByteArray native = QFile::encodeName(path);
        UniqueFd fd(::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            *error = storeFileError(QStringLiteral("Cannot create"), path, systemReason(errno));
            return false;
        }
        // Held as long as the descriptor is open. A file system without
        // locks leaves the file unlocked: no cleaner can lock it either.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;  // a cleaner took it in the moment before: it goes
        // Removed by a cleaner in that moment: a file of no name is no use here.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) != 0 || ::lstat(native.constData(), &named) != 0 || !sameFile(opened, named))
            continue;
        fd_ = std::move(fd);
        path_ = path;
        displayName_ = path;
        return true;
    }
    *error = storeFileError(QStringLiteral("Cannot create"), displayName_, systemReason(EEXIST));
    return false;
}

int removeAbandonedStagingFiles(const QString& folder)
{
    const QString computer = computerPrefix();
    const QString process = processPrefix();
    const QStringList names = QDir(folder).entryList({computer + u'*' + kSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : names) {
        // The filter ignores case; the names this computer gives do not.
        if (!name.startsWith(computer) || !name.endsWith(kSuffix) || name.startsWith(process))
            continue;
        const QString path = joinPath(folder, name);
        const QByteArray native = QFile::encodeName(path);
        // Read and write: where locks are byte ranges (NFS) an exclusive one needs both.
        const UniqueFd fd(::open(native.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // Its owner holds the lock while it lives; a lock had at once means it has ended.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat named {};
        if (::lstat(native.constData(), &named) != 0 || !sameFile(opened, named))
            continue;
        if (::unlink(native.constData()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace corvatrix
