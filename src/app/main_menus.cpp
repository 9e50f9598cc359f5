/*
 * Builds the main window's menu bar (File, Hosts, Run, Preferences, Help) and three right-click
 * popup menus, and returns every created menu and action in one MainMenus value so the window can
 * connect and read them. Two small lambdas create a titled menu or an action and give it an object
 * name, so each control can later be found by that name. The popups are parented to the given
 * widget, not added to the bar.
 */
#include "main_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace corvatrix {

MainMenus buildMainMenus(QMenuBar* bar, QWidget* popupParent)
{
    // Captures the bar by reference. Each menu added here is owned by the bar and appears in the
    // order of these calls.
    auto menu = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // Takes its menu as an argument and captures nothing, so the same helper also fills the popups
    // created further down.
    auto item = [](QMenu* m, const char* name, const QString& caption) {
        QAction* action = m->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    MainMenus m;

    QMenu* file = menu("file", QStringLiteral("File"));
    m.exit = item(file, "exit", QStringLiteral("Exit"));

    QMenu* hosts = menu("hosts", QStringLiteral("Hosts"));
    m.enumerateLan = item(hosts, "enumLan", QStringLiteral("&Enumerate Lan"));
    m.enumerateAds = item(hosts, "enumads", QStringLiteral("&Enumerate Active Directory"));
    m.loadFromHostList = item(hosts, "loadfrmlist", QStringLiteral("&Load From Hosts List"));
    m.loadPreAudited = item(hosts, "loadpreaudited", QStringLiteral("&Load Pre-Audited Hosts"));
    m.addHostManually = item(hosts, "addhostmanually", QStringLiteral("&Add Host Manually"));
    hosts->addSeparator();
    m.exportHostList = item(hosts, "exporthostlist", QStringLiteral("Export To Host List"));

    QMenu* run = menu("run", QStringLiteral("Run"));
    m.fullAuditAll = item(run, "runFullauditAllhost", QStringLiteral("Run Full Audit For All Hosts"));
    run->addSeparator();
    m.customAuditAll = item(run, "runcustomforallhosts", QStringLiteral("Run Custom Audit For All Hosts"));

    QMenu* prefs = menu("prefs", QStringLiteral("Preferences"));
    m.highlightPatterns = item(prefs, "highlightpatt", QStringLiteral("Highlight Alert Patterns"));
    m.hideIgnored = item(prefs, "hideignore", QStringLiteral("Hide Ignored Event Codes"));
    m.showGrid = item(prefs, "shogrid", QStringLiteral("Show Grid Lines"));
    // Checkable items flip their own mark when triggered, so isChecked() always gives the user's
    // current choice. The window's toggled handlers and view-option getters read that mark rather
    // than keeping a copy.
    for (QAction* option : {m.highlightPatterns, m.hideIgnored, m.showGrid})
        option->setCheckable(true);
    prefs->addSeparator();
    m.settings = item(prefs, "settings", QStringLiteral("Settings"));

    // The Help menu's object name is "h", not "help"; code that looks menus up by name must use it
    // as it stands.
    QMenu* help = menu("h", QStringLiteral("Help"));
    m.help = item(help, "help", QStringLiteral("Help"));
    m.checkForUpdates = item(help, "chkupdate", QStringLiteral("Check For Updates"));
    help->addSeparator();
    m.about = item(help, "About", QStringLiteral("About"));

    // Popup menus: not in the menu bar, shown by the lists on a right click.
    auto popup = [&](const char* name) {
        // Qt deletes the popup with popupParent. Because it is not in the bar, it appears only
        // when other code pops it up.
        auto* p = new QMenu(popupParent);
        p->setObjectName(QLatin1String(name));
        return p;
    };
    // The popups keep these object names, which differ from their MainMenus field names.
    m.hostMenu = popup("MyMenu");
    m.viewEventLogs = item(m.hostMenu, "vieweventlogs", QStringLiteral("View Event Logs"));
    m.deleteEventLogs = item(m.hostMenu, "dellogs", QStringLiteral("Delete Event Logs"));
    m.hostMenu->addSeparator();
    m.fullAudit = item(m.hostMenu, "fullaudit", QStringLiteral("Execute Full Audit"));
    m.customAudit = item(m.hostMenu, "custaudit", QStringLiteral("Execute Custom Audit"));
    m.hostMenu->addSeparator();
    m.viewGraph = item(m.hostMenu, "graphicalview", QStringLiteral("View Graph"));
    m.removeHosts = item(m.hostMenu, "removehost", QStringLiteral("Remove Selected Hosts"));

    m.eventMenu = popup("popmeup2");
    m.addToAlertList = item(m.eventMenu, "addtohighlightlist", QStringLiteral("Add Event To Highlight List"));
    m.addToIgnoreList = item(m.eventMenu, "addtoignore", QStringLiteral("Add Event To Ignore List"));
    m.eventMenu->addSeparator();
    m.lookUpInQuarnvel = item(m.eventMenu, "lookingoogle", QStringLiteral("Lookup Event In Quarnvel"));
    // The item starts disabled, and this function never enables it.
    m.lookUpInQuarnvel->setEnabled(false);
    m.lookUpEvent = item(m.eventMenu, "mslookup", QStringLiteral("Lookup in Microsoft Knowledge Base"));

    m.summaryMenu = popup("popmeup3");
    m.addSummaryToAlertList = item(m.summaryMenu, "addtohighlightlist3", QStringLiteral("Add Event To Highlight List"));
    m.summaryMenu->addSeparator();
    // This has the same caption as the event popup's lookup item, but it is a separate action, so
    // each popup gets its own handler.
    m.lookUpSummaryCode = item(m.summaryMenu, "lookupinquarnvel2", QStringLiteral("Lookup in Microsoft Knowledge Base"));
    // The struct holds raw pointers to Qt-owned objects, so every copy of it points to the same
    // menus and actions.
    return m;
}

}  // namespace corvatrix
