/*
 * LogViewer ties the main window's event lists, type boxes and host field to the load procedures
 * and list commands. It serves as the LoadTarget for those procedures, answering mostly by reading
 * its widgets' state or by forwarding to ViewerHost. Commands that load, viewEventLogs and
 * filterBoxClick, return at once while BackgroundWork is busy. Otherwise they take the host from
 * the host list's selection and run the load inside a BackgroundWork::Command. Column sort state
 * is kept per sortable list in systemSort_ and applicationSort_. The details window is held
 * through the QPointer details_ and is built anew on every double-click.
 */
#include "log_viewer.h"

#include "background_work.h"
#include "event_details_window.h"
#include "event_lookup.h"
#include "qt_services.h"
#include "report_list.h"
#include "tab_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QToolButton>

namespace corvatrix {

namespace {

// The selected row of a list: its current row when that is selected, else the
// first selected one.
std::optional<int> selectedRowOf(const QAbstractItemView* list)
{
    // A view with no selection model has no selected row.
    const QItemSelectionModel* selection = list->selectionModel();
    if (!selection)
        return std::nullopt;
    const QModelIndex current = list->currentIndex();
    // The current row is chosen only while it is itself selected; with rows 2 and 5 selected and
    // the current index on 5, the result is 5.
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    // Otherwise the lowest selected row is taken, so the order of selectedRows() does not matter;
    // with rows 7 and 3 selected and the current row 9 unselected, the result is 3.
    int first = -1;
    for (const QModelIndex& index : selection->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    if (first < 0)
        return std::nullopt;
    return first;
}

}  // namespace

LogViewer::LogViewer(const LogViewerParts& parts, ViewerHost& host, QObject* parent)
    : QObject(parent), parts_(parts), host_(host)
{
    setObjectName(QStringLiteral("LogViewer"));

    // Each type box reloads its own log.
    const std::pair<QToolButton*, const char*> boxes[] = {
        {parts_.boxes.sysWarnings, "system"},          {parts_.boxes.sysErrors, "system"},
        {parts_.boxes.sysInformations, "system"},      {parts_.boxes.appErrors, "application"},
        {parts_.boxes.appInformations, "application"}, {parts_.boxes.appWarnings, "application"},
        {parts_.boxes.secFail, "security"},            {parts_.boxes.secSucc, "security"},
    };
    for (const auto& [box, log] : boxes) {
        const QString logName = QLatin1String(log);
        // Each connection captures its own QString copy of the log name, so it does not depend on
        // the local array after the constructor returns.
        connect(box, &QToolButton::clicked, this, [this, logName] { filterBoxClick(logName); });
    }

    // Only the System and Application lists sort by a column click.
    for (QTableView* list : {parts_.lists[0], parts_.lists[1]}) {
        QHeaderView* header = list->horizontalHeader();
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        // Section -1 means no column shows a sort arrow at the start.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        // Header sections are 0-based and columnClick takes 1-based columns; a click on the third
        // header passes 3.
        connect(header, &QHeaderView::sectionClicked, this, [this, list](int section) { columnClick(list, section + 1); });
        // A reload or an audit leaves the list unsorted.
        connect(modelOf(list), &QAbstractItemModel::modelReset, this, [this, list] { showSortIndicator(list); });
    }
    // Presses on every list's viewport, the Security list's included, go through eventFilter for
    // the menu and the double-click.
    for (QTableView* list : parts_.lists)
        list->viewport()->installEventFilter(this);

    // With no context menu on the host field, a right press reaches eventFilter, which moves the
    // focus to the alert code box.
    parts_.selectedHost->setContextMenuPolicy(Qt::NoContextMenu);
    parts_.selectedHost->installEventFilter(this);
}

// ---- LoadTarget ----

QString LogViewer::logFolder()
{
    return host_.logFolder();
}

ViewRules LogViewer::viewRules()
{
    const TypeFilterBoxes& b = parts_.boxes;
    ViewRules rules;
    rules.boxes.sysInformations = b.sysInformations->isChecked();
    rules.boxes.sysWarnings = b.sysWarnings->isChecked();
    rules.boxes.sysErrors = b.sysErrors->isChecked();
    rules.boxes.appInformations = b.appInformations->isChecked();
    rules.boxes.appWarnings = b.appWarnings->isChecked();
    rules.boxes.appErrors = b.appErrors->isChecked();
    rules.boxes.secSucc = b.secSucc->isChecked();
    rules.boxes.secFail = b.secFail->isChecked();
    rules.hideIgnored = host_.hideIgnoredCodes();
    rules.highlight = host_.highlightAlertPatterns();
    // The ignore and alert lists are fetched from the host only when their option is on; otherwise
    // they stay at their defaults in the rules.
    if (rules.hideIgnored)
        rules.ignoreList = host_.ignoredCodes();
    if (rules.highlight)
        rules.alertList = host_.alertPatterns();
    return rules;
}

EventListModel& LogViewer::eventList(LogKind kind)
{
    // The kind's value indexes parts_.lists, ordered System, Application, Security. The list's
    // model must be an EventListModel, or modelOf yields null.
    return *modelOf(parts_.lists[size_t(kind)]);
}

int LogViewer::selectedHostCount()
{
    return parts_.hostList->selectedCount();
}

void LogViewer::setTabPicture(int tab, int picture)
{
    host_.setTabPicture(tab, picture);
}

StatusPanels& LogViewer::statusPanels()
{
    return host_.statusPanels();
}

void LogViewer::readAside(const std::function<void()>& read)
{
    // The read runs on the host's BackgroundWork; stopFlag hands out that same object's flag, so a
    // read can check it for a stop request.
    host_.backgroundWork().run(read);
}

const std::atomic<bool>* LogViewer::stopFlag()
{
    return host_.backgroundWork().stopFlag();
}

void LogViewer::setBusy(Busy scope, bool on)
{
    // Application scope uses Qt's override cursor stack, so every on must be paired with an off.
    // Window scope sets the main window's own cursor.
    if (scope == Busy::Application) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    } else {
        if (on)
            parts_.window->setCursor(Qt::WaitCursor);
        else
            parts_.window->unsetCursor();
    }
}

// ---- procedures ----

void LogViewer::ViewEventLog(const QString& host)
{
    // This viewer is passed as the LoadTarget to the procedure of the same name.
    corvatrix::ViewEventLog(*this, host);
}

void LogViewer::ShowRecords(const QString& host, const QString& logName)
{
    corvatrix::ShowRecords(*this, host, logName);
}

void LogViewer::LookupEventOnline(const QString& code, const QString& source, QWidget* owner)
{
    const QUrl address = EventLookupAddress(host_.makerServer(), code, source);
    // The handler type is "x-scheme-handler/" followed by the address's scheme, for example
    // x-scheme-handler/https for an https address. A null owner means the main window.
    openWithDesktop(host_.backgroundWork(), host_.shell(), host_.prompts(), address,
                    QStringLiteral("x-scheme-handler/") + address.scheme(), ShellOpener::Show::Normal, owner);
}

// ---- commands ----

std::optional<QString> LogViewer::hostListSelection() const
{
    const std::optional<int> row = selectedRowOf(parts_.hostList);
    if (!row)
        return std::nullopt;
    return parts_.hostList->itemText(*row);
}

void LogViewer::viewEventLogs()
{
    // No load starts in the middle of another command.
    if (host_.backgroundWork().busy())
        return;
    // With no host selected there is nothing to show.
    const std::optional<QString> host = hostListSelection();
    if (!host)
        return;
    // The Command lives until this method returns, so the load runs inside it and it ends on every
    // return below.
    const BackgroundWork::Command command(host_.backgroundWork(), parts_.window);
    // Both sortable lists are marked unsorted before the load, so if the load resets the models,
    // showSortIndicator finds them unsorted and clears the arrow.
    eventList(LogKind::System).setSorted(false);
    eventList(LogKind::Application).setSorted(false);
    ViewEventLog(*host);
    if (host_.backgroundWork().stopRequested())
        return;  // closing: the host's logs were not shown
    // The caption changes only after a load that was not stopped.
    parts_.selectedHost->setText(QStringLiteral("Host: ") + *host);
}

void LogViewer::filterBoxClick(const QString& logName)
{
    // With no hosts or with work running, the click only toggles the box. viewRules reads the
    // box's state at the next load.
    if (parts_.hostList->rowCount() == 0 || host_.backgroundWork().busy())
        return;
    const std::optional<QString> host = hostListSelection();
    if (!host)
        return;
    const BackgroundWork::Command command(host_.backgroundWork(), parts_.window);
    ShowRecords(*host, logName);
}

EventListModel* LogViewer::modelOf(QTableView* list)
{
    // This is null when the model is not an EventListModel. The callers dereference the result.
    return qobject_cast<EventListModel*>(list->model());
}

int LogViewer::lastSortedColumn(LogKind kind) const
{
    switch (kind) {
    case LogKind::System: return systemSort_.lastColumn;
    case LogKind::Application: return applicationSort_.lastColumn;
    case LogKind::Security: break;
    }
    // The Security list has no ColumnSort, so it reports column 0.
    return 0;
}

void LogViewer::columnClick(QTableView* list, int column)
{
    // The sort state is chosen by comparing the pointer with the first two lists.
    ColumnSort* sort = list == parts_.lists[0] ? &systemSort_ : list == parts_.lists[1] ? &applicationSort_ : nullptr;
    if (!sort)
        return;  // the Security list has no column sort
    EventListModel* model = modelOf(list);
    // ColumnSort picks the order from the 1-based column and the model's current order. The model
    // takes a 0-based key, hence column - 1.
    const Qt::SortOrder order = sort->click(column, model->sortOrder());
    model->sortBy(column - 1, order);
    showSortIndicator(list);
}

void LogViewer::showSortIndicator(QTableView* list)
{
    const EventListModel* model = modelOf(list);
    // The arrow follows the model's own key and order, whether they were set by a click or the
    // model was reset.
    if (model->isSorted())
        list->horizontalHeader()->setSortIndicator(model->sortKey(), model->sortOrder());
    else
        list->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void LogViewer::listRightPress(QTableView* list, const QPoint& globalPos)
{
    // An empty list gets no menu.
    if (modelOf(list)->rowCount() == 0)
        return;
    parts_.eventMenu->popup(globalPos);
}

void LogViewer::listDoubleClick(QTableView* list)
{
    EventListModel* model = modelOf(list);
    if (model->rowCount() == 0)
        return;
    const std::optional<int> row = selectedRowOf(list);
    if (!row)
        return;
    QString name;
    QString caption;
    // Any list other than the first two is treated as the Security list.
    if (list == parts_.lists[0]) {
        name = QStringLiteral("system");
        caption = QStringLiteral("System Log: ");
    } else if (list == parts_.lists[1]) {
        name = QStringLiteral("application");
        caption = QStringLiteral("Application Log ");
    } else {
        name = QStringLiteral("security");
        caption = QStringLiteral("Security Log: ");
    }
    // The window is loaded afresh for every opening.
    delete details_.data();
    details_ = new EventDetailsWindow(parts_.lists,
                                      [this](const QString& code, const QString& source) {
                                          // The lambda reads details_ when it is called, so the
                                          // owner is whatever window details_ holds at that
                                          // moment.
                                          LookupEventOnline(code, source, details_);
                                      },
                                      parts_.window);
    details_->fillFromRow(*model, *row);
    // The index is 1-based and the size is the count at opening; row 0 of a 250-row list gives "1"
    // and "250".
    details_->setDetailsCursor({name, QString::number(*row + 1), QString::number(model->rowCount())});
    details_->setWindowTitle(caption);
    // This runs after fillFromRow, because the picture is taken from the type label it fills.
    details_->setTypePicture();
    // While the window is shown, application modality blocks input to the other windows.
    details_->setWindowModality(Qt::ApplicationModal);
    details_->show();
}

QTableView* LogViewer::listForSelectedTab() const
{
    const QString tab = host_.selectedTabKey();
    // Tab keys are compared without regard to case. An unknown tab gives null, and the commands
    // below then do nothing.
    if (tab.compare(kSystemTabKey, Qt::CaseInsensitive) == 0)
        return parts_.lists[0];
    if (tab.compare(kApplicationTabKey, Qt::CaseInsensitive) == 0)
        return parts_.lists[1];
    if (tab.compare(kSecurityTabKey, Qt::CaseInsensitive) == 0)
        return parts_.lists[2];
    return nullptr;
}

void LogViewer::addShownEventToAlertList()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        host_.addEventCode(modelOf(list)->cell(*row, 4), ViewerHost::PatternList::Alert);
}

void LogViewer::addShownEventToIgnoreList()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        host_.addEventCode(modelOf(list)->cell(*row, 4), ViewerHost::PatternList::Ignore);
}

void LogViewer::addSummaryCodeToAlertList()
{
    ReportList* list = host_.selectedSummaryList();
    // This is null when no summary list has been right-clicked.
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        host_.addEventCode(list->itemText(*row), ViewerHost::PatternList::Alert);
}

void LogViewer::lookUpShownEvent()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list)) {
        const EventListModel* model = modelOf(list);
        LookupEventOnline(model->cell(*row, 4), model->cell(*row, 3));
    }
}

void LogViewer::lookUpSummaryCode()
{
    ReportList* list = host_.selectedSummaryList();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        LookupEventOnline(list->itemText(*row, 0), list->itemText(*row, 2));
}

// ---- mouse and focus on the window's controls ----

bool LogViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parts_.selectedHost) {
        // The host field never keeps the focus.
        if (event->type() == QEvent::FocusIn) {
            host_.focusHostList();
            return true;
        }
        // Every mouse press on the host field is consumed. A right press also moves the focus to
        // the alert code box.
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                host_.focusAlertCodeBox();
            return true;
        }
        return false;
    }
    // On a list's viewport only a right press and a left double-click are acted on. Both still
    // pass on (false), so the view handles them as usual.
    for (QTableView* list : parts_.lists) {
        if (watched != list->viewport())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                listRightPress(list, mouse->globalPosition().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick
                   && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The double-click's first press has already been handled by the view, so
            // selectedRowOf sees the row that was clicked.
            listDoubleClick(list);
        }
        break;
    }
    return false;
}

}  // namespace corvatrix
