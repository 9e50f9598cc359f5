#pragma once

#include "audit_engine.h"
#include "reachability_window.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QPoint;

namespace corvatrix {

class CustomAuditDialog;
class MainWindow;
class ReportList;

// The host list's commands on the main window: its sources, export, removal,
// deletion of stored logs, the popup menu, the reachability check and the
// full and custom audits.
class HostsController : public QObject, public AuditView {
    Q_OBJECT
public:
    explicit HostsController(MainWindow& window);
    ~HostsController() override;

    // The reachability probe's port and delay; the program keeps 135 and 3000 ms.
    void setProbe(quint16 port, int delayMs);

    // Appends a host row: small icon 1 and the status text.
    void addHost(const QString& text, const QString& statusText = QStringLiteral("-"));

    // Hosts menu, toolbar and MyMenu.
    void loadfrmlist();
    void loadpreaudited();
    void LoadPreAuditedHosts();
    void addhostmanually();
    void exporthostlist();
    void removehost();
    void dellogs();
    void fullaudit();
    void runFullauditAllhost();
    void custaudit();
    void runcustomforallhosts();

    // The host list's mouse-down handler: the empty-list hint and MyMenu.
    void ListView1MouseDown(Qt::MouseButton button, const QPoint& globalPos);

    // Probes one host in the modal ConCheck window and returns the verdict the
    // window wrote into the main window's lblReturn: "hostok" or "hostdown".
    QString ReachabilityCheck(const QString& host);

    // Form4, created hidden when it does not exist.
    CustomAuditDialog* customAuditDialog();
    bool customAuditDialogExists() const { return !form4_.isNull(); }
    // The audit engine's one-day flag: Form4's "Specific Date" box, set while
    // the dialog does not exist.
    bool specificDateFlag() const;

    // A full or custom audit is under way.
    bool auditRunning() const { return auditRunning_; }

    // AuditView
    void clearSystemList() override;
    void setBusyPointer(bool busy) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CustomChoice {
        bool doSystem;
        bool doApplication;
        bool doSecurity;
    };

    ReportList& list() const;
    bool isSelected(int row) const;
    // The list's selected item: the current row when it is selected, else the
    // first selected row; -1 when none is.
    int selectedItemRow() const;
    void setHostCount();
    void markHost(int row, bool error);
    AuditEngine& engine();
    AuditSettings auditSettings() const;
    void runFullAudit(bool selectedOnly);
    void showCustomAudit(const QString& target);
    void customAuditOk();
    void customHostSteps(int position, const QString& host, int row, const CustomChoice& logs);

    MainWindow& window_;
    quint16 probePort_ = ReachabilityWindow::kPort;
    int probeDelayMs_ = ReachabilityWindow::kDelayMs;
    std::unique_ptr<WmiLocator> locator_;
    std::unique_ptr<AuditEngine> engine_;
    QPointer<CustomAuditDialog> form4_;
    QDate lastAuditDate_;  // the calendar as last read, should the dialog go meanwhile
    bool auditRunning_ = false;
    bool busyPointer_ = false;
};

}  // namespace corvatrix
