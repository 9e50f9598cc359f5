/*
 * Loads a host's stored log files into the three event lists. readLogFile reads one file line by
 * line, through whatever readAside runs it on. It stores each line as UTF-8, splits it into
 * fields, applies the ignore list, the type check boxes and the alert list, and returns the kept
 * rows and the counts. LoadLogFile checks the host text, finds the file, runs that read aside,
 * adds its counts to a shared LoadState and hands the rows to the list model. ViewEventLog and
 * ShowRecords repair the store first, load their logs in turn, then set the tab pictures and
 * status panels, or clear the lists when a read was stopped.
 */
#include "log_loader.h"

#include "store_paths.h"
#include "store_repair.h"
#include "text_file.h"

#include <QDir>
#include <QFileInfo>

namespace corvatrix {

namespace {

constexpr int kTypeField = 0;
constexpr int kEventField = 4;

// Cuts field `field` out of the line using the offsets splitFields found for that same line.
// Callers check split.count before asking for the event field.
QByteArrayView fieldOf(QByteArrayView line, const FieldSplit& split, int field)
{
    return line.sliced(split.start[field], split.end[field] - split.start[field]);
}

}  // namespace

// For example, count 41 of the System log gives "Loading record ... 41 of System log".
QString loadingRecordText(qint64 count, LogKind kind)
{
    QString text = QStringLiteral("Loading record ... ") + QString::number(count);
    switch (kind) {
    case LogKind::Security: return text + QStringLiteral(" of security log");
    case LogKind::System: return text + QStringLiteral(" of System log");
    case LogKind::Application: return text + QStringLiteral(" of Application log");
    }
    return text;
}

LogFileRead readLogFile(const QString& path, LogKind kind, bool appAuditFailures, const ViewRules& rules,
                        const std::atomic<bool>* stop)
{
    LogFileRead read;
    const QFileInfo info(path);
    // An empty path or an absent file is Missing, with no error text.
    if (path.isEmpty() || !info.exists()) {
        read.status = LogFileRead::Status::Missing;
        return read;
    }
    LineReader reader(path);
    // A folder exists but cannot be read as lines, so it is Unreadable with its own reason instead
    // of the reader's error.
    if (info.isDir() || !reader.open()) {
        read.status = LogFileRead::Status::Unreadable;
        read.error = info.isDir() ? QStringLiteral("it is a folder") : reader.errorString();
        return read;
    }
    read.status = LogFileRead::Status::Read;
    reader.setStopFlag(stop);

    // The lists and check marks cannot change while a file is read: no window
    // event runs in between.
    const CodeList ignore(rules.hideIgnored ? rules.ignoreList : QStringList());
    // An empty list when highlighting is off, so the alerts.isEmpty() test below skips all
    // matching.
    const CodeList alerts(rules.highlight ? rules.alertList : QStringList());
    // Room for the rows of an average line length; untouched room costs no memory.
    read.rows.reserveRows(info.size() / 128 + 64);

    QByteArrayView raw;
    QByteArray converted;
    while (reader.nextBytes(raw)) {
        // records counts every line, including those skipped later; count is this line's 0-based
        // number.
        const qint64 count = read.records++;
        // Stored as UTF-8 whatever the file held, so cells decode one way. A
        // line already in UTF-8 is taken as it is: one of many megabytes is
        // neither decoded nor copied here.
        QByteArrayView line = raw;
        // Starts as the byte count, which equals the character count for ASCII and for
        // Windows-1252 text converted below.
        qsizetype characters = raw.size();
        if (!isAsciiText(raw)) {
            if (isValidUtf8(raw)) {
                // Only a line this short can be less than two characters.
                if (raw.size() <= 4)
                    characters = QString::fromUtf8(raw).size();
            } else {
                // A line that is not valid UTF-8 is taken as Windows-1252. It is converted into
                // the reused buffer, and `line` views that buffer until the next conversion.
                windows1252ToUtf8(raw, converted);
                line = converted;
            }
        }
        // A line this short still counts as a record, but it adds no row and leaves lastShownCount
        // alone.
        if (characters < 2)
            continue;
        const FieldSplit split = splitFields(line);
        // Set before the filters, so it follows the last long-enough line even when that line is
        // then ignored or unticked.
        read.lastShownCount = count;

        // A line without a fifth field is never ignored.
        if (!ignore.isEmpty() && split.count > kEventField && ignore.count(fieldOf(line, split, kEventField)) > 0) {
            ++read.ignored;
            continue;
        }
        // A line whose type text names no known type is dropped without counting as ignored.
        const std::optional<EventType> type = EventTypeNames(fieldOf(line, split, kTypeField));
        if (!type)
            continue;
        // An unknown box or an unticked box drops the line.
        const std::optional<bool> ticked = typeBoxTicked(rules.boxes, kind, *type, appAuditFailures);
        if (!ticked || !*ticked)
            continue;
        int matches = 0;
        if (!alerts.isEmpty() && split.count > kEventField)
            matches = alerts.count(fieldOf(line, split, kEventField));
        // The row is red when any alert entry matches. highlighted adds every match, so a row
        // matching two entries adds 2.
        read.rows.append(line, split, typeIcon(*type), matches > 0);
        if (matches > 0) {
            read.highlighted += matches;
            read.alert = true;
        }
    }
    // The whole result is replaced, so rows and counts from the part already read reach no list or
    // total.
    if (reader.stopped()) {
        // Part of a file is not the host's log.
        read = LogFileRead();
        read.status = LogFileRead::Status::Stopped;
    }
    return read;
}

QString totalsText(const LoadState& state)
{
    // The double total is shown as a whole number, for example "Total: 1200 events    Ignored:3
    // Highlighted:0".
    return QStringLiteral("Total: ") + QString::number(static_cast<qint64>(state.recordTotal))
           + QStringLiteral(" events    Ignored:") + QString::number(state.ignored)
           + QStringLiteral("    Highlighted:") + QString::number(state.highlighted);
}

int logTab(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return 1;
    case LogKind::Application: return 2;
    case LogKind::Security: return 3;
    }
    // Reached only for a value outside the three kinds.
    return 0;
}

void LoadLogFile(LoadTarget& target, const QString& host, LogKind kind, bool appAuditFailures, LoadState& state)
{
    // A host text that could lead out of the store's folder names no file of it.
    const QString refusal = hostFileNameError(host);
    // The refusal becomes the read error that finish shows in panel 1; no file is touched.
    if (!refusal.isEmpty()) {
        state.readError = refusal;
        return;
    }
    const QString path = storedHostLogFilePath(target.logFolder(), host, kind);
    if (!QFileInfo::exists(path)) {
        // A missing file is not an error; only a missing Security log gets a note.
        if (kind == LogKind::Security)
            target.statusPanels().setPanelText(1, QStringLiteral("No Security Event log"));
        return;
    }
    // The rules and stop flag are taken on the window thread before the read. The lambda captures
    // by reference, which holds because readAside returns only once the read has ended.
    const ViewRules rules = target.viewRules();
    LogFileRead read;
    const std::atomic<bool>* stop = target.stopFlag();
    target.readAside([&] { read = readLogFile(path, kind, appAuditFailures, rules, stop); });
    if (read.status == LogFileRead::Status::Stopped) {
        state.stopped = true;
        return;
    }
    if (read.status == LogFileRead::Status::Unreadable) {
        state.readError = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), read.error);
        return;
    }
    if (read.lastShownCount >= 0)
        target.statusPanels().setPanelText(3, loadingRecordText(read.lastShownCount, kind));
    // State adds up over all logs loaded in one ViewEventLog or ShowRecords.
    state.recordTotal += static_cast<double>(read.records);
    state.ignored += read.ignored;
    state.highlighted += read.highlighted;
    if (read.alert)
        state.alert[static_cast<size_t>(kind)] = true;
    // One model reset adds all rows, at their sorted places while the list is sorted.
    target.eventList(kind).appendRows(std::move(read.rows));
}

namespace {

// An append cut short by a writer that has ended is not shown as records.
void repairStore(LoadTarget& target)
{
    const QString logFolder = target.logFolder();
    // Runs before any file is read, so a half-written append is undone rather than loaded.
    target.readAside([&] { undoAbandonedStoreWrite(logFolder); });
}

void setTabPictures(LoadTarget& target, const LoadState& state)
{
    for (LogKind kind : {LogKind::System, LogKind::Security, LogKind::Application})
        target.setTabPicture(logTab(kind), state.alert[static_cast<size_t>(kind)] ? 2 : 1);
}

void finish(LoadTarget& target, const LoadState& state)
{
    // An empty error clears the "Please wait ..." text; panel 3 swaps the loading count for the
    // totals.
    target.statusPanels().setPanelText(1, state.readError);
    target.statusPanels().setPanelText(3, totalsText(state));
}

// A load stopped by a close: the stopped log's list stays empty.
void finishStopped(LoadTarget& target, LoadTarget::Busy scope)
{
    target.setBusy(scope, false);
    target.statusPanels().setPanelText(1, QString());
    target.statusPanels().setPanelText(3, QString());
}

}  // namespace

void ViewEventLog(LoadTarget& target, const QString& host)
{
    // Cleared before the host-count check, so with several hosts selected the lists stay empty.
    for (LogKind kind : {LogKind::System, LogKind::Application, LogKind::Security})
        target.eventList(kind).clear();
    target.statusPanels().setPanelText(1, QStringLiteral("Please wait ..."));
    if (target.selectedHostCount() > 1) {
        target.statusPanels().setPanelText(1, QString());
        return;
    }
    target.setBusy(LoadTarget::Busy::Application, true);
    repairStore(target);
    LoadState state;
    // Only the Application log reads with appAuditFailures set; all three add to the same state.
    const std::pair<LogKind, bool> logs[] = {
        {LogKind::Security, false}, {LogKind::System, false}, {LogKind::Application, true}};
    for (const auto& [kind, appAuditFailures] : logs) {
        LoadLogFile(target, host, kind, appAuditFailures, state);
        // The remaining logs are not read once one is stopped.
        if (state.stopped) {
            // Not a part of the host's logs without the rest.
            for (LogKind shown : kLogKinds)
                target.eventList(shown).clear();
            finishStopped(target, LoadTarget::Busy::Application);
            return;
        }
    }
    setTabPictures(target, state);
    target.setBusy(LoadTarget::Busy::Application, false);
    finish(target, state);
}

void ShowRecords(LoadTarget& target, const QString& host, const QString& logName)
{
    target.statusPanels().setPanelText(1, QStringLiteral("Please wait ..."));
    target.setBusy(LoadTarget::Busy::MainWindow, true);
    repairStore(target);
    LoadState state;
    // Each name is compared on its own, so only the matching list is cleared and reloaded. A name
    // matching none loads nothing, yet finish still shows totals of zero.
    if (logName.compare(QLatin1String("security"), Qt::CaseInsensitive) == 0) {
        target.eventList(LogKind::Security).clear();
        LoadLogFile(target, host, LogKind::Security, false, state);
    }
    if (logName.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0) {
        target.eventList(LogKind::System).clear();
        LoadLogFile(target, host, LogKind::System, false, state);
    }
    if (logName.compare(QLatin1String("application"), Qt::CaseInsensitive) == 0) {
        target.eventList(LogKind::Application).clear();
        LoadLogFile(target, host, LogKind::Application, false, state);
    }
    // The stopped log's list was cleared before its read and got no rows.
    if (state.stopped) {
        finishStopped(target, LoadTarget::Busy::MainWindow);
        return;
    }
    setTabPictures(target, state);
    target.setBusy(LoadTarget::Busy::MainWindow, false);
    finish(target, state);
}

}  // namespace corvatrix
