#pragma once

#include "event_list_model.h"
#include "event_record.h"
#include "services.h"
#include "view_rules.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>

namespace corvatrix {

// What reading one HostLogFile gave.
struct LogFileRead {
    enum class Status { Read, Missing, Unreadable, Stopped };
    Status status = Status::Missing;
    QString error;             // why an existing file could not be read
    EventRows rows;            // the lines that passed the rules, in file order
    qint64 records = 0;        // every line read, used or not
    qint64 ignored = 0;
    qint64 highlighted = 0;
    bool alert = false;        // at least one row painted red
    qint64 lastShownCount = -1;  // the last "Loading record" count; -1 when no line was long enough
};

// Reads one log file line by line and applies IgnoreFilter, the type test of
// TypeFilter and AlertHighlight to each line. Once the stop flag is set the
// read ends between blocks, Stopped and without rows.
LogFileRead readLogFile(const QString& path, LogKind kind, bool appAuditFailures, const ViewRules& rules,
                        const std::atomic<bool>* stop = nullptr);

// "Loading record ... " with the count and the log's text, as panel 3 shows it.
QString loadingRecordText(qint64 count, LogKind kind);

// The state of one ViewEventLog or ShowRecords.
struct LoadState {
    double recordTotal = 0;  // every line read from the files loaded
    qint64 ignored = 0;
    qint64 highlighted = 0;
    std::array<bool, 3> alert{};  // by LogKind
    QString readError;            // a file that could not be read, or a refused host text
    bool stopped = false;         // a read was stopped: the window is closing
};

// "Total: N events    Ignored:N    Highlighted:N"
QString totalsText(const LoadState& state);

// The tab of the right tab strip that shows a log: 1 System, 2 Application, 3 Security.
int logTab(LogKind kind);

// The window a load works on.
class LoadTarget {
public:
    enum class Busy { Application, MainWindow };

    virtual ~LoadTarget() = default;
    virtual QString logFolder() = 0;  // the live log folder setting
    virtual ViewRules viewRules() = 0;
    virtual EventListModel& eventList(LogKind kind) = 0;
    virtual int selectedHostCount() = 0;
    virtual void setTabPicture(int tab, int picture) = 0;
    virtual StatusPanels& statusPanels() = 0;
    // Runs a file read away from the window thread and returns once it has
    // ended; the window keeps painting meanwhile, and no command runs.
    virtual void readAside(const std::function<void()>& read) = 0;
    virtual void setBusy(Busy scope, bool on) = 0;
    // Set when the window is closing: a read under way ends early.
    virtual const std::atomic<bool>* stopFlag() { return nullptr; }
};

// Reads one log of the host into its list, the file read aside.
void LoadLogFile(LoadTarget& target, const QString& host, LogKind kind, bool appAuditFailures, LoadState& state);

// Empties the three lists and loads the host's Security, System and
// Application logs (nothing when several hosts are selected). A load stopped
// by a close leaves the lists empty rather than show part of the logs.
void ViewEventLog(LoadTarget& target, const QString& host);

// Reloads the one log named "security", "system" or "application" (any case).
void ShowRecords(LoadTarget& target, const QString& host, const QString& logName);

}  // namespace corvatrix
