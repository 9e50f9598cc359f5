#include "host_log_writer.h"

#include "program_info.h"
#include "store_entries.h"
#include "store_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix {

namespace {

// Records are written in large blocks, not one write per line.
constexpr qsizetype kWriteBlock = 1 << 20;

// Only a plain file of the store's own is written.
QString entryError(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};  // missing; creating or opening it tells what else is wrong
    const QString reason = S_ISLNK(status.st_mode) ? linkReason(false) : ownFileReason(status);
    return reason.isEmpty() ? QString() : QDir::toNativeSeparators(path) + u' ' + reason;
}

}  // namespace

bool writeAll(QFileDevice* file, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file->write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return true;
}

QFileDevice* HostLogWriter::File::device() const
{
    return replacement ? static_cast<QFileDevice*>(replacement.get()) : appended.get();
}

bool HostLogWriter::File::flush(QString* error)
{
    if (pending.isEmpty())
        return true;
    QFileDevice* file = device();
    if (!writeAll(file, pending)) {
        *error = storeFileError(QStringLiteral("Cannot write"), path, file->errorString());
        return false;
    }
    pending.clear();
    return true;
}

HostLogWriter::HostLogWriter(const QString& logFolder, const QString& host,
                             std::array<bool, 3> chosen)
    : logFolder_(logFolder), host_(host), chosen_(chosen)
{
}

HostLogWriter::~HostLogWriter()
{
    cancel();
}

bool HostLogWriter::checkFiles(QString* error)
{
    *error = hostFileNameError(host_);
    if (!error->isEmpty())
        return false;
    for (const LogKind kind : kLogKinds) {
        File& file = files_[size_t(kind)];
        // The host's file as the readers find it, also when a store copied
        // from a case-insensitive disk names it in other letters.
        file.path = storedHostLogFilePath(logFolder_, host_, kind);
        *error = entryError(file.path);
        if (!error->isEmpty())
            return false;
    }
    return true;
}

QList<StoreFileChange> HostLogWriter::changesAhead(AuditOption option) const
{
    QList<StoreFileChange> changes;
    for (const LogKind kind : kLogKinds) {
        const File& file = files_[size_t(kind)];
        // The name the file has, which may differ in letter case from the host's.
        const QString name = QFileInfo(file.path).fileName();
        struct stat status {};
        if (::lstat(QFile::encodeName(file.path).constData(), &status) != 0)
            changes.append({StoreFileChange::Kind::Created, name, 0, 0});
        else if (option == AuditOption::Append && isChosen(kind))
            changes.append({StoreFileChange::Kind::Appended, name, qint64(status.st_size), quint64(status.st_ino)});
    }
    return changes;
}

bool HostLogWriter::createMissingFiles(QString* error)
{
    for (File& file : files_) {
        if (QFileInfo::exists(file.path))
            continue;
        QFile empty(file.path);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *error = storeFileError(QStringLiteral("Cannot create"), file.path, empty.errorString());
            return false;
        }
        file.created = true;
    }
    return true;
}

qint64 HostLogWriter::chosenSize() const
{
    qint64 size = 0;
    for (const LogKind kind : kLogKinds) {
        if (isChosen(kind))
            size += QFileInfo(files_[size_t(kind)].path).size();
    }
    return size;
}

bool HostLogWriter::archiveChosen(const QString& archiveRoot, const QString& folderName, QString* error)
{
    QStringList sources;
    for (const LogKind kind : kLogKinds) {
        if (isChosen(kind))
            sources.append(files_[size_t(kind)].path);
    }
    return copyIntoLogArchive(archiveRoot, folderName, sources, error);
}

bool HostLogWriter::openChosen(AuditOption option, QString* error)
{
    for (const LogKind kind : kLogKinds) {
        if (!isChosen(kind))
            continue;
        File& file = files_[size_t(kind)];
        *error = entryError(file.path);
        if (!error->isEmpty())
            return false;
        // Unbuffered: the records come in blocks already, and a failed write
        // then tells the system's own reason.
        bool opened = false;
        if (option == AuditOption::Append) {
            // O_NOFOLLOW: a link put in place meanwhile is refused, not followed.
            const int fd = ::open(QFile::encodeName(file.path).constData(),
                                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
            struct stat status {};
            if (fd < 0 || ::fstat(fd, &status) != 0) {
                *error = storeFileError(QStringLiteral("Cannot open"), file.path,
                                        errno == ELOOP ? QStringLiteral("it ") + linkReason(false)
                                                       : systemReason(errno));
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            // A file with other names, put in place meanwhile, is not written through.
            if (const QString reason = ownFileReason(status); !reason.isEmpty()) {
                *error = storeFileError(QStringLiteral("Cannot open"), file.path, QStringLiteral("it ") + reason);
                ::close(fd);
                return false;
            }
            file.lengthBefore = status.st_size;
            file.appended = std::make_unique<QFile>();
            opened = file.appended->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                                         QFileDevice::AutoCloseHandle);
        } else {
            file.replacement = std::make_unique<QSaveFile>(file.path);
            opened = file.replacement->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        if (!opened) {
            *error = storeFileError(QStringLiteral("Cannot open"), file.path,
                                    file.device()->errorString());
            return false;
        }
    }
    return true;
}

bool HostLogWriter::writeFullBuffer(LogKind kind, QString* error)
{
    File& file = files_[size_t(kind)];
    return file.pending.size() < kWriteBlock || file.flush(error);
}

bool HostLogWriter::commit(QString* error)
{
    // Every file has all its records before any is closed or swapped in, so
    // that a failure can still leave every file as it was.
    for (File& file : files_) {
        if (file.device() && !file.flush(error))
            return false;
    }
    // Appended files are written unbuffered: closing them loses nothing. They
    // reach the disk before the audit counts as done (and its journal goes).
    for (File& file : files_) {
        if (file.appended && ::fdatasync(file.appended->handle()) != 0) {
            *error = storeFileError(QStringLiteral("Cannot write"), file.path,
                                    systemReason(errno));
            return false;
        }
    }
    for (File& file : files_)
        file.appended.reset();
    for (File& file : files_) {
        if (file.replacement && !file.replacement->commit()) {
            *error = storeFileError(QStringLiteral("Cannot write"), file.path,
                                    file.replacement->errorString());
            return false;
        }
        file.replacement.reset();
    }
    for (File& file : files_)
        file.created = false;
    return true;
}

bool HostLogWriter::cancel()
{
    bool restored = true;
    for (File& file : files_) {
        if (file.appended) {
            // Half a record would join the next audit's first one.
            if (::ftruncate(file.appended->handle(), file.lengthBefore) != 0) {
                qWarning("Cannot cut %s back: %s", qPrintable(file.path), std::strerror(errno));
                restored = false;
            }
            file.appended->close();
            file.appended.reset();
        }
        if (file.replacement) {
            file.replacement->cancelWriting();
            file.replacement.reset();
        }
        file.pending.clear();
        // A failed audit leaves no file where there was none.
        if (file.created) {
            if (::unlink(QFile::encodeName(file.path).constData()) != 0 && errno != ENOENT) {
                qWarning("Cannot remove %s: %s", qPrintable(file.path), std::strerror(errno));
                restored = false;
            }
            file.created = false;
        }
    }
    return restored;
}

}  // namespace corvatrix
