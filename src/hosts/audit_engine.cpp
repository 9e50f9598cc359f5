/*
 * Audits one Windows host's event logs over WMI into a file store and logs the outcome in a
 * per-day activity log. AuditHost validates settings and folders, opens the activity log,
 * connects, and stages the whole query answer in a disk file before touching any host file. Only
 * then does it take the store lock, journal the coming changes, write the chosen logs from the
 * staging file and commit. Every failure goes through one path that rolls back the host files,
 * clears the journal only when that succeeded, releases the lock and records the error in the
 * panels, lastError() and the activity log.
 */
#include "audit_engine.h"

#include "display_text.h"
#include "event_record.h"
#include "host_name.h"
#include "host_log_writer.h"
#include "posix_file.h"
#include "staging_file.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"
#include "text_file.h"

#include <QFile>

#include <limits>
#include <memory>

namespace corvatrix {

namespace {

// WMI namespace passed to ConnectServer; Win32_NTLogEvent is queried there.
const QString kNamespace = QStringLiteral("root\\cimv2");

// Reads 1-4 digits; two-digit years follow the usual 1930-2029 window.
std::optional<int> number(const QString& text, int maxDigits)
{
    // Empty text and text longer than maxDigits both fail, so "123" with maxDigits 2 gives
    // nullopt; leading zeros are accepted, "07" giving 7.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

// Any value other than Ok, now or later, maps to "error".
QString auditStatText(AuditStat stat)
{
    return stat == AuditStat::Ok ? QStringLiteral("ok") : QStringLiteral("error");
}

// "full" must match exactly, case included. "7/4/24" gives July 4, 2024 and "7/4/85" gives 1985; a
// three-digit year such as "1/1/999" is refused, as is a date QDate rejects, such as "2/30/2024".
std::optional<AuditMode> parseAuditMode(const QString& mode)
{
    if (mode == u"full")
        return AuditMode{true, {}};
    const QStringList parts = mode.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    const auto month = number(parts[0], 2);
    const auto day = number(parts[1], 2);
    auto year = number(parts[2], 4);
    if (!month || !day || !year || parts[2].size() == 3)
        return std::nullopt;
    if (parts[2].size() <= 2)
        *year += *year < 30 ? 2000 : 1900;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return AuditMode{false, date};
}

// A full mode ignores oneDay. A date mode without oneDay selects everything written from that
// date's midnight onward; with oneDay it also stops before the next midnight.
QString auditQuery(const AuditMode& mode, bool oneDay)
{
    if (mode.full)
        return QStringLiteral("SELECT * FROM Win32_NTLogEvent");
    SWbemDateTime start;
    SWbemDateTime end;
    start.SetVarDate(QDateTime(mode.date, QTime(0, 0)), true);
    end.SetVarDate(QDateTime(mode.date.addDays(1), QTime(0, 0)), true);
    QString query = QStringLiteral("Select * from Win32_NTLogEvent Where TimeWritten >= '")
        + start.Value() + u'\'';
    if (oneDay)
        query += QStringLiteral(" and TimeWritten < '") + end.Value() + u'\'';
    return query;
}

QStringList auditProperties()
{
    return {QStringLiteral("LogFile"),    QStringLiteral("Type"),
            QStringLiteral("TimeGenerated"), QStringLiteral("SourceName"),
            QStringLiteral("EventCode"),  QStringLiteral("ComputerName"),
            QStringLiteral("Message"),    QStringLiteral("User")};
}

// The clock defaults to the current time and the free-space probe to diskSpaceOf; tests replace
// both through the setters.
AuditEngine::AuditEngine(WmiLocator& locator, StatusPanels& panels, ProgressSink& progress,
                         AuditView* view)
    : locator_(locator), panels_(panels), progress_(progress), view_(view),
      now_([] { return QDateTime::currentDateTime(); }), diskSpace_(&diskSpaceOf)
{
}

// The store's writers take turns; the first one after a write that was cut
// short undoes it before anything else is written.
bool AuditEngine::lockStore(StoreLock& lock, const QString& dataFolder, const QString& host, QString* error)
{
    // The callback runs only while another writer holds the lock, so the panel is restored to the
    // host's text only if it was replaced.
    bool waited = false;
    const bool locked = lock.lock(storeWaitLimit_, stop_, [&](const QString& holder) {
        waited = true;
        panels_.setPanelText(1, QStringLiteral("Waiting for another audit to finish writing the log store (%1)")
                                    .arg(holder));
    }, error);
    if (waited && locked)
        panels_.setPanelText(1, QStringLiteral("Processing Host: ") + host);
    // The cut-short write is undone only after the lock is held; a failed lock skips it.
    return locked && undoUnfinishedStoreWrite(dataFolder, error);
}

// The host's texts are outside input: one line each, of a readable length.
void AuditEngine::writeActivityLine(QFile& activity, const QString& path, const QString& host,
                                    const QString& ending)
{
    // One clock reading supplies both the date and the time, so the two cannot straddle midnight.
    const QDateTime now = now_();
    const QString line = locale_.toString(now.date(), recordDateFormat(locale_)) + u' '
        + locale_.toString(now.time(), recordTimeFormat(locale_)) + u' '
        + oneLineText(boundedText(host, kMaxShownFaultChars)) + oneLineText(ending);
    const QByteArray bytes = encodeLine(line);
    // A short write counts as a failure, and a buffered line is only trusted once flush succeeds.
    const bool written = activity.write(bytes) == bytes.size() && activity.flush();
    // Read before close so the reason for a failed write is not lost.
    const QString reason = activity.errorString();
    activity.close();
    if (!written) {
        const QString before = panels_.panelText(1);
        const QString lost = storeFileError(QStringLiteral("The activity log was not written:"), path, reason);
        // A lost activity line is appended to the panel's current text, so the audit's own message
        // stays visible.
        panels_.setPanelText(1, before.isEmpty() ? lost : before + QStringLiteral(" - ") + lost);
    }
}

QString AuditEngine::failureEnding(const QString& description)
{
    return QStringLiteral(" Audit Error --") + boundedText(description, kMaxShownFaultChars);
}

void AuditEngine::noteStoppedRun(const AuditSettings& settings, const QString& host, const QString& description)
{
    QString error;
    // With no log folder, or one whose logs folder cannot be made, the stopped run is silently not
    // recorded.
    if (settings.logFolder.isEmpty() || ensureStoreFolder(settings.logFolder, kLogsFolderName, &error).isEmpty())
        return;
    const QString path = activityLogPath(settings.logFolder, now_().date());
    QFile activity;
    // An activity log that cannot be opened is ignored here; nothing is reported.
    if (QString reason; openOwnFile(activity, path, OwnFileWrite::Append, &reason))
        writeActivityLine(activity, path, host, failureEnding(description));
}

AuditStat AuditEngine::AuditHost(const AuditSettings& settings, const QString& host,
                                 const QString& mode, bool doSystem, bool doApplication,
                                 bool doSecurity, bool oneDay)
{
    std::unique_ptr<QFile> activity;
    QString activityPath;
    QString dataFolder;
    // Held from the first change of a host file until the store is whole again.
    std::unique_ptr<StoreLock> storeLock;
    bool journalled = false;
    // The three flags choose which of the host's log files are checked, archived and written.
    HostLogWriter files(settings.logFolder, host, {doSystem, doApplication, doSecurity});

    auto activityLine = [&](const QString& ending) {
        // Null before the activity log is open and after its one line is written, so early
        // failures and repeated calls write nothing.
        if (!activity)
            return;
        writeActivityLine(*activity, activityPath, host, ending);
        activity.reset();
    };
    auto finish = [&] {
        panels_.setPanelText(3, QString());
        progress_.setProgressVisible(false);
        if (view_)
            view_->setBusyPointer(false);
    };
    auto fail = [&](const QString& description) {
        // The journal goes only once every file is as it was; else the next writer retries.
        if (files.cancel() && journalled) {
            QString notCleared;
            if (!clearStoreWrite(dataFolder, &notCleared))
                qWarning("%s", qPrintable(notCleared));
        }
        storeLock.reset();
        const QString shown = boundedText(description, kMaxShownFaultChars);
        panels_.setPanelText(1, shown + QStringLiteral(" - Audit error"));
        stat_ = AuditStat::Error;
        error_ = description;
        activityLine(failureEnding(description));
        finish();
        return stat_;
    };

    // Only the error text is cleared; stat_ keeps the previous outcome until this audit sets one.
    error_.clear();

    if (settings.logFolder.isEmpty())
        return fail(QStringLiteral("No log folder is set"));
    // Only a move uses the archive folder; cancelling its picker empties it.
    const bool archiveSet = !settings.archiveFolder.isEmpty();
    if (!archiveSet && settings.option == AuditOption::Move)
        return fail(QStringLiteral("No archive folder is set"));
    QString error;
    QString archiveRoot;
    // The chain stops at the first folder that cannot be made, leaving its reason in error;
    // dataFolder and archiveRoot are assigned inside the condition.
    if (ensureStoreFolder(settings.logFolder, kLogsFolderName, &error).isEmpty()
        || (dataFolder = ensureStoreFolder(settings.logFolder, kDataFolderName, &error)).isEmpty()
        || (archiveSet
            && (archiveRoot = ensureStoreFolder(settings.archiveFolder, kArchiveFolderName, &error)).isEmpty()))
        return fail(error);

    // Open before anything else can fail, so every later failure is logged.
    activityPath = activityLogPath(settings.logFolder, now_().date());
    // Failures before this line have no activity log and are reported only on the panel and in
    // lastError().
    activity = std::make_unique<QFile>(activityPath);
    if (QString reason; !openOwnFile(*activity, activityPath, OwnFileWrite::Append, &reason)) {
        activity.reset();
        return fail(storeFileError(QStringLiteral("Cannot open"), activityPath, reason));
    }

    // A text the host cannot be reached by gets no files in the store. The
    // files are made only when the answer is in: a failed audit leaves none.
    if (const QString refused = hostNameError(host); !refused.isEmpty())
        return fail(refused);
    // Checked before connecting, so a store that cannot take this host's files fails without
    // network traffic.
    if (!files.checkFiles(&error))
        return fail(error);

    if (view_) {
        view_->clearSystemList();
        view_->setBusyPointer(true);
    }
    panels_.setPanelText(1, QStringLiteral("Attempting connection to host: ") + host);

    std::optional<WmiCredentials> credentials;
    if (settings.useAlternateCredentials)
        credentials = WmiCredentials{settings.user, settings.password};
    auto services = locator_.ConnectServer(host, kNamespace, credentials, &error);
    if (!services)
        return fail(error);

    panels_.setPanelText(1, QStringLiteral("Processing Host: ") + host);
    const auto auditMode = parseAuditMode(mode);
    if (!auditMode)
        return fail(QStringLiteral("The audit mode \"%1\" is neither \"full\" nor a date written month/day/year")
                        .arg(mode));
    auto result = services->ExecQuery(auditQuery(*auditMode, oneDay), auditProperties(), &error,
                                      Enumeration::ForwardOnly);
    if (!result)
        return fail(error);

    // The whole answer is read, into a staging file beside the host's files,
    // before any of them is touched: a host that fails half-way leaves the
    // store as it was, and memory does not grow with the answer.
    enum Field { LogFile, Type, TimeGenerated, SourceName, EventCode, User, ComputerName, Message };
    // The order here must follow the Field enum, User before ComputerName, not the order of
    // auditProperties(), because record[...] below indexes by Field.
    const std::array<int, AnswerStaging::kFields> ids{
        result->propertyId(u"LogFile"),    result->propertyId(u"Type"),
        result->propertyId(u"TimeGenerated"), result->propertyId(u"SourceName"),
        result->propertyId(u"EventCode"),  result->propertyId(u"User"),
        result->propertyId(u"ComputerName"), result->propertyId(u"Message")};
    // What audits of this computer that were killed while staging left behind goes first.
    removeAbandonedStagingFiles(dataFolder);
    AnswerStaging staging(dataFolder, diskSpace_);
    if (!staging.open(&error))
        return fail(error);
    int count = 0;
    QString stagingError;
    const bool read = result->forEach([&](const WmiObject& record) {
        // The count stays within int: a further record fails the read instead of overflowing.
        if (count == std::numeric_limits<int>::max()) {
            stagingError = QStringLiteral("The host answers with more records than an audit can hold");
            return false;
        }
        ++count;
        panels_.setPanelText(3, QStringLiteral(" Reading log file : ") + QString::number(count));
        AnswerStaging::Fields fields;
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i] = record.utf8(ids[i]);
        return staging.add(fields, &stagingError);
    });
    // Checked before read so a staging or limit reason wins over the enumeration's own error text
    // when the callback stopped the loop.
    if (!stagingError.isEmpty())
        return fail(stagingError);
    if (!read)
        return fail(result->errorString());
    // The query result and the connection are released before waiting for the store lock.
    result.reset();
    services.reset();

    // Nothing to write: every stored file stays as it was; missing ones are made empty.
    if (count == 0) {
        // With zero records the staging file is never finished; the files are rechecked under the
        // lock and missing ones made empty, without a journal.
        storeLock = std::make_unique<StoreLock>(dataFolder);
        if (!lockStore(*storeLock, dataFolder, host, &error) || !files.checkFiles(&error)
            || !files.createMissingFiles(&error) || !files.commit(&error))
            return fail(error);
        storeLock.reset();
        stat_ = AuditStat::Ok;
        panels_.setPanelText(1, QStringLiteral("Zero records"));
        activityLine(QStringLiteral(" Audit ok - Zero Records Returned From The Client"));
        finish();
        return stat_;
    }
    if (!staging.finish(&error))
        return fail(error);
    storeLock = std::make_unique<StoreLock>(dataFolder);
    // The host's files as they stand now that no other writer can make one:
    // the journal and the writes name the same files.
    if (!lockStore(*storeLock, dataFolder, host, &error) || !files.checkFiles(&error))
        return fail(error);
    // Room for the new records (about the staged size) and the archive copies.
    const qint64 needed = staging.size() + (settings.option == AuditOption::Move ? files.chosenSize() : 0);
    if (const QString noRoom = diskSpaceError(diskSpace_, dataFolder, needed); !noRoom.isEmpty())
        return fail(noRoom);
    // A kill or power loss from here on is undone by the store's next writer.
    if (const auto changes = files.changesAhead(settings.option); !changes.isEmpty()) {
        if (!recordStoreWrite(dataFolder, changes, &error))
            return fail(error);
        journalled = true;
    }
    // Made after the journal is written, so new empty files are covered by it.
    if (!files.createMissingFiles(&error))
        return fail(error);

    progress_.setProgressMaximum(count);
    progress_.setProgressVisible(true);
    // On a Move the chosen files are archived before openChosen opens them for writing.
    if (settings.option == AuditOption::Move
        && !files.archiveChosen(archiveRoot, logArchiveFolderName(host, now_()), &error))
        return fail(error);
    if (!files.openChosen(settings.option, &error))
        return fail(error);

    EventRecordWriter writer(locale_);
    const QString countText = QString::number(count);
    int index = 0;
    QString writeError;
    const bool written = staging.forEach([&](const AnswerStaging::Fields& record) {
        progress_.setProgressValue(index);
        panels_.setPanelText(3, QStringLiteral(" processing record : ") + QString::number(index + 1)
                                    + u'/' + countText);
        // Counted before the log check, so records of logs that are not chosen still advance the
        // progress and the final count, and the error text below names the record 1-based: the
        // third record failing gives "Record 3".
        ++index;
        const auto kind = logKindFromLogFile(record[LogFile]);
        if (!kind || !files.isChosen(*kind))
            return true;  // other logs are counted, never written
        if (!writer.append(files.buffer(*kind), record[Type], record[TimeGenerated], record[SourceName],
                           record[EventCode], record[User], record[ComputerName], record[Message])) {
            writeError = QStringLiteral("Record %1 has no readable TimeGenerated: \"%2\"")
                             .arg(index)
                             .arg(QString::fromUtf8(record[TimeGenerated]));
            return false;
        }
        // A false return stops the reading, and writeError carries the reason.
        return files.writeFullBuffer(*kind, &writeError);
    }, &error);
    if (!writeError.isEmpty())
        return fail(writeError);
    if (!written)
        return fail(error);
    // The second pass must deliver exactly as many records as the first counted.
    if (index != count)
        return fail(QStringLiteral("The staged answer changed between its two readings"));

    if (!files.commit(&error))
        return fail(error);
    // When the journal cannot be cleared, journalled is reset so fail does not try again.
    if (journalled && !clearStoreWrite(dataFolder, &error)) {
        journalled = false;  // it stays: the store's next writer undoes this audit
        return fail(error);
    }
    journalled = false;
    storeLock.reset();
    panels_.setPanelText(1, QString());
    panels_.setPanelText(3, QString());
    progress_.setProgressValue(0);
    if (view_)
        view_->setBusyPointer(false);

    stat_ = AuditStat::Ok;
    activityLine(QStringLiteral(" Audit ok"));
    finish();
    return stat_;
}

}  // namespace corvatrix
