#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace corvatrix {

// The items of the menu bar and of the three popup menus.
struct MainMenus {
    // File
    QAction* exit = nullptr;
    // Hosts
    QAction* enumerateLan = nullptr;
    QAction* enumerateAds = nullptr;
    QAction* loadFromHostList = nullptr;
    QAction* loadPreAudited = nullptr;
    QAction* addHostManually = nullptr;
    QAction* exportHostList = nullptr;
    // Run
    QAction* fullAuditAll = nullptr;
    QAction* customAuditAll = nullptr;
    // Preferences
    QAction* highlightPatterns = nullptr;
    QAction* hideIgnored = nullptr;
    QAction* showGrid = nullptr;
    QAction* settings = nullptr;
    // Help
    QAction* help = nullptr;
    QAction* checkForUpdates = nullptr;
    QAction* about = nullptr;
    // MyMenu: the host list's popup
    QMenu* hostMenu = nullptr;
    QAction* viewEventLogs = nullptr;
    QAction* deleteEventLogs = nullptr;
    QAction* fullAudit = nullptr;
    QAction* customAudit = nullptr;
    QAction* viewGraph = nullptr;
    QAction* removeHosts = nullptr;
    // popmeup2: the event lists' popup
    QMenu* eventMenu = nullptr;
    QAction* addToAlertList = nullptr;
    QAction* addToIgnoreList = nullptr;
    QAction* lookUpInQuarnvel = nullptr;
    QAction* lookUpEvent = nullptr;
    // popmeup3: the Analysis Summary lists' popup
    QMenu* summaryMenu = nullptr;
    QAction* addSummaryToAlertList = nullptr;
    QAction* lookUpSummaryCode = nullptr;
};

// Fills the menu bar with File, Hosts, Run, Preferences and Help, and makes
// the popup menus, each item named after its control.
MainMenus buildMainMenus(QMenuBar* bar, QWidget* popupParent);

}  // namespace corvatrix
