/*
 * Builds the paths of the local log store: its Logs, Data and Archive folders, each host's log
 * files, the day logs and the archive folders. Lookups of folders and of host files accept an
 * existing entry whose name differs only in letter case. When several entries match, the first in
 * case-sensitive order is chosen, so every caller reaches the same entry. When none matches, the
 * exact path is returned. Host text is checked on its own by hostFileNameError before it is put
 * into a name.
 */
#include "store_paths.h"

#include "program_info.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace corvatrix {

QString storeFolder(const QString& parent, const QString& name)
{
    const QString exact = joinPath(parent, name);
    if (QFileInfo(exact).isDir())
        return exact;
    // An empty parent lists the root folder; the exact path is still joined from the empty parent.
    QDir dir(parent.isEmpty() ? QStringLiteral("/") : parent);
    QStringList matches;
    // Hidden is included so that a folder whose name begins with a dot is still found.
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches.append(entry);
    }
    // No folder of that name in any case: the exact path, which may not exist.
    if (matches.isEmpty())
        return exact;
    // Several spellings can only exist on a case-sensitive disk; pick one stably.
    matches.sort(Qt::CaseSensitive);
    return joinPath(parent, matches.first());
}

QString ensureStoreFolder(const QString& parent, const QString& name, QString* error)
{
    const QString path = storeFolder(parent, name);
    // storeFolder may already have picked an existing folder spelt in another case; a folder is
    // made only when none exists.
    if (QFileInfo(path).isDir())
        return path;
    // mkpath also creates any missing parents.
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path));
        return {};
    }
    return path;
}

QString logsFolderPath(const QString& logFolder) { return storeFolder(logFolder, kLogsFolderName); }
QString dataFolderPath(const QString& logFolder) { return storeFolder(logFolder, kDataFolderName); }
QString archiveRootPath(const QString& archiveFolder)
{
    return storeFolder(archiveFolder, kArchiveFolderName);
}

QString hostFileNameError(const QString& host)
{
    // "." or ".." would name a folder rather than a file, and "/" would lead into another folder.
    // NUL is shown as "\0" in the message so that it stays readable.
    if (host == u"." || host == u"..")
        return QStringLiteral("The host name \"%1\" cannot be used in a file name").arg(host);
    if (host.contains(u'/') || host.contains(QChar(u'\0')))
        return QStringLiteral("The host name \"%1\" cannot be used in a file name: it contains \"/\" or NUL")
            .arg(QString(host).replace(QChar(u'\0'), QStringLiteral("\\0")));
    return {};
}

QString hostLogFileName(const QString& host, LogKind kind)
{
    // For example, host "web01" with a kind whose suffix is "system" gives "web01_system.log".
    return host + u'_' + logKindSuffix(kind) + QStringLiteral(".log");
}

QString hostLogFilePath(const QString& logFolder, const QString& host, LogKind kind)
{
    return joinPath(dataFolderPath(logFolder), hostLogFileName(host, kind));
}

QString storedHostLogFilePath(const QString& logFolder, const QString& host, LogKind kind)
{
    const QString folder = dataFolderPath(logFolder);
    const QString name = hostLogFileName(host, kind);
    const QString exact = joinPath(folder, name);
    const QFileInfo exactInfo(exact);
    // A link whose target is gone is the host's entry too.
    if (exactInfo.exists() || exactInfo.isSymLink())
        return exact;
    // A store copied from a disk that ignores letter case may spell the name
    // otherwise. Several spellings can exist only on a disk that heeds case:
    // take the first in name order, so the choice is stable.
    QString match;
    QDirIterator entries(folder, QDir::Files | QDir::System | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        const QString entry = entries.fileName();
        // entry < match compares case-sensitively, so of "WEB01_system.log" and "web01_system.log"
        // the upper-case one is kept, whatever order the iterator returns them in.
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (match.isEmpty() || entry < match))
            match = entry;
    }
    return match.isEmpty() ? exact : joinPath(folder, match);
}

QString dayLogName(const QDate& date)
{
    // Day and month are padded to two digits and the year has four.
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QString autoAuditDayLogPath(const QString& logFolder, const QDate& date)
{
    return joinPath(logsFolderPath(logFolder), dayLogName(date) + QStringLiteral("_AutoAudit.log"));
}

QString activityLogPath(const QString& logFolder, const QDate& date)
{
    return joinPath(logsFolderPath(logFolder), dayLogName(date) + QStringLiteral(".log"));
}

QString logArchiveStamp(const QDateTime& moment)
{
    // The year has two digits, the hours use the 24-hour clock and the stamp stops at minutes, so
    // two archives of one host made in the same minute get the same folder name.
    return moment.toString(QStringLiteral("dd-MM-yy-HH-mm"));
}

QString logArchiveFolderName(const QString& host, const QDateTime& moment)
{
    return host + u'_' + logArchiveStamp(moment);
}

QString logArchiveFolderPath(const QString& archiveFolder, const QString& host,
                             const QDateTime& moment)
{
    return joinPath(archiveRootPath(archiveFolder), logArchiveFolderName(host, moment));
}

}  // namespace corvatrix
