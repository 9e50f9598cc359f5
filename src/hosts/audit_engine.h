#pragma once

#include "answer_staging.h"
#include "audit_option.h"
#include "services.h"
#include "wmi.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace corvatrix {

class StoreLock;

// The live settings an audit reads, as they stand when it starts.
struct AuditSettings {
    QString logFolder;      // txtLogPath
    QString archiveFolder;  // txtArchivePath
    AuditOption option = AuditOption::Overwrite;
    bool useAlternateCredentials = false;  // Check1
    QString user;                          // TxtUsername, "DOMAIN\user"
    QString password;                      // TxtPassword
};

// Outcome of the last host audit.
enum class AuditStat { Ok, Error };
// "ok" or "error", the texts callers compare.
QString auditStatText(AuditStat stat);

// What an audit changes on the main window besides the status panels and the
// progress bar.
class AuditView {
public:
    virtual ~AuditView() = default;
    virtual void clearSystemList() = 0;
    virtual void setBusyPointer(bool busy) = 0;
};

// The mode argument: "full" (exactly), or a date written month/day/year
// whatever the user's locale.
struct AuditMode {
    bool full = false;
    QDate date;
};
std::optional<AuditMode> parseAuditMode(const QString& mode);

// The WQL text for a mode; oneDay limits a date mode to that day.
QString auditQuery(const AuditMode& mode, bool oneDay);

// The properties of Win32_NTLogEvent an audit reads.
QStringList auditProperties();

class AuditEngine {
public:
    AuditEngine(WmiLocator& locator, StatusPanels& panels, ProgressSink& progress,
                AuditView* view = nullptr);

    // Tests fix the moment that names the day log and the archive stamp.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Formats of dates and times in records and the activity log.
    void setLocale(const QLocale& locale) { locale_ = locale; }
    // The free space of the store's file system; tests give a small one.
    void setDiskSpaceProbe(DiskSpaceProbe probe) { diskSpace_ = std::move(probe); }
    // Set when the program is to end: an audit waiting for the store gives up.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    // How long an audit waits while another writes the same store.
    void setStoreWaitLimit(std::chrono::milliseconds limit) { storeWaitLimit_ = limit; }

    // Collects the chosen logs of one host into the store. oneDay is the
    // Custom Audit dialog's "Specific Date" box; it is set while that dialog
    // does not exist. The outcome also stays in lastStat() and, on failure,
    // the description in lastError().
    AuditStat AuditHost(const AuditSettings& settings, const QString& host, const QString& mode,
                        bool doSystem, bool doApplication, bool doSecurity, bool oneDay);
    // A run its user stopped before it audited the host: the day's activity
    // log gets the host's line, a failure with the description.
    void noteStoppedRun(const AuditSettings& settings, const QString& host, const QString& description);

    AuditStat lastStat() const { return stat_; }
    QString lastError() const { return error_; }

private:
    void writeActivityLine(QFile& activity, const QString& path, const QString& host, const QString& ending);
    static QString failureEnding(const QString& description);
    bool lockStore(StoreLock& lock, const QString& dataFolder, const QString& host, QString* error);

    WmiLocator& locator_;
    StatusPanels& panels_;
    ProgressSink& progress_;
    AuditView* view_;
    std::function<QDateTime()> now_;
    DiskSpaceProbe diskSpace_;
    const std::atomic<bool>* stop_ = nullptr;
    std::chrono::milliseconds storeWaitLimit_ = std::chrono::minutes(5);
    QLocale locale_;
    AuditStat stat_ = AuditStat::Ok;
    QString error_;
};

}  // namespace corvatrix
