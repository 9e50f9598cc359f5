#include "stored_logs.h"

#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace corvatrix {

QList<StoredLogFile> storedLogListing(const QString& logFolder)
{
    QList<StoredLogFile> listing;
    const QString folder = dataFolderPath(logFolder);
    if (!QFileInfo(folder).isDir())
        return listing;
    // QDir::Files leaves out folders and hidden entries; name filters ignore case.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*.log")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        listing.append({entry.fileName(), entry.size()});
    return listing;
}

QStringList preAuditedHostNames(const QList<StoredLogFile>& listing)
{
    static const QString kSuffixes[] = {QStringLiteral("_application.log"),
                                        QStringLiteral("_security.log"),
                                        QStringLiteral("_system.log")};
    QStringList hosts;
    QSet<QString> seen;
    for (const StoredLogFile& file : listing) {
        if (file.size == 0)
            continue;
        QString host = file.name;
        for (const QString& suffix : kSuffixes)
            host.remove(suffix, Qt::CaseInsensitive);
        const QString key = host.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        hosts.append(host);
    }
    return hosts;
}

QStringList LoadPreAuditedHosts(const QString& logFolder)
{
    return preAuditedHostNames(storedLogListing(logFolder));
}

StoredLogDeletion deleteStoredLog(const QString& logFolder, const QString& host, LogKind kind)
{
    using Outcome = StoredLogDeletion::Outcome;
    const StoredLogDeletion notFound{Outcome::NotFound, QStringLiteral("Log not found..")};
    if (!isSafeHostText(host))
        return notFound;
    const QString path = storedHostLogFilePath(logFolder, host, kind);
    const QFileInfo info(path);
    // A link in place of a host's log goes itself; what it points to is not the store's.
    const bool link = info.isSymLink();
    if (!link && !info.isFile())
        return notFound;
    // Never while an audit writes the store, and only once an append cut short is undone.
    const QString dataFolder = dataFolderPath(logFolder);
    StoreLock lock(dataFolder);
    QString busy;
    if (!lock.tryLock(&busy) || !undoUnfinishedStoreWrite(dataFolder, &busy))
        return {Outcome::Failed, QStringLiteral("Cannot delete %1: %2").arg(QDir::toNativeSeparators(path), busy)};
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return notFound;  // made by the append just undone
    // Whether an entry can be removed is up to its folder, not the file's own
    // mode: a read-only file goes like any other, and a delete that fails
    // leaves the file exactly as it was, its mode too.
    QFile file(path);
    if (!file.remove())
        return {Outcome::Failed, QStringLiteral("Cannot delete %1: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())};
    return {Outcome::Deleted, QStringLiteral("Deleted logs of Host ") + host};
}

}  // namespace corvatrix
