#include "log_viewer.h"

#include "event_details_window.h"
#include "event_lookup.h"
#include "main_window.h"
#include "pattern_list.h"
#include "report_list.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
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
    const QItemSelectionModel* selection = list->selectionModel();
    if (!selection)
        return std::nullopt;
    const QModelIndex current = list->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    int first = -1;
    for (const QModelIndex& index : selection->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    if (first < 0)
        return std::nullopt;
    return first;
}

bool ticked(const MainWindow& w, const char* name)
{
    const auto* box = w.findChild<QToolButton*>(QLatin1String(name));
    return box && box->isChecked();
}

QStringList itemsOf(const ReportList* list)
{
    QStringList items;
    items.reserve(list->rowCount());
    for (int row = 0; row < list->rowCount(); ++row)
        items.append(list->itemText(row));
    return items;
}

}  // namespace

LogViewer::LogViewer(MainWindow& window) : QObject(&window), w_(window)
{
    setObjectName(QStringLiteral("LogViewer"));
}

// ---- LoadTarget ----

QString LogViewer::logFolder()
{
    return w_.liveSettings().txtLogPath;
}

ViewRules LogViewer::viewRules()
{
    ViewRules rules;
    rules.boxes.sysInformations = ticked(w_, "SysInformations");
    rules.boxes.sysWarnings = ticked(w_, "SysWarnings");
    rules.boxes.sysErrors = ticked(w_, "SysErrors");
    rules.boxes.appInformations = ticked(w_, "AppInformations");
    rules.boxes.appWarnings = ticked(w_, "AppWarnings");
    rules.boxes.appErrors = ticked(w_, "AppErrors");
    rules.boxes.secSucc = ticked(w_, "SecSucc");
    rules.boxes.secFail = ticked(w_, "SecFail");
    rules.hideIgnored = w_.hideignore_->isChecked();
    rules.highlight = w_.highlightpatt_->isChecked();
    if (rules.hideIgnored)
        rules.ignoreList = itemsOf(w_.ignoreList_);
    if (rules.highlight)
        rules.alertList = itemsOf(w_.alertList_);
    return rules;
}

EventListModel& LogViewer::eventList(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return *w_.systemModel_;
    case LogKind::Application: return *w_.applicationModel_;
    case LogKind::Security: break;
    }
    return *w_.securityModel_;
}

int LogViewer::selectedHostCount()
{
    return w_.listView1_->selectedCount();
}

void LogViewer::setTabPicture(int tab, int picture)
{
    w_.setTabPicture(tab, picture);
}

StatusPanels& LogViewer::statusPanels()
{
    return w_;
}

void LogViewer::yield()
{
    QCoreApplication::processEvents();
}

void LogViewer::setBusy(Busy scope, bool on)
{
    if (scope == Busy::Application) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    } else {
        if (on)
            w_.setCursor(Qt::WaitCursor);
        else
            w_.unsetCursor();
    }
}

// ---- procedures ----

void LogViewer::ViewEventLog(const QString& host)
{
    corvatrix::ViewEventLog(*this, host);
}

void LogViewer::ShowRecords(const QString& host, const QString& logName)
{
    corvatrix::ShowRecords(*this, host, logName);
}

void LogViewer::LookupEventOnline(const QString& code, const QString& source)
{
    corvatrix::LookupEventOnline(*w_.context().shell, w_.context().makerServer, code, source);
}

// ---- commands ----

std::optional<QString> LogViewer::hostListSelection() const
{
    const std::optional<int> row = selectedRowOf(w_.listView1_);
    if (!row)
        return std::nullopt;
    return w_.listView1_->itemText(*row);
}

void LogViewer::vieweventlogsClick()
{
    // With no host selected there is nothing to show.
    const std::optional<QString> host = hostListSelection();
    if (!host)
        return;
    w_.systemModel_->setSorted(false);
    w_.applicationModel_->setSorted(false);
    ViewEventLog(*host);
    w_.txtSelectedHost_->setText(QStringLiteral("Host: ") + *host);
}

void LogViewer::filterBoxClick(const QString& logName)
{
    if (w_.listView1_->rowCount() == 0)
        return;
    const std::optional<QString> host = hostListSelection();
    if (!host)
        return;
    ShowRecords(*host, logName);
}

EventListModel* LogViewer::modelOf(QTableView* list)
{
    return qobject_cast<EventListModel*>(list->model());
}

int LogViewer::lastSortedColumn(LogKind kind) const
{
    switch (kind) {
    case LogKind::System: return systemSort_.lastColumn;
    case LogKind::Application: return applicationSort_.lastColumn;
    case LogKind::Security: break;
    }
    return 0;
}

void LogViewer::columnClick(QTableView* list, int column)
{
    ColumnSort* sort = list == w_.systemList_ ? &systemSort_ : list == w_.applicationList_ ? &applicationSort_ : nullptr;
    if (!sort)
        return;  // the Security list has no column sort
    EventListModel* model = modelOf(list);
    const Qt::SortOrder order = sort->click(column, model->sortOrder());
    model->sortBy(column - 1, order);
}

void LogViewer::listRightPress(QTableView* list, const QPoint& globalPos)
{
    if (modelOf(list)->rowCount() == 0)
        return;
    if (auto* menu = w_.findChild<QMenu*>(QStringLiteral("popmeup2")))
        menu->popup(globalPos);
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
    if (list == w_.systemList_) {
        name = QStringLiteral("system");
        caption = QStringLiteral("System Log: ");
    } else if (list == w_.applicationList_) {
        name = QStringLiteral("application");
        caption = QStringLiteral("Application Log ");
    } else {
        name = QStringLiteral("security");
        caption = QStringLiteral("Security Log: ");
    }
    // The window is loaded afresh for every opening.
    delete details_.data();
    details_ = new EventDetailsWindow({w_.systemList_, w_.applicationList_, w_.securityList_},
                                      [this](const QString& code, const QString& source) { LookupEventOnline(code, source); },
                                      &w_);
    details_->fillFromRow(*model, *row);
    details_->setDetailsCursor({name, QString::number(*row + 1), QString::number(model->rowCount())});
    details_->setWindowTitle(caption);
    details_->setTypePicture();
    details_->setWindowModality(Qt::ApplicationModal);
    details_->show();
}

QTableView* LogViewer::listForSelectedTab() const
{
    const QString& tab = w_.lblselectedTab;
    if (tab.compare(MainWindow::kSystemTabKey, Qt::CaseInsensitive) == 0)
        return w_.systemList_;
    if (tab.compare(MainWindow::kApplicationTabKey, Qt::CaseInsensitive) == 0)
        return w_.applicationList_;
    if (tab.compare(MainWindow::kSecurityTabKey, Qt::CaseInsensitive) == 0)
        return w_.securityList_;
    return nullptr;
}

ReportList* LogViewer::summaryListForSelection() const
{
    const QString& which = w_.lblselectedTab2;
    const char* name = nullptr;
    if (which.compare(QLatin1String("list2"), Qt::CaseInsensitive) == 0)
        name = "ListView2";
    else if (which.compare(QLatin1String("list3"), Qt::CaseInsensitive) == 0)
        name = "ListView3";
    else if (which.compare(QLatin1String("list4"), Qt::CaseInsensitive) == 0)
        name = "ListView4";
    return name ? w_.findChild<ReportList*>(QLatin1String(name)) : nullptr;
}

void LogViewer::addCode(const QString& code, bool alertList)
{
    const QString path = alertList ? w_.alertPatternsPath() : w_.ignoreListPath();
    QString error;
    const PatternFileStatus status = appendPatternEntry(path, code, &error);
    if (status == PatternFileStatus::Failed) {
        w_.context().prompts->message(QStringLiteral("Could not write \"%1\": %2. The list is left as it was.")
                                          .arg(QDir::toNativeSeparators(path), error),
                                      Prompts::Icon::Warning);
        return;
    }
    if (status == PatternFileStatus::Created)
        w_.setPanelText(1, alertList ? QStringLiteral("Alert Pattern file modified..")
                                     : QStringLiteral("Ignore list modified.."));
    if (alertList)
        w_.LoadAlertPatterns();
    else
        w_.LoadIgnoreList();
}

void LogViewer::addtohighlightlistClick()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        addCode(modelOf(list)->cell(*row, 4), true);
}

void LogViewer::addtoignoreClick()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        addCode(modelOf(list)->cell(*row, 4), false);
}

void LogViewer::addtohighlightlist3Click()
{
    ReportList* list = summaryListForSelection();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        addCode(list->itemText(*row), true);
}

void LogViewer::mslookupClick()
{
    QTableView* list = listForSelectedTab();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list)) {
        const EventListModel* model = modelOf(list);
        LookupEventOnline(model->cell(*row, 4), model->cell(*row, 3));
    }
}

void LogViewer::lookupinquarnvel2Click()
{
    ReportList* list = summaryListForSelection();
    if (!list)
        return;
    if (const std::optional<int> row = selectedRowOf(list))
        LookupEventOnline(list->itemText(*row, 0), list->itemText(*row, 2));
}

// ---- mouse and focus on the window's controls ----

bool LogViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == w_.txtSelectedHost_) {
        // The host field never keeps the focus. A control on a page not shown
        // cannot take it, so its page comes forward first.
        auto focusOn = [this](QWidget* control, int hostPage) {
            if (!control->isVisibleTo(&w_))
                w_.selectHostTab(hostPage);
            control->setFocus();
        };
        if (event->type() == QEvent::FocusIn) {
            focusOn(w_.listView1_, 1);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                focusOn(w_.txtAlert_, 3);
            return true;
        }
        return false;
    }
    for (QTableView* list : {w_.systemList_, w_.applicationList_, w_.securityList_}) {
        if (watched != list->viewport())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                listRightPress(list, mouse->globalPosition().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick
                   && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            listDoubleClick(list);
        }
        break;
    }
    return false;
}

}  // namespace corvatrix
