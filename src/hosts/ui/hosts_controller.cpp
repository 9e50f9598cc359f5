/*
 * Drives the main window's host list. It loads hosts from a file, from pre-audited logs, by hand,
 * from the network or from the directory, and it exports and removes them and deletes their stored
 * logs. It also runs full and custom audits. Audits go host by host: a ReachabilityWindow decides
 * whether the host answers, then the AuditEngine runs on a BackgroundWork worker and the row gets
 * report icon 7 or 8. The engine, its relays and its locator are built on first use and then
 * reused. An AuditCommand marks a run in progress for its lifetime, and a stop request ends a run
 * between hosts.
 */
#include "hosts_controller.h"

#include "add_host_dialog.h"
#include "background_work.h"
#include "custom_audit_dialog.h"
#include "host_list_file.h"
#include "host_status_cell.h"
#include "host_text.h"
#include "pickers.h"
#include "qt_services.h"
#include "report_list.h"
#include "store_repair.h"
#include "stored_logs.h"
#include "type_images.h"
#include "wsman_client.h"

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

}  // namespace

HostsController::AuditCommand::AuditCommand(HostsController& hosts)
    : hosts_(hosts), command_(*hosts.context_.work, hosts.context_.window)
{
    // checkWindowClosed_ is reset for each run, so noteStoppedRun reports only a close refused
    // during this run.
    hosts_.auditRunning_ = true;
    hosts_.checkWindowClosed_ = false;
}

HostsController::AuditCommand::~AuditCommand()
{
    hosts_.auditRunning_ = false;
}

// What the audit engine changes on the window besides the panels, sent from
// the worker to the window thread in order with the panel texts.
class HostsController::ViewRelay : public AuditView {
public:
    explicit ViewRelay(HostsController& hosts) : hosts_(hosts) {}
    void clearSystemList() override
    {
        // The posted lambdas capture this, so the relay has to outlive every queued call; the
        // controller keeps it in relayedView_.
        hosts_.context_.work->post(0, [this] { emit hosts_.systemListClearRequested(); });
    }
    void setBusyPointer(bool busy) override
    {
        hosts_.context_.work->post(0, [this, busy] { hosts_.setBusyPointer(busy); });
    }

private:
    HostsController& hosts_;
};

HostsController::HostsController(HostsContext context, QObject* parent)
    : QObject(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("HostsController"));
}

HostsController::~HostsController()
{
    // Restores the override cursor if the controller goes away while the busy pointer is still
    // set, keeping Qt's cursor stack balanced.
    setBusyPointer(false);
}

void HostsController::setProbe(quint16 port, int delayMs)
{
    probePort_ = port;
    probeDelayMs_ = delayMs;
}

ReportList& HostsController::list() const
{
    return *context_.hostList;
}

bool HostsController::isSelected(int row) const
{
    return list().selectionModel()->isRowSelected(row, QModelIndex());
}

int HostsController::selectedItemRow() const
{
    const int current = list().currentRow();
    // The current row wins when it is also selected. Otherwise the first selected row in order is
    // used, or -1 when nothing is selected.
    if (current >= 0 && isSelected(current))
        return current;
    const QList<int> rows = list().selectedRowsInOrder();
    return rows.isEmpty() ? -1 : rows.first();
}

void HostsController::setHostCount()
{
    context_.panels->setPanelText(4, hostCountText(list().rowCount()));
}

void HostsController::addHost(const QString& text, const QString& statusText)
{
    // Rows added here carry type image 1 and a single sub-item holding the status text.
    list().addItem(text, typeImage(1), {statusText});
}

void HostsController::markHost(int row, bool error)
{
    // Out-of-range rows are skipped, for example -1 from selectedItemRow with no selection, or a
    // row removed while its audit ran.
    if (row < 0 || row >= list().rowCount())
        return;
    const int icon = error ? HostStatusCell::kAuditError : HostStatusCell::kAuditedOk;
    HostStatusCell(list(), row).setReportIcon(icon, typeImage(icon));
}

// ---- sources of hosts ----

void HostsController::loadFromHostList()
{
    const QString path = BrowseForFile(*context_.prompts, kPickerFolder, kTextFileFilter, QString());
    // A cancelled picker leaves the list as it was and only refreshes the count.
    if (path.isEmpty()) {
        setHostCount();
        return;
    }
    list().clearItems();
    QStringList hosts;
    QString error;
    const bool read = readHostListFile(path, hosts, &error);
    // The hosts handed back are added whether or not the read succeeded, and a failure is then
    // reported in panel 1.
    for (const QString& host : hosts)
        addHost(host);
    if (!read)
        context_.panels->setPanelText(1, QStringLiteral("Cannot read the host list %1: %2")
                                             .arg(QDir::toNativeSeparators(path), error));
    setHostCount();
}

void HostsController::LoadPreAuditedHosts()
{
    // The list is emptied before the worker reads the log folder, so a load replaces the list
    // rather than adding to it.
    list().clearItems();
    const QString logFolder = context_.liveSettings().txtLogPath;
    // A host whose first audit was cut short by a writer that has ended is no pre-audited host.
    const QStringList hosts = context_.work->run([&] {
        undoAbandonedStoreWrite(logFolder);
        return corvatrix::LoadPreAuditedHosts(logFolder);
    });
    for (const QString& host : hosts)
        addHost(host);
    setHostCount();
}

void HostsController::addHostManually()
{
    auto* form6 = new AddHostDialog(context_.window);
    // Each name the dialog emits becomes a row; the dialog deletes itself on close, which also
    // ends this connection.
    connect(form6, &AddHostDialog::hostEntered, this, [this](const QString& host) { addHost(host); });
    form6->setWindowModality(Qt::ApplicationModal);
    form6->show();
}

// ---- the network and the directory ----

void HostsController::enumerateLan()
{
    // The controller itself is the HostListTarget that the window clears and fills.
    auto* form7 = new EnumerateNetworkWindow(*context_.browser, *context_.work, *context_.prompts, *this,
                                             context_.window);
    form7->setWindowModality(Qt::ApplicationModal);
    form7->show();
}

void HostsController::enumerateActiveDirectory()
{
    auto* ads = new ActiveDirectoryWindow(context_.directory, *context_.work, *this, context_.window);
    ads->setWindowModality(Qt::ApplicationModal);
    ads->show();
}

void HostsController::clearHosts()
{
    list().clearItems();
}

void HostsController::appendHost(const QString& name)
{
    // Enumerated hosts get an empty status text.
    addHost(name, QString());
}

void HostsController::clearMessage()
{
    context_.panels->setPanelText(1, QString());
}

void HostsController::showHostCount()
{
    setHostCount();
}

// ---- commands on the list ----

void HostsController::exportHostList()
{
    if (list().rowCount() == 0) {
        context_.panels->setPanelText(1, QStringLiteral("Populate the hosts for exporting..."));
        return;
    }
    context_.panels->setPanelText(1, QString());
    const QString chosen = BrowseForSaveFile(*context_.prompts, kPickerFolder, kTextFileFilter,
                                             QStringLiteral("Save to.."));
    if (chosen.isEmpty()) {
        context_.panels->setPanelText(1, QString());
        return;
    }
    QStringList hosts;
    for (int row = 0; row < list().rowCount(); ++row)
        hosts.append(list().itemText(row));
    // The messages name the path from hostListExportPath, which is the one actually written.
    const QString path = hostListExportPath(chosen);
    QString error;
    if (writeHostListFile(path, hosts, &error))
        context_.panels->setPanelText(1, QStringLiteral("Hosts list exported..."));
    else
        context_.panels->setPanelText(1, QStringLiteral("Hosts list not exported to %1: %2")
                                             .arg(QDir::toNativeSeparators(path), error));
}

void HostsController::removeSelectedHosts()
{
    // Walking from the last row down keeps the indexes of rows not yet visited valid as rows are
    // removed.
    for (int row = list().rowCount() - 1; row >= 0; --row) {
        if (isSelected(row))
            list().removeRow(row);
    }
}

void HostsController::deleteEventLogs()
{
    const Prompts::Answer answer = context_.prompts->message(
        QStringLiteral("Are you sure want to delete the logs of the selected hosts?"),
        Prompts::Icon::Question, Prompts::Buttons::YesNo);
    if (answer != Prompts::Answer::Yes)
        return;
    const QString logFolder = context_.liveSettings().txtLogPath;
    const WaitCursor wait;
    QString failure;
    for (int row = 0; row < list().rowCount(); ++row) {
        if (!isSelected(row))
            continue;
        const QString host = list().itemText(row);
        for (LogKind kind : kLogKinds) {
            // Each selected host gets one deletion per kind in kLogKinds, and panel 1 shows each
            // outcome in turn while the last failure is kept.
            const StoredLogDeletion done = deleteStoredLog(logFolder, host, kind);
            context_.panels->setPanelText(1, done.panelText);
            if (done.outcome == StoredLogDeletion::Outcome::Failed)
                failure = done.panelText;
        }
    }
    // A file that stayed must not be hidden by the outcomes after it.
    if (!failure.isEmpty())
        context_.panels->setPanelText(1, failure);
}

void HostsController::hostListMouseDown(Qt::MouseButton button, const QPoint& globalPos)
{
    if (list().rowCount() == 0) {
        context_.panels->setPanelText(1, QStringLiteral("List Empty. Enumerate or Load hosts"));
        return;
    }
    context_.panels->setPanelText(1, QString());
    // Read before the button test. For a right press it decides the viewGraph action, which is
    // enabled only when at most one host is selected.
    const int selected = list().selectedCount();
    if (button != Qt::RightButton)
        return;
    context_.viewGraph->setEnabled(selected <= 1);
    context_.hostMenu->popup(globalPos);
}

bool HostsController::eventFilter(QObject* watched, QEvent* event)
{
    // Right presses come through the list's rightPressed signal, once the
    // press has updated the selection.
    if (watched == list().viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            hostListMouseDown(mouse->button(), mouse->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

// ---- reachability check and audits ----

Reachability HostsController::ReachabilityCheck(const QString& host)
{
    // A new window is created for each host; its closeRefused and decided signals drive the nested
    // wait below.
    auto* conCheck = new ReachabilityWindow(probePort_, probeDelayMs_, context_.window);
    conCheck->setHostName(host);
    // Shown while the audit's command keeps every window from taking input;
    // not modal to the window system, which would then drop a close request
    // of the main window.
    const BackgroundWork::Command command(*context_.work, context_.window);
    // A refused close sets checkWindowClosed_, which makes noteStoppedRun report the stop, and
    // asks the running loops to stop.
    connect(conCheck, &ReachabilityWindow::closeRefused, this, [this] {
        checkWindowClosed_ = true;
        context_.work->requestStop();
    });
    std::optional<Reachability> verdict;
    QEventLoop wait;
    connect(conCheck, &ReachabilityWindow::decided, &wait, [&verdict, &wait](Reachability decided) {
        verdict = decided;
        wait.quit();
    });
    conCheck->show();
    // The nested loop keeps events flowing while this call waits for the window's verdict.
    wait.exec();
    if (!verdict) {
        // The program is quitting: its loops return at once.
        context_.work->requestStop();
        verdict = Reachability::HostDown;
    }
    lastReachability_ = verdict;
    return *verdict;
}

AuditEngine& HostsController::engine()
{
    if (!engine_) {
        relayedPanels_ = std::make_unique<RelayedPanels>(*context_.work, *context_.panels, *context_.progress);
        relayedView_ = std::make_unique<ViewRelay>(*this);
        WsmanOptions options = WsmanOptions::fromEnvironment();
        options.stop = context_.work->stopFlag();
        // The locator options and the engine share the BackgroundWork stop flag, so one
        // requestStop reaches both.
        locator_ = std::make_unique<WsmanLocator>(options);
        engine_ = std::make_unique<AuditEngine>(*locator_, *relayedPanels_, *relayedPanels_, relayedView_.get());
        engine_->setStopFlag(context_.work->stopFlag());
    }
    return *engine_;
}

AuditStat HostsController::auditHost(const QString& host, const QString& mode, const CustomChoice& logs,
                                     bool oneDay)
{
    AuditEngine& auditEngine = engine();
    // The settings are read here, on the window thread, as the audit starts.
    const AuditSettings settings = auditSettings();
    // relayedPanels_ exists here because engine() above has built it.
    relayedPanels_->refresh();
    // run blocks until the engine returns, so settings, host and logs captured by reference stay
    // alive.
    return context_.work->run([&] {
        return auditEngine.AuditHost(settings, host, mode, logs.doSystem, logs.doApplication, logs.doSecurity,
                                     oneDay);
    });
}

QString HostsController::noteStoppedRun(const QString& host, int done, int total)
{
    if (!checkWindowClosed_)
        return {};  // the program is closing: nothing more is said
    // For example, a stop after 2 of 5 hosts gives "Audit stopped: 2 of 5 hosts done", written to
    // the log through the engine and shown in panel 1.
    const QString text = QStringLiteral("Audit stopped: %1 of %2 hosts done").arg(done).arg(total);
    AuditEngine& auditEngine = engine();
    const AuditSettings settings = auditSettings();
    relayedPanels_->refresh();
    context_.work->run([&] { auditEngine.noteStoppedRun(settings, host, text); });
    context_.panels->setPanelText(1, text);
    return text;
}

AuditStat HostsController::auditOnSchedule(const QString& host, const QString& date)
{
    // Scheduled audits take every log and pass the date text as the mode. The one-day flag comes
    // from the custom dialog if it exists, and is on otherwise.
    auditStat_ = auditHost(host, date, {true, true, true}, specificDateFlag());
    return *auditStat_;
}

AuditSettings HostsController::auditSettings() const
{
    const SettingsFields fields = context_.liveSettings();
    AuditSettings settings;
    settings.logFolder = fields.txtLogPath;
    settings.archiveFolder = fields.txtArchivePath;
    settings.option = fields.auditOption;
    settings.useAlternateCredentials = fields.useAlternateCredentials;
    settings.user = fields.txtUsername;
    settings.password = fields.txtPassword;
    return settings;
}

void HostsController::setBusyPointer(bool busy)
{
    // Repeated calls with the same value change nothing, so each override cursor set is restored
    // exactly once.
    if (busy == busyPointer_)
        return;
    busyPointer_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void HostsController::fullAuditOfSelected()
{
    runFullAudit(true);
}

void HostsController::fullAuditOfAll()
{
    runFullAudit(false);
}

void HostsController::runFullAudit(bool selectedOnly)
{
    // A second audit never starts while the worker is busy.
    if (context_.work->busy())
        return;
    const AuditCommand command(*this);
    const int count = list().rowCount();
    // total is fixed at the start for the stop message, and count bounds the loop. The rowCount
    // test ends the loop early if rows are removed meanwhile.
    const int total = selectedOnly ? list().selectedCount() : count;
    int done = 0;
    for (int row = 0; row < count && row < list().rowCount(); ++row) {
        if (context_.work->stopRequested())
            break;  // the program is closing
        if (selectedOnly && !isSelected(row))
            continue;
        // Full audits strip backslash pairs from the listed text before the check; custom audits
        // pass the text unchanged.
        const QString host = withoutBackslashPairs(list().itemText(row));
        const Reachability reachable = ReachabilityCheck(host);
        if (context_.work->stopRequested()) {
            noteStoppedRun(host, done, total);
            break;  // asked while the host was checked: no audit starts
        }
        // A host that is down counts as an error and gets icon 8 without any audit.
        if (reachable == Reachability::HostDown)
            auditStat_ = AuditStat::Error;
        else
            auditStat_ = auditHost(host, QStringLiteral("full"), {true, true, true}, specificDateFlag());
        markHost(row, auditStat_ == AuditStat::Error);
        ++done;
    }
}

CustomAuditDialog* HostsController::customAuditDialog()
{
    if (!form4_) {
        form4_ = new CustomAuditDialog(context_.window);
        // OK is connected once, when the dialog is created, and the same dialog is reused until
        // customAuditOk deletes it.
        connect(form4_->okButton(), &QPushButton::clicked, this, &HostsController::customAuditOk);
    }
    return form4_;
}

bool HostsController::specificDateFlag() const
{
    // Without the dialog the one-day flag is on, for example in a full audit before any custom
    // audit; with the dialog, its box decides.
    return form4_ ? form4_->specificDate() : true;
}

void HostsController::customAuditOfSelection()
{
    if (context_.work->busy())
        return;
    // Several selected hosts audit the selection and one selected host audits that host by name;
    // with none selected, nothing opens.
    if (list().selectedCount() > 1) {
        showCustomAudit(CustomAuditDialog::kSelected);
        return;
    }
    const int row = selectedItemRow();
    if (row >= 0)
        showCustomAudit(list().itemText(row));
}

void HostsController::customAuditOfAll()
{
    if (context_.work->busy())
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
    // Ignored while an audit runs, so a second OK press cannot start a nested run.
    if (!form4 || context_.work->busy())
        return;
    const CustomChoice logs{form4->doSystem(), form4->doApplication(), form4->doSecurity()};
    if (!logs.doSystem && !logs.doApplication && !logs.doSecurity) {
        context_.prompts->message(QStringLiteral("select atleast one log to audit"),
                                  Prompts::Icon::Information, Prompts::Buttons::Ok);
        return;
    }
    const QString target = form4->target();
    // The date is recorded now and re-read before each host from the dialog, if the dialog still
    // exists.
    lastAuditDate_ = form4->auditDate();
    {
        const AuditCommand command(*this);
        if (target == CustomAuditDialog::kSelected || target == CustomAuditDialog::kAll) {
            const bool all = target == CustomAuditDialog::kAll;
            const int count = list().rowCount();
            const int total = all ? count : list().selectedCount();
            int done = 0;
            for (int row = 0; row < count && row < list().rowCount(); ++row) {
                if (context_.work->stopRequested())
                    break;  // the program is closing
                if (!all && !isSelected(row))
                    continue;
                const QString host = list().itemText(row);
                // Positions are 1-based for panel 4, so row 2 shows "3/N".
                if (!customHostSteps(row + 1, host, row, logs)) {
                    noteStoppedRun(host, done, total);
                    break;
                }
                ++done;
            }
        } else if (!customHostSteps(0, target, -1, logs)) {
            noteStoppedRun(target, 0, 1);
        }
    }
    // After the selected hosts the dialog stays, hidden, with the user's choices.
    if (target != CustomAuditDialog::kSelected && form4_) {
        // Closing, scheduling deletion and clearing the pointer make the next custom audit build a
        // fresh dialog with the default choices.
        form4_->close();
        form4_->deleteLater();
        form4_.clear();
    }
}

bool HostsController::customHostSteps(int position, const QString& host, int row,
                                      const CustomChoice& logs)
{
    if (context_.work->stopRequested())
        return true;  // the program is closing: no host is checked
    // Hidden, not closed, so its choices and date stay readable for the following hosts.
    if (form4_)
        form4_->hide();
    if (row >= 0) {
        if (row >= list().rowCount())
            return true;  // the host was removed meanwhile
        const QModelIndex index = list().model()->index(row, 0);
        // Makes the audited row current and selected and scrolls to it, so the user can see which
        // host is in progress.
        list().selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list().scrollTo(index);
    }
    context_.panels->setPanelText(4, QStringLiteral("%1/%2").arg(position).arg(list().rowCount()));

    // The host text as listed: no "\\" removed, no change of case.
    const Reachability reachable = ReachabilityCheck(host);
    if (context_.work->stopRequested())
        return false;  // asked while the host was checked: no audit starts
    // Only HostOk goes on to an audit; any other verdict returns true so the loop moves to the
    // next host.
    if (reachable != Reachability::HostOk)
        return true;  // unreachable: no mark, AuditStat unchanged
    if (form4_)
        lastAuditDate_ = form4_->auditDate();
    auditStat_ = auditHost(host, auditDateText(lastAuditDate_), logs, specificDateFlag());
    markHost(row >= 0 ? row : selectedItemRow(), auditStat_ == AuditStat::Error);
    return true;
}

}  // namespace corvatrix
