#include "hosts_controller.h"
#include "main_window.h"
#include "report_list.h"

#include <QAction>

namespace corvatrix {

// The host list, its sources and the audits.
void MainWindow::wireHosts()
{
    hosts_ = new HostsController(*this);
    auto command = [this](const char* item, void (HostsController::*handler)()) {
        if (QAction* action = menuItem(QLatin1String(item)))
            connect(action, &QAction::triggered, hosts_, handler);
    };
    command("loadfrmlist", &HostsController::loadfrmlist);
    command("loadpreaudited", &HostsController::loadpreaudited);
    command("addhostmanually", &HostsController::addhostmanually);
    command("exporthostlist", &HostsController::exporthostlist);
    command("removehost", &HostsController::removehost);
    command("dellogs", &HostsController::dellogs);
    command("fullaudit", &HostsController::fullaudit);
    command("runFullauditAllhost", &HostsController::runFullauditAllhost);
    command("custaudit", &HostsController::custaudit);
    command("runcustomforallhosts", &HostsController::runcustomforallhosts);

    // The list's mouse-down handler: right presses once they have selected,
    // every other button through the viewport.
    connect(listView1_, &ReportList::rightPressed, hosts_,
            [this](const QPoint& globalPos) { hosts_->ListView1MouseDown(Qt::RightButton, globalPos); });
    listView1_->viewport()->installEventFilter(hosts_);
}

}  // namespace corvatrix
