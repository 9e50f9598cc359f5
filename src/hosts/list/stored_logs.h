#pragma once

// The hosts whose logs are in the local log store, and deleting a host's
// stored logs.

#include "event_record.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvatrix {

// One ".log" file of the store's data folder.
struct StoredLogFile {
    QString name;
    qint64 size = 0;
};

// The ordinary "*.log" files of <log folder>/Data (any letter case of the
// folder and the extension), ordered by name without regard to case as a
// Windows store lists them. A missing folder gives none.
QList<StoredLogFile> storedLogListing(const QString& logFolder);

// The host names of a listing, in its order: empty files skipped; every
// "_application.log", "_security.log" and "_system.log" removed wherever it
// stands, in any letter case; a name without them kept whole; each name once,
// compared without regard to case, as first met.
QStringList preAuditedHostNames(const QList<StoredLogFile>& listing);

// The hosts the "Load Pre-Audited Hosts" command lists.
QStringList LoadPreAuditedHosts(const QString& logFolder);

// What deleting one stored log did, and the text panel 1 shows for it.
struct StoredLogDeletion {
    enum class Outcome { Deleted, NotFound, Failed };
    Outcome outcome;
    QString panelText;
};

// Deletes the file that holds the host's log (storedHostLogFilePath:
// <log folder>/Data/<host>_<log>.log, or that name in another letter case),
// read-only or not. A host text that could leave the data folder is refused
// as "Log not found..": nothing outside the store is touched.
StoredLogDeletion deleteStoredLog(const QString& logFolder, const QString& host, LogKind kind);

}  // namespace corvatrix
