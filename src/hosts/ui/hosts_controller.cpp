#include "hosts_controller.h"

#include "add_host_dialog.h"
#include "custom_audit_dialog.h"
#include "host_list_file.h"
#include "host_status_cell.h"
#include "host_text.h"
#include "main_window.h"
#include "pickers.h"
#include "qt_services.h"
#include "report_list.h"
#include "stored_logs.h"
#include "wsman_client.h"

#include "event_list_model.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace corvatrix {

namespace {

const QString kTextFileFilter = QStringLiteral("Text File (*.txt);*.txt");
const QString kPickerFolder = QStringLiteral("c:\\");

// Marks a full or custom audit as under way for the life of the command.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

HostsController::HostsController(MainWindow& window) : QObject(&window), window_(window)
{
    setObjectName(QStringLiteral("HostsController"));
}

HostsController::~HostsController()
{
    setBusyPointer(false);
}

void HostsController::setProbe(quint16 port, int delayMs)
{
    probePort_ = port;
    probeDelayMs_ = delayMs;
}

ReportList& HostsController::list() const
{
    return *window_.listView1_;
}

bool HostsController::isSelected(int row) const
{
    return list().selectionModel()->isRowSelected(row, QModelIndex());
}

int HostsController::selectedItemRow() const
{
    const int current = list().currentRow();
    if (current >= 0 && isSelected(current))
        return current;
    const QList<int> rows = list().selectedRowsInOrder();
    return rows.isEmpty() ? -1 : rows.first();
}

void HostsController::setHostCount()
{
    window_.setPanelText(4, hostCountText(list().rowCount()));
}

void HostsController::addHost(const QString& text, const QString& statusText)
{
    list().addItem(text, window_.imageList1_.value(0), {statusText});
}

void HostsController::markHost(int row, bool error)
{
    if (row < 0 || row >= list().rowCount())
        return;
    const int icon = error ? HostStatusCell::kAuditError : HostStatusCell::kAuditedOk;
    HostStatusCell(list(), row).setReportIcon(icon, window_.imageList1_.value(icon - 1));
}

// ---- sources of hosts ----

void HostsController::loadfrmlist()
{
    const QString path = BrowseForFile(*window_.context().prompts, kPickerFolder, kTextFileFilter, QString());
    if (path.isEmpty()) {
        setHostCount();
        return;
    }
    list().clearItems();
    QStringList hosts;
    QString error;
    const bool read = readHostListFile(path, hosts, &error);
    for (const QString& host : hosts)
        addHost(host);
    if (!read)
        window_.setPanelText(1, QStringLiteral("Cannot read the host list %1: %2")
                                    .arg(QDir::toNativeSeparators(path), error));
    setHostCount();
}

void HostsController::loadpreaudited()
{
    LoadPreAuditedHosts();
}

void HostsController::LoadPreAuditedHosts()
{
    list().clearItems();
    for (const QString& host : corvatrix::LoadPreAuditedHosts(window_.liveSettings().txtLogPath))
        addHost(host);
    setHostCount();
}

void HostsController::addhostmanually()
{
    auto* form6 = new AddHostDialog(&window_);
    connect(form6, &AddHostDialog::hostEntered, this, [this](const QString& host) { addHost(host); });
    form6->setWindowModality(Qt::ApplicationModal);
    form6->show();
}

// ---- commands on the list ----

void HostsController::exporthostlist()
{
    if (list().rowCount() == 0) {
        window_.setPanelText(1, QStringLiteral("Populate the hosts for exporting..."));
        return;
    }
    window_.setPanelText(1, QString());
    const QString chosen = BrowseForFile(*window_.context().prompts, kPickerFolder, kTextFileFilter,
                                         QStringLiteral("Save to.."));
    if (chosen.isEmpty()) {
        window_.setPanelText(1, QString());
        return;
    }
    QStringList hosts;
    for (int row = 0; row < list().rowCount(); ++row)
        hosts.append(list().itemText(row));
    const QString path = hostListExportPath(chosen);
    QString error;
    if (writeHostListFile(path, hosts, &error))
        window_.setPanelText(1, QStringLiteral("Hosts list exported..."));
    else
        window_.setPanelText(1, QStringLiteral("Hosts list not exported to %1: %2")
                                    .arg(QDir::toNativeSeparators(path), error));
}

void HostsController::removehost()
{
    for (int row = list().rowCount() - 1; row >= 0; --row) {
        if (isSelected(row))
            list().removeRow(row);
    }
}

void HostsController::dellogs()
{
    const Prompts::Answer answer = window_.context().prompts->message(
        QStringLiteral("Are you sure want to delete the logs of the selected hosts?"),
        Prompts::Icon::Question, Prompts::Buttons::YesNo);
    if (answer != Prompts::Answer::Yes)
        return;
    const QString logFolder = window_.liveSettings().txtLogPath;
    const WaitCursor wait;
    QString failure;
    for (int row = 0; row < list().rowCount(); ++row) {
        if (!isSelected(row))
            continue;
        const QString host = list().itemText(row);
        for (LogKind kind : kLogKinds) {
            const StoredLogDeletion done = deleteStoredLog(logFolder, host, kind);
            window_.setPanelText(1, done.panelText);
            if (done.outcome == StoredLogDeletion::Outcome::Failed)
                failure = done.panelText;
        }
    }
    // A file that stayed must not be hidden by the outcomes after it.
    if (!failure.isEmpty())
        window_.setPanelText(1, failure);
}

void HostsController::ListView1MouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    if (list().rowCount() == 0) {
        window_.setPanelText(1, QStringLiteral("List Empty. Enumerate or Load hosts"));
        return;
    }
    window_.setPanelText(1, QString());
    const int selected = list().selectedCount();
    if (button != Qt::RightButton)
        return;
    if (QAction* graph = window_.menuItem(QStringLiteral("graphicalview")))
        graph->setEnabled(selected <= 1);
    if (auto* myMenu = window_.findChild<QMenu*>(QStringLiteral("MyMenu")))
        myMenu->popup(globalPos);
}

bool HostsController::eventFilter(QObject* watched, QEvent* event)
{
    // Right presses come through the list's rightPressed signal, once the
    // press has updated the selection.
    if (watched == list().viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            ListView1MouseDown(mouse->button(), mouse->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

// ---- reachability check and audits ----

QString HostsController::ReachabilityCheck(const QString& host)
{
    auto* conCheck = new ReachabilityWindow(window_.lblReturn, probePort_, probeDelayMs_, &window_);
    conCheck->setHostName(host);
    QEventLoop wait;
    connect(conCheck, &ReachabilityWindow::decided, &wait, &QEventLoop::quit);
    conCheck->setWindowModality(Qt::ApplicationModal);
    conCheck->show();
    wait.exec();
    return window_.lblReturn;
}

AuditEngine& HostsController::engine()
{
    if (!engine_) {
        locator_ = std::make_unique<WsmanLocator>();
        engine_ = std::make_unique<AuditEngine>(*locator_, window_, window_, this);
    }
    return *engine_;
}

AuditSettings HostsController::auditSettings() const
{
    const SettingsFields fields = window_.liveSettings();
    AuditSettings settings;
    settings.logFolder = fields.txtLogPath;
    settings.archiveFolder = fields.txtArchivePath;
    settings.option = fields.auditOption;
    settings.useAlternateCredentials = fields.useAlternateCredentials;
    settings.user = fields.txtUsername;
    settings.password = fields.txtPassword;
    return settings;
}

void HostsController::clearSystemList()
{
    window_.systemModel_->clear();
}

void HostsController::setBusyPointer(bool busy)
{
    if (busy == busyPointer_)
        return;
    busyPointer_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void HostsController::fullaudit()
{
    runFullAudit(true);
}

void HostsController::runFullauditAllhost()
{
    runFullAudit(false);
}

void HostsController::runFullAudit(bool selectedOnly)
{
    if (auditRunning_)
        return;
    const RunningFlag running(auditRunning_);
    const int count = list().rowCount();
    for (int row = 0; row < count && row < list().rowCount(); ++row) {
        if (selectedOnly && !isSelected(row))
            continue;
        const QString host = withoutBackslashPairs(list().itemText(row));
        ReachabilityCheck(host);
        if (window_.lblReturn.compare(QLatin1String("hostok"), Qt::CaseInsensitive) != 0) {
            window_.AuditStat = auditStatText(AuditStat::Error);
        } else {
            const AuditStat stat = engine().AuditHost(auditSettings(), host, QStringLiteral("full"),
                                                      true, true, true, specificDateFlag());
            window_.AuditStat = auditStatText(stat);
        }
        markHost(row, window_.AuditStat.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0);
    }
}

CustomAuditDialog* HostsController::customAuditDialog()
{
    if (!form4_) {
        form4_ = new CustomAuditDialog(&window_);
        connect(form4_->okButton(), &QPushButton::clicked, this, &HostsController::customAuditOk);
    }
    return form4_;
}

bool HostsController::specificDateFlag() const
{
    return form4_ ? form4_->specificDate() : true;
}

void HostsController::custaudit()
{
    if (auditRunning_)
        return;
    if (list().selectedCount() > 1) {
        showCustomAudit(CustomAuditDialog::kSelected);
        return;
    }
    const int row = selectedItemRow();
    if (row >= 0)
        showCustomAudit(list().itemText(row));
}

void HostsController::runcustomforallhosts()
{
    if (auditRunning_)
        return;
    showCustomAudit(CustomAuditDialog::kAll);
}

void HostsController::showCustomAudit(const QString& target)
{
    CustomAuditDialog* form4 = customAuditDialog();
    form4->setTarget(target);
    form4->setWindowModality(Qt::ApplicationModal);
    form4->show();
    form4->raise();
    form4->activateWindow();
}

void HostsController::customAuditOk()
{
    CustomAuditDialog* form4 = form4_;
    if (!form4 || auditRunning_)
        return;
    const CustomChoice logs{form4->doSystem(), form4->doApplication(), form4->doSecurity()};
    if (!logs.doSystem && !logs.doApplication && !logs.doSecurity) {
        window_.context().prompts->message(QStringLiteral("select atleast one log to audit"),
                                           Prompts::Icon::Information, Prompts::Buttons::Ok);
        return;
    }
    const QString target = form4->target();
    lastAuditDate_ = form4->auditDate();
    {
        const RunningFlag running(auditRunning_);
        if (target == CustomAuditDialog::kSelected || target == CustomAuditDialog::kAll) {
            const bool all = target == CustomAuditDialog::kAll;
            const int count = list().rowCount();
            for (int row = 0; row < count && row < list().rowCount(); ++row) {
                if (!all && !isSelected(row))
                    continue;
                customHostSteps(row + 1, list().itemText(row), row, logs);
            }
        } else {
            customHostSteps(0, target, -1, logs);
        }
    }
    // After the selected hosts the dialog stays, hidden, with the user's choices.
    if (target != CustomAuditDialog::kSelected && form4_) {
        form4_->close();
        form4_->deleteLater();
        form4_.clear();
    }
}

void HostsController::customHostSteps(int position, const QString& host, int row,
                                      const CustomChoice& logs)
{
    // Pending clicks, repaints and timer ticks run here, once per host.
    QCoreApplication::processEvents();
    if (form4_)
        form4_->hide();
    if (row >= 0) {
        if (row >= list().rowCount())
            return;  // the host was removed meanwhile
        const QModelIndex index = list().model()->index(row, 0);
        list().selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list().scrollTo(index);
    }
    window_.setPanelText(4, QStringLiteral("%1/%2").arg(position).arg(list().rowCount()));

    // The host text as listed: no "\\" removed, no change of case.
    ReachabilityCheck(host);
    if (window_.lblReturn != QLatin1String("hostok"))
        return;  // unreachable: no mark, AuditStat unchanged
    if (form4_)
        lastAuditDate_ = form4_->auditDate();
    const AuditStat stat = engine().AuditHost(auditSettings(), host, auditDateText(lastAuditDate_),
                                              logs.doSystem, logs.doApplication, logs.doSecurity,
                                              specificDateFlag());
    window_.AuditStat = auditStatText(stat);
    markHost(row >= 0 ? row : selectedItemRow(),
             window_.AuditStat == QLatin1String("error"));
}

}  // namespace corvatrix
