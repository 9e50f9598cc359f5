#pragma once

#include "event_record.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace corvatrix {

// Folder names of the local log store, as they are created.
inline const QString kLogsFolderName = QStringLiteral("Logs");
inline const QString kDataFolderName = QStringLiteral("Data");
inline const QString kArchiveFolderName = QStringLiteral("Archive");

// The folder `name` inside `parent`. A folder of that name in another letter
// case that already exists (a store copied from a case-insensitive disk) is
// used; otherwise parent/name, whether it exists or not.
QString storeFolder(const QString& parent, const QString& name);

// Creates storeFolder(parent, name) (and the parents) when missing.
// Returns the folder's path, or an empty text with the reason in *error.
QString ensureStoreFolder(const QString& parent, const QString& name, QString* error = nullptr);

// <log folder>/Logs, <log folder>/Data, <archive folder>/Archive.
QString logsFolderPath(const QString& logFolder);
QString dataFolderPath(const QString& logFolder);
QString archiveRootPath(const QString& archiveFolder);

// Why the host text cannot be part of a file name of the store (it could
// leave its folder), or an empty text when it can.
QString hostFileNameError(const QString& host);
inline bool isSafeHostText(const QString& host) { return hostFileNameError(host).isEmpty(); }

// HostLogFile: <log folder>/Data/<host>_system.log (and _application, _security).
QString hostLogFileName(const QString& host, LogKind kind);
QString hostLogFilePath(const QString& logFolder, const QString& host, LogKind kind);

// The file that holds a host's log in the store: hostLogFilePath when that
// entry exists; otherwise the data folder's file whose name matches it
// without regard to letter case (a store copied from a disk that ignores
// case), the first in name order when several do; otherwise hostLogFilePath,
// the name a new file gets. Every reader and writer of a host's own file
// goes through it, so that they agree on the file. The host text must be
// safe (isSafeHostText).
QString storedHostLogFilePath(const QString& logFolder, const QString& host, LogKind kind);

// "DD-MM-YYYY", the name of a day's logs.
QString dayLogName(const QDate& date);
// AuditActivityLog: <log folder>/Logs/DD-MM-YYYY.log
QString activityLogPath(const QString& logFolder, const QDate& date);
// AutoAuditDayLog: <log folder>/Logs/DD-MM-YYYY_AutoAudit.log
QString autoAuditDayLogPath(const QString& logFolder, const QDate& date);

// LogArchive stamp "DD-MM-YY-HH-MM", folder name <host>_<stamp> and folder
// <archive folder>/Archive/<host>_<stamp>.
QString logArchiveStamp(const QDateTime& moment);
QString logArchiveFolderName(const QString& host, const QDateTime& moment);
QString logArchiveFolderPath(const QString& archiveFolder, const QString& host,
                             const QDateTime& moment);

}  // namespace corvatrix
