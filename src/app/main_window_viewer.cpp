/*
 * Creates the log viewer and routes the window's menu commands, type filter boxes, list header
 * clicks, and list and host field events to it. Menu items are found by key through menuItem and
 * filter boxes by object name, and each is wired to a matching LogViewer handler, so the viewer
 * must exist before any connection is made.
 */
#include "main_window.h"

#include "log_viewer.h"
#include "report_list.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace corvatrix {

// Loading a host's logs into the event lists and the list commands.
void MainWindow::wireViewer()
{
    viewer_ = new LogViewer(*this);

    connect(menuItem(QStringLiteral("vieweventlogs")), &QAction::triggered, viewer_, &LogViewer::vieweventlogsClick);

    // Each type box reloads its own log.
    static const std::pair<const char*, const char*> kBoxes[] = {
        {"SysWarnings", "system"},         {"SysErrors", "system"},     {"SysInformations", "system"},
        {"AppErrors", "application"},      {"AppInformations", "application"}, {"AppWarnings", "application"},
        {"SecFail", "security"},           {"SecSucc", "security"},
    };
    // A box whose object name is not found among the window's children is skipped; clicking
    // SecFail, for example, calls filterBoxClick with "security".
    for (const auto& [name, log] : kBoxes) {
        if (auto* box = findChild<QToolButton*>(QLatin1String(name))) {
            const QString logName = QLatin1String(log);
            connect(box, &QToolButton::clicked, viewer_, [this, logName] { viewer_->filterBoxClick(logName); });
        }
    }

    // Only the System and Application lists sort by a column click.
    for (QTableView* list : {systemList_, applicationList_}) {
        list->horizontalHeader()->setSectionsClickable(true);
        // Header sections count from zero, so clicking the first column passes column 1 to
        // columnClick.
        connect(list->horizontalHeader(), &QHeaderView::sectionClicked, viewer_,
                [this, list](int section) { viewer_->columnClick(list, section + 1); });
    }
    // All three lists, the Security list included, pass their viewport events to the viewer.
    for (QTableView* list : {systemList_, applicationList_, securityList_})
        list->viewport()->installEventFilter(viewer_);

    txtSelectedHost_->setContextMenuPolicy(Qt::NoContextMenu);
    txtSelectedHost_->installEventFilter(viewer_);

    connect(menuItem(QStringLiteral("addtohighlightlist")), &QAction::triggered, viewer_,
            &LogViewer::addtohighlightlistClick);
    connect(menuItem(QStringLiteral("addtoignore")), &QAction::triggered, viewer_, &LogViewer::addtoignoreClick);
    connect(menuItem(QStringLiteral("mslookup")), &QAction::triggered, viewer_, &LogViewer::mslookupClick);
    connect(menuItem(QStringLiteral("addtohighlightlist3")), &QAction::triggered, viewer_,
            &LogViewer::addtohighlightlist3Click);
    connect(menuItem(QStringLiteral("lookupinquarnvel2")), &QAction::triggered, viewer_,
            &LogViewer::lookupinquarnvel2Click);
}

}  // namespace corvatrix
