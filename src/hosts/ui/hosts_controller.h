#pragma once

#include "audit_engine.h"
#include "background_work.h"
#include "reachability_window.h"
#include "active_directory_window.h"
#include "enumerate_network_window.h"
#include "settings_fields.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace corvatrix {

class NetworkBrowser;
class CustomAuditDialog;
class RelayedPanels;
class ReportList;

// What the host commands work on: the host list with its popup menu, the
// window the host windows belong to, and the main window's services.
struct HostsContext {
    ReportList* hostList = nullptr;  // ListView1
    QMenu* hostMenu = nullptr;       // MyMenu
    QAction* viewGraph = nullptr;    // MyMenu's "View Graph": one host at most
    QWidget* window = nullptr;       // parent of the host windows
    StatusPanels* panels = nullptr;
    ProgressSink* progress = nullptr;
    Prompts* prompts = nullptr;
    BackgroundWork* work = nullptr;
    std::function<SettingsFields()> liveSettings;
    NetworkBrowser* browser = nullptr;                        // the network's browse lists
    ActiveDirectoryWindow::DirectoryFactory directory;       // the directory, as the settings log on to it
};

// The host list's commands: its sources, export, removal, deletion of stored
// logs, the popup menu, the reachability check and the full and custom audits.
class HostsController : public QObject, private HostListTarget {
    Q_OBJECT
public:
    explicit HostsController(HostsContext context, QObject* parent = nullptr);
    ~HostsController() override;

    // The reachability probe's port and delay; the program keeps 135 and 3000 ms.
    void setProbe(quint16 port, int delayMs);

    // Appends a host row: small icon 1 and the status text.
    void addHost(const QString& text, const QString& statusText = QStringLiteral("-"));

    // Hosts menu, toolbar and MyMenu.
    void loadFromHostList();
    void LoadPreAuditedHosts();
    void addHostManually();
    void exportHostList();
    void removeSelectedHosts();
    void deleteEventLogs();
    void fullAuditOfSelected();
    void fullAuditOfAll();
    void customAuditOfSelection();
    void customAuditOfAll();
    void enumerateLan();              // Form7
    void enumerateActiveDirectory();  // frmADS

    // The host list's mouse-down handler: the empty-list hint and MyMenu.
    void hostListMouseDown(Qt::MouseButton button, const QPoint& globalPos);

    // Probes one host in the modal ConCheck window and gives its verdict.
    Reachability ReachabilityCheck(const QString& host);
    // The verdict of the last check; none before the first.
    std::optional<Reachability> lastReachability() const { return lastReachability_; }

    // Form4, created hidden when it does not exist.
    CustomAuditDialog* customAuditDialog();
    bool customAuditDialogExists() const { return !form4_.isNull(); }
    // The audit engine's one-day flag: Form4's "Specific Date" box, set while
    // the dialog does not exist.
    bool specificDateFlag() const;

    // Outcome of the last host audit; none before the first.
    std::optional<AuditStat> auditStat() const { return auditStat_; }

    // For the scheduled audit: one host's three logs from the date (month/
    // day/year) with the Custom Audit dialog's one-day flag, its outcome
    // kept as the last one; and a host that failed its reachability check.
    AuditStat auditOnSchedule(const QString& host, const QString& date);
    void noteUnreachable() { auditStat_ = AuditStat::Error; }

    // A full, custom or scheduled audit is under way.
    bool auditRunning() const { return auditRunning_; }

    // Called when a run stopped while it checked the host, `done` of its
    // `total` hosts done. When the user closed the Checking Host window (the
    // program goes on), panel 1 and the day's activity log say that the run
    // stopped, and the text is returned; otherwise nothing is said.
    QString noteStoppedRun(const QString& host, int done, int total);

    // An audit as one long command of the main window, for its lifetime.
    class AuditCommand {
    public:
        explicit AuditCommand(HostsController& hosts);
        ~AuditCommand();
        AuditCommand(const AuditCommand&) = delete;
        AuditCommand& operator=(const AuditCommand&) = delete;

    private:
        HostsController& hosts_;
        BackgroundWork::Command command_;
    };

signals:
    // An audit empties SystemList.
    void systemListClearRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // HostListTarget
    void clearHosts() override;
    void appendHost(const QString& name) override;
    void clearMessage() override;
    void showHostCount() override;

    struct CustomChoice {
        bool doSystem;
        bool doApplication;
        bool doSecurity;
    };
    class ViewRelay;

    ReportList& list() const;
    bool isSelected(int row) const;
    // The list's selected item: the current row when it is selected, else the
    // first selected row; -1 when none is.
    int selectedItemRow() const;
    void setHostCount();
    void markHost(int row, bool error);
    AuditSettings auditSettings() const;
    AuditEngine& engine();
    // Runs the audit engine on a worker while the window waits.
    AuditStat auditHost(const QString& host, const QString& mode, const CustomChoice& logs, bool oneDay);
    void setBusyPointer(bool busy);
    void runFullAudit(bool selectedOnly);
    void showCustomAudit(const QString& target);
    void customAuditOk();
    // False when the run stopped while the host was checked.
    bool customHostSteps(int position, const QString& host, int row, const CustomChoice& logs);

    HostsContext context_;
    quint16 probePort_ = ReachabilityWindow::kPort;
    int probeDelayMs_ = ReachabilityWindow::kDelayMs;
    std::unique_ptr<RelayedPanels> relayedPanels_;
    std::unique_ptr<ViewRelay> relayedView_;
    std::unique_ptr<WmiLocator> locator_;
    std::unique_ptr<AuditEngine> engine_;
    QPointer<CustomAuditDialog> form4_;
    QDate lastAuditDate_;  // the calendar as last read, should the dialog go meanwhile
    std::optional<Reachability> lastReachability_;
    std::optional<AuditStat> auditStat_;
    bool auditRunning_ = false;
    bool checkWindowClosed_ = false;  // the run's Checking Host window was closed
    bool busyPointer_ = false;
};

}  // namespace corvatrix
