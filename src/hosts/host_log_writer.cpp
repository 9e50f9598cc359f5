#include "host_log_writer.h"

#include "program_info.h"
#include "store_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvatrix {

namespace {

// Records are written in large blocks, not one write per line.
constexpr qsizetype kWriteBlock = 1 << 20;

}  // namespace

QString storeFileError(const QString& what, const QString& path, const QString& reason)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason);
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
    if (file->write(pending) != pending.size()) {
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

bool HostLogWriter::createMissingFiles(QString* error)
{
    *error = hostFileNameError(host_);
    if (!error->isEmpty())
        return false;
    for (const LogKind kind : kLogKinds) {
        File& file = files_[size_t(kind)];
        file.path = hostLogFilePath(logFolder_, host_, kind);
        if (QFileInfo::exists(file.path))
            continue;
        QFile empty(file.path);
        if (!empty.open(QIODevice::WriteOnly)) {
            *error = storeFileError(QStringLiteral("Cannot create"), file.path, empty.errorString());
            return false;
        }
    }
    return true;
}

bool HostLogWriter::archiveChosen(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (const LogKind kind : kLogKinds) {
        const QString& source = files_[size_t(kind)].path;
        if (!isChosen(kind) || !QFileInfo::exists(source))
            continue;
        const QString target = joinPath(folder, hostLogFileName(host_, kind));
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            *error = storeFileError(QStringLiteral("Cannot replace"), target,
                                    QStringLiteral("the file cannot be removed"));
            return false;
        }
        QFile copy(source);
        if (!copy.copy(target)) {
            *error = storeFileError(QStringLiteral("Cannot copy"), source, copy.errorString());
            return false;
        }
    }
    return true;
}

bool HostLogWriter::openChosen(AuditOption option, QString* error)
{
    for (const LogKind kind : kLogKinds) {
        if (!isChosen(kind))
            continue;
        File& file = files_[size_t(kind)];
        bool opened = false;
        if (option == AuditOption::Append) {
            file.appended = std::make_unique<QFile>(file.path);
            opened = file.appended->open(QIODevice::WriteOnly | QIODevice::Append);
        } else {
            file.replacement = std::make_unique<QSaveFile>(file.path);
            opened = file.replacement->open(QIODevice::WriteOnly);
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
    // Every appended file is complete before the first replacement is swapped in.
    for (File& file : files_) {
        if (!file.device())
            continue;
        if (!file.flush(error))
            return false;
        if (file.appended) {
            file.appended->close();
            if (file.appended->error() != QFileDevice::NoError) {
                *error = storeFileError(QStringLiteral("Cannot write"), file.path,
                                        file.appended->errorString());
                return false;
            }
            file.appended.reset();
        }
    }
    for (File& file : files_) {
        if (file.replacement && !file.replacement->commit()) {
            *error = storeFileError(QStringLiteral("Cannot write"), file.path,
                                    file.replacement->errorString());
            return false;
        }
        file.replacement.reset();
    }
    return true;
}

void HostLogWriter::cancel()
{
    QString ignored;
    for (File& file : files_) {
        if (file.appended) {
            file.flush(&ignored);
            file.appended->close();
            file.appended.reset();
        }
        if (file.replacement) {
            file.replacement->cancelWriting();
            file.replacement.reset();
        }
        file.pending.clear();
    }
}

}  // namespace corvatrix
