/*
 * Builds and runs the main window. A client area holds a toolbar, two tab strips over stacked
 * pages, four overlapping filter frames and a status bar, each placed by a twips rectangle
 * converted to pixels. The constructor builds the widgets, applies the startup state and then
 * hands widgets and callbacks to the hosts, schedule, viewer and analysis controllers; the
 * destructor deletes those controllers before the widgets. Every resize of the client area runs
 * layOut, which feeds the current sizes to computeMainLayout and applies the result. The window
 * also acts as panels, progress and view-option source for the controllers, forwarding calls to
 * the status bar, the menus and the alert/ignore page.
 */
#include "main_window.h"

#include "about_window.h"
#include "alert_ignore_page.h"
#include "analysis_controller.h"
#include "analysis_summary_page.h"
#include "background_work.h"
#include "event_list_model.h"
#include "event_list_view.h"
#include "http_get.h"
#include "host_list_page.h"
#include "hosts_controller.h"
#include "schedule_controller.h"
#include "main_layout.h"
#include "program_info.h"
#include "qt_services.h"
#include "report_list.h"
#include "search_analysis_page.h"
#include "smtp_mail.h"
#include "status_bar.h"
#include "store_repair.h"
#include "tab_keys.h"
#include "type_images.h"
#include "update_check.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace corvatrix {

namespace {

// Places a widget by its twips rectangle. A size the platform would refuse
// (negative, when the window is very small) leaves the widget as it was.
void place(QWidget* w, double left, double top, double width, double height)
{
    if (width < 0 || height < 0)
        return;
    // twipsToPixels rounds to the nearest pixel at 15 twips per pixel. For example, a top of 980
    // twips is 980/15 = 65.33, plus 0.5, truncated to 65 px.
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setHeightTwips(QWidget* w, double height)
{
    if (height < 0)
        return;
    // Only the height changes; the pixel width the widget already has is kept.
    w->resize(w->width(), twipsToPixels(height));
}

void setSizeTwips(QWidget* w, double width, double height)
{
    if (width < 0 || height < 0)
        return;
    w->resize(twipsToPixels(width), twipsToPixels(height));
}

void setTopTwips(QWidget* w, double top)
{
    // A position may be any value, so unlike the size helpers this one has no sign check. Only the
    // vertical position changes.
    w->move(w->x(), twipsToPixels(top));
}

// The client area calls back when its size changes, which is when the
// window's layout must follow.
class ClientArea : public QWidget {
public:
    explicit ClientArea(std::function<void()> onResize) : onResize_(std::move(onResize)) {}

protected:
    // The event's sizes are ignored, because layOut reads the client area's current width and
    // height itself.
    void resizeEvent(QResizeEvent*) override { onResize_(); }

private:
    std::function<void()> onResize_;
};

// A tab strip: the tabs along its top and a framed body; the pages lie over it.
QWidget* makeTabStrip(QWidget* parent, const char* name, QTabBar** barOut)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QTabBar(strip);
    bar->setObjectName(QLatin1String(name) + QStringLiteral("Tabs"));
    // Tabs keep their natural width instead of stretching across the strip. With AlignLeft on the
    // next lines, they sit at the left of the strip.
    bar->setExpanding(false);
    // The bar draws no base line; the framed body below it gives the strip its outline instead.
    bar->setDrawBase(false);
    bar->setIconSize(QSize(16, 16));
    // Compact tabs, so the tab rows fit the places the pages were designed for.
    bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    auto* body = new QFrame(strip);
    body->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(bar, 0, Qt::AlignLeft);
    // The stretch factor of 1 lets the body take all the height the tab row does not use.
    layout->addWidget(body, 1);
    *barOut = bar;
    return strip;
}

// Moves every page onto the place of the first, hides it, and selects the first tab.
void stackPages(const std::vector<QFrame*>& pages, QTabBar* tabs)
{
    // The loop starts at 1 because page 0 keeps the geometry it was given with place(). So only
    // the first page needs placing, and the vector must not be empty.
    for (size_t i = 1; i < pages.size(); ++i) {
        pages[i]->setGeometry(pages[0]->geometry());
        pages[i]->hide();
    }
    // Blocking signals keeps currentChanged from running the click handler here. Callers set their
    // page number and then run the handler themselves.
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(0);
}

}  // namespace

MainWindow::MainWindow(AppContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)), store_(context_.settingsPath)
{
    setObjectName(QStringLiteral("Form1"));
    // Closing the window deletes it, which runs the destructor below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    work_ = new BackgroundWork(this);
    work_->setMainWindow(this);
    // The mail and HTTP clients are given the background work's stop flag. Either client may be
    // absent, and then it is skipped.
    if (context_.mail)
        context_.mail->setStopFlag(work_->stopFlag());
    if (context_.http)
        context_.http->setStopFlag(work_->stopFlag());

    // Tab pictures are numbered from 1: picture n is tabImages_[n-1], and setTabPicture accepts 1
    // to 2.
    for (int i = 1; i <= 2; ++i)
        tabImages_.append(QIcon(QStringLiteral(":/icons/tabs/%1.svg").arg(i)));
    // The position of a key in this table is the index that ImageIndexByKey returns. Its icon file
    // is the lowercased key, so "VIEWLOG" loads ":/icons/menu/viewlog.svg".
    static const char* const kIconKeys[] = {
        "SETTINGS", "CUSTAUDIT", "EXPFILE", "HIGHLIGHT", "FULLAUDIT", "ELAN", "PREAUDITED", "GRID",
        "HOSTLIST", "MANADD", "IGNORE", "EXPHTML", "HELP", "VIEWLOG", "DELETELOG", "VIEWGRAPH",
        "REMOVEHOST", "LOOKUP", "ADDTOIGNORE", "ADDTOHIGHLIGHT", "ADS", "EXIT"};
    for (const char* key : kIconKeys) {
        const QString k = QLatin1String(key);
        menuIcons_.emplace_back(k, QIcon(QStringLiteral(":/icons/menu/") + k.toLower() + QStringLiteral(".svg")));
    }

    // The area exists before any child is built. layOut returns early until the status bar exists,
    // so resize events that arrive during construction do nothing.
    client_ = new ClientArea([this] { layOut(); });
    client_->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client_);

    // The order matters: menus_ must be filled before the toolbar and startUp read it, and the
    // status bar comes last because layOut checks only for it.
    buildMenus();
    buildToolbar();
    buildLeftPages();
    buildRightPages();
    buildFilterRow();
    buildStatusBar();
    store_.reportRefusalsTo(this);

    scheduleTimer_ = new QTimer(this);
    scheduleTimer_->setObjectName(QStringLiteral("tmrAutoAudit"));
    // The timer fires every 3000 ms, but startUp starts it only when scheduling is turned on in
    // the settings.
    scheduleTimer_->setInterval(3000);

    // Smaller than the design size is never laid out.
    client_->setMinimumSize(twipsToPixels(kDesignClientWidth), twipsToPixels(kDesignClientHeight));
    // The menu bar's height is added because the menu bar sits outside the central client area.
    resize(twipsToPixels(kDesignClientWidth), twipsToPixels(kDesignClientHeight) + menuBar()->sizeHint().height());

    // startUp runs before the controllers are wired, because it loads the settings and lists that
    // their callbacks read.
    startUp();
    wireHosts();
    wireViewer();
    wireAnalysis();

    // An append that a Corvatrix killed midway left in the store is undone
    // before anything reads it, when its writer has ended.
    const QString logFolder = liveSettings().txtLogPath;
    // The lambda captures logFolder by reference, so it relies on run() having finished with it
    // before this constructor returns.
    work_->run([&] { repairAbandonedStoreWrites(logFolder); });
}

MainWindow::~MainWindow()
{
    // The subsystems watch this window's widgets: they go before the widgets do.
    delete analysis_;
    // Each controller is deleted in turn, and its pointer is set to null right after.
    analysis_ = nullptr;
    delete schedule_;
    schedule_ = nullptr;
    delete viewer_;
    viewer_ = nullptr;
    delete hosts_;
    hosts_ = nullptr;
    // data() gives the pointer the window holds. When a window was never created it is null, and
    // deleting null does nothing.
    delete settingsWindow_.data();
    delete aboutWindow_.data();
}

void MainWindow::buildMenus()
{
    menus_ = buildMainMenus(menuBar(), this);
    const MainMenus& m = menus_;
    // The popup actions are connected later, in the wire methods, to the controllers that handle
    // them.
    connect(m.exit, &QAction::triggered, this, &MainWindow::exitClick);
    // A checkable item flips its own mark when triggered; the handlers follow it.
    connect(m.highlightPatterns, &QAction::triggered, this, &MainWindow::highlightPatternsToggled);
    connect(m.hideIgnored, &QAction::triggered, this, &MainWindow::hideIgnoredToggled);
    connect(m.showGrid, &QAction::triggered, this, &MainWindow::showGridLinesToggled);
    connect(m.settings, &QAction::triggered, this, &MainWindow::settingsClick);
    connect(m.help, &QAction::triggered, this, &MainWindow::helpClick);
    connect(m.checkForUpdates, &QAction::triggered, this, &MainWindow::checkForUpdatesClick);
    connect(m.about, &QAction::triggered, this, &MainWindow::aboutClick);
}

void MainWindow::buildToolbar()
{
    toolbar_ = new QToolBar(client_);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    struct Button {
        int index;
        const char* tooltip;
    };
    // A null tooltip makes a separator. The index is both the number passed to toolbarButtonClick
    // and the icon name padded to two digits, so button 7 loads tb07.svg.
    static const Button kButtons[] = {
        {1, "Enumerate network"},
        {2, "Load hosts from list"},
        {3, "Load pre-audited hosts"},
        {4, "Add hosts manually"},
        {5, "Export to host text file"},
        {6, nullptr},
        {7, "Run full audit for all listed hosts"},
        {8, "Run custom audit for all listed hosts"},
        {9, nullptr},
        {10, "Highlight alert patterns"},
        {11, "Show grid lines"},
        {12, "Hide ignored events"},
        {13, "Settings"},
        {14, nullptr},
        {15, "Export to Html and Print current page"},
        {16, "Help"},
    };
    for (const Button& b : kButtons) {
        QAction* action = nullptr;
        if (!b.tooltip) {
            action = toolbar_->addSeparator();
        } else {
            action = toolbar_->addAction(QIcon(QStringLiteral(":/icons/toolbar/tb%1.svg").arg(b.index, 2, 10, QLatin1Char('0'))),
                                         QString());
            action->setToolTip(QLatin1String(b.tooltip));
            const int index = b.index;
            connect(action, &QAction::triggered, this, [this, index] { toolbarButtonClick(index); });
        }
        // Separators also get an object name and an entry in toolbarButtons_, so the numbers stay
        // the same as in kButtons.
        action->setObjectName(QStringLiteral("Toolbar1Button%1").arg(b.index));
        toolbarButtons_.emplace_back(b.index, action);
    }

    selectedHostField_ = new QLineEdit(toolbar_);
    selectedHostField_->setObjectName(QStringLiteral("txtSelectedHost"));
    selectedHostField_->setReadOnly(true);
    // The starting place is 728 px from the left, 273 px wide and 19 px tall; layOut later moves
    // it horizontally to follow the window's width.
    place(selectedHostField_, 10920, 0, 4095, 285);
}

void MainWindow::buildLeftPages()
{
    leftTabStrip_ = makeTabStrip(client_, "TabStrip1", &leftTabs_);
    // Tab positions 1 to 3 match the order of leftPages_ below. hostTabClicked and selectHostTab
    // rely on this.
    for (const char* caption : {"Hosts", "Search/Analysis", "Alert/Ignore"})
        leftTabs_->addTab(QLatin1String(caption));
    place(leftTabStrip_, 45, 480, 4095, 7815);

    hostListPage_ = new HostListPage(client_);
    searchPage_ = new SearchAnalysisPage(client_);
    alertIgnorePage_ = new AlertIgnorePage(context_.dataFolder, *this, *context_.prompts, client_);
    leftPages_ = {hostListPage_, searchPage_, alertIgnorePage_};
    hostList_ = hostListPage_->hostList();
    // Only the first page is placed here; stackPages copies its rectangle to the other pages.
    place(leftPages_[0], 50, 980, 3800, 7335);
    // The host list fills its page, one twip shorter than the page.
    place(hostList_, 0, 0, 3800, 7334);

    // The tab index from the signal is dropped; hostTabClicked reads the bar's current index
    // itself.
    connect(leftTabs_, &QTabBar::currentChanged, this, [this] { hostTabClicked(); });
}

void MainWindow::buildRightPages()
{
    rightTabStrip_ = makeTabStrip(client_, "TabStrip2", &rightTabs_);
    // Each tab stores its key as tab data, and mainTabClicked compares the selected tab's data,
    // ignoring case.
    for (const QString& key : {kSystemTabKey, kApplicationTabKey, kSecurityTabKey, kSummaryTabKey}) {
        const int i = rightTabs_->addTab(key);
        rightTabs_->setTabData(i, key);
    }
    place(rightTabStrip_, 3945, 480, 6975, 6135);

    // There is one frame per right tab. The first three frames hold the event lists, and the
    // fourth holds the summary page.
    for (int i = 0; i < 4; ++i) {
        auto* frame = new QFrame(client_);
        frame->setObjectName(QStringLiteral("MainFrame(%1)").arg(i));
        rightPages_.push_back(frame);
    }
    place(rightPages_[0], 4000, 980, 6015, 4935);

    systemModel_ = new EventListModel(this);
    applicationModel_ = new EventListModel(this);
    securityModel_ = new EventListModel(this);
    for (EventListModel* model : {systemModel_, applicationModel_, securityModel_})
        model->setImages(typeImages());
    systemList_ = createEventList(rightPages_[0], "SystemList", systemModel_);
    applicationList_ = createEventList(rightPages_[1], "ApplicationList", applicationModel_);
    securityList_ = createEventList(rightPages_[2], "SecurityList", securityModel_);

    summaryPage_ = new AnalysisSummaryPage(rightPages_[3]);

    connect(rightTabs_, &QTabBar::currentChanged, this, [this] { mainTabClicked(); });
}

void MainWindow::buildFilterRow()
{
    // The filter frames are built 285 twips (19 px) tall, the same height as the place rectangles
    // below.
    filters_ = buildTypeFilterFrames(client_, twipsToPixels(285));
    // All four frames share one rectangle, and bringToFront decides which one is seen.
    for (QFrame* frame : {filters_.hideFrames, filters_.sysFilter, filters_.appFilter, filters_.secFilter})
        place(frame, 11040, 480, 1740, 285);
}

void MainWindow::bringToFront(QFrame* filterFrame)
{
    // The frames lie on one spot; only the front one is seen.
    for (QFrame* frame : {filters_.hideFrames, filters_.sysFilter, filters_.appFilter, filters_.secFilter})
        frame->setVisible(frame == filterFrame);
    // raise() moves the frame to the end of its parent's children, and frontFilterFrame depends on
    // that.
    filterFrame->raise();
}

void MainWindow::buildStatusBar()
{
    statusBar_ = new StatusBar(client_, client_);
}

void MainWindow::startUp()
{
    const MainMenus& m = menus_;
    // Each pair is an icon key and a menu item. One key may serve several items: "LOOKUP" gives
    // its icon to the update check and to both lookup items.
    const std::pair<const char*, QAction*> menuIcons[] = {
        {"EXIT", m.exit},                    {"ELAN", m.enumerateLan},
        {"PREAUDITED", m.loadPreAudited},    {"ADS", m.enumerateAds},
        {"MANADD", m.addHostManually},       {"EXPFILE", m.exportHostList},
        {"HOSTLIST", m.loadFromHostList},    {"FULLAUDIT", m.fullAuditAll},
        {"CUSTAUDIT", m.customAuditAll},     {"SETTINGS", m.settings},
        {"HELP", m.help},                    {"LOOKUP", m.checkForUpdates},
        {"VIEWLOG", m.viewEventLogs},        {"DELETELOG", m.deleteEventLogs},
        {"FULLAUDIT", m.fullAudit},          {"CUSTAUDIT", m.customAudit},
        {"VIEWGRAPH", m.viewGraph},          {"REMOVEHOST", m.removeHosts},
        {"LOOKUP", m.lookUpEvent},           {"LOOKUP", m.lookUpSummaryCode},
        {"ADDTOIGNORE", m.addToIgnoreList},  {"ADDTOHIGHLIGHT", m.addToAlertList},
        {"ADDTOHIGHLIGHT", m.addSummaryToAlertList},
    };
    for (const auto& [key, item] : menuIcons)
        SetMenuItemIcon(QLatin1String(key), item);

    // Both methods need the pages already built. Each sets its page number to 1 before running its
    // click handler, because that handler first hides the page at the stored number.
    PositionHost();
    PositionMain();

    // The first access loads the Settings window, whose Load reads the store;
    // then the store is read once more, with the same result.
    settingsWindow()->LoadSettings();

    // Column 0 of the host list gets half of the list's current pixel width.
    hostList_->setColumnWidth(0, hostList_->width() / 2);
    setEventColumnWidths(pixelsToTwips(systemList_->width()));

    summaryPage_->zeroCharts();

    selectedTabKey_ = rightTabs_->tabData(rightTabs_->currentIndex()).toString();

    // The progress bar lives inside panel 2 of the status bar.
    statusBar_->placeProgressBar();

    // The schedule timer runs only when scheduling is turned on in the settings just loaded.
    setScheduleTimerEnabled(settingsWindow()->fields().scheduleEnabled);

    LoadAlertPatterns();
    LoadIgnoreList();
}

// The host list, its sources and the audits.
void MainWindow::wireHosts()
{
    HostsContext c;
    c.hostList = hostList_;
    c.hostMenu = menus_.hostMenu;
    c.viewGraph = menus_.viewGraph;
    c.window = this;
    c.panels = this;
    c.progress = this;
    c.prompts = context_.prompts;
    c.work = work_;
    c.liveSettings = [this] { return liveSettings(); };
    c.browser = context_.browser;
    // A directory client is made on each call from the current settings. Logon details are passed
    // only when alternate credentials are turned on; otherwise logon stays empty.
    c.directory = [this]() -> std::unique_ptr<DirectoryClient> {
        const SettingsFields f = liveSettings();
        std::optional<DirectoryLogon> logon;
        if (f.useAlternateCredentials)
            logon = DirectoryLogon{f.txtUsername, f.txtPassword};
        return context_.directory(logon);
    };
    hosts_ = new HostsController(std::move(c), this);

    const MainMenus& m = menus_;
    const std::pair<QAction*, void (HostsController::*)()> commands[] = {
        {m.loadFromHostList, &HostsController::loadFromHostList},
        {m.loadPreAudited, &HostsController::LoadPreAuditedHosts},
        {m.addHostManually, &HostsController::addHostManually},
        {m.exportHostList, &HostsController::exportHostList},
        {m.removeHosts, &HostsController::removeSelectedHosts},
        {m.deleteEventLogs, &HostsController::deleteEventLogs},
        {m.fullAudit, &HostsController::fullAuditOfSelected},
        {m.fullAuditAll, &HostsController::fullAuditOfAll},
        {m.customAudit, &HostsController::customAuditOfSelection},
        {m.customAuditAll, &HostsController::customAuditOfAll},
        {m.enumerateLan, &HostsController::enumerateLan},
        {m.enumerateAds, &HostsController::enumerateActiveDirectory},
    };
    // Each menu action calls its controller member. Toolbar buttons trigger these same actions, so
    // both take one path.
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, hosts_, handler);
    connect(hosts_, &HostsController::systemListClearRequested, systemModel_, &EventListModel::clear);

    // The once-a-day scheduled audit and its mail.
    ScheduleContext s;
    s.hosts = hosts_;
    s.panels = this;
    s.prompts = context_.prompts;
    s.work = work_;
    s.mail = context_.mail;
    s.liveSettings = [this] { return liveSettings(); };
    s.alertPatterns = [this] { return alertIgnorePage_->alerts().entries(); };
    s.clearMailStatus = [this] { settingsWindow()->clearMailStatus(); };
    s.now = context_.clock;
    s.makerAddress = context_.makerServer;
    schedule_ = new ScheduleController(std::move(s), this);
    connect(scheduleTimer_, &QTimer::timeout, schedule_, &ScheduleController::tick);
    // A tick never runs in the middle of a command: it follows once the command has ended.
    work_->holdTicks(scheduleTimer_, [this] { schedule_->tickHeld(); });

    // The list's mouse-down handler: right presses once they have selected,
    // every other button through the viewport.
    connect(hostList_, &ReportList::rightPressed, hosts_,
            [this](const QPoint& globalPos) { hosts_->hostListMouseDown(Qt::RightButton, globalPos); });
    hostList_->viewport()->installEventFilter(hosts_);
}

// Loading a host's logs into the event lists and the list commands.
void MainWindow::wireViewer()
{
    LogViewerParts parts;
    parts.lists = eventLists();
    parts.boxes = filters_.boxes;
    parts.hostList = hostList_;
    parts.selectedHost = selectedHostField_;
    parts.eventMenu = menus_.eventMenu;
    parts.window = this;
    viewer_ = new LogViewer(parts, *this, this);

    const MainMenus& m = menus_;
    connect(m.viewEventLogs, &QAction::triggered, viewer_, &LogViewer::viewEventLogs);
    connect(m.addToAlertList, &QAction::triggered, viewer_, &LogViewer::addShownEventToAlertList);
    connect(m.addToIgnoreList, &QAction::triggered, viewer_, &LogViewer::addShownEventToIgnoreList);
    connect(m.lookUpEvent, &QAction::triggered, viewer_, &LogViewer::lookUpShownEvent);
    connect(m.addSummaryToAlertList, &QAction::triggered, viewer_, &LogViewer::addSummaryCodeToAlertList);
    connect(m.lookUpSummaryCode, &QAction::triggered, viewer_, &LogViewer::lookUpSummaryCode);
}

// The search, the overall analysis and the graph window.
void MainWindow::wireAnalysis()
{
    AnalysisContext c;
    c.page = searchPage_;
    c.summary = summaryPage_;
    c.lists = {systemModel_, applicationModel_, securityModel_};
    c.summaryMenu = menus_.summaryMenu;
    c.window = this;
    c.panels = this;
    c.progress = this;
    c.work = work_;
    c.logFolder = [this] { return liveSettings().txtLogPath; };
    // Callbacks like this one read the window's state when they are called, so they follow changes
    // made after wiring.
    c.highlightAlerts = [this] { return menus_.highlightPatterns->isChecked(); };
    c.alertPatterns = [this] { return alertIgnorePage_->alerts().entries(); };
    c.selectedHost = [this] { return selectedHostField_->text(); };
    c.setTabPicture = [this](int tab, int picture) { setTabPicture(tab, picture); };
    // Tab numbers here are 1-based, so 4 is the summary tab.
    c.showSummaryTab = [this] { selectMainTab(4); };
    c.selectedTabKey = [this] { return selectedTabKey_; };
    c.dataFolder = context_.dataFolder;
    c.makerServer = context_.makerServer;
    c.prompts = context_.prompts;
    c.shell = context_.shell;
    analysis_ = new AnalysisController(std::move(c), this);
    connect(menus_.viewGraph, &QAction::triggered, analysis_, &AnalysisController::viewGraph);
}

void MainWindow::SetMenuItemIcon(const QString& key, QAction* item)
{
    // The index is zero-based and is checked against the icon table. An unknown key (-1) or a null
    // item leaves the item without an icon.
    const int index = ImageIndexByKey(key);
    if (item && index >= 0 && index < static_cast<int>(menuIcons_.size()))
        item->setIcon(menuIcons_[static_cast<size_t>(index)].second);
}

int MainWindow::ImageIndexByKey(const QString& key) const
{
    for (size_t i = 0; i < menuIcons_.size(); ++i) {
        if (menuIcons_[i].first == key)
            return static_cast<int>(i + 1) - 1;
    }
    return -1;
}

void MainWindow::PositionHost()
{
    stackPages(leftPages_, leftTabs_);
    // The page number is set to 1 before the click handler runs, so the handler hides page 1 and
    // then shows the page of the current tab.
    hostPage_ = 1;
    hostTabClicked();
}

void MainWindow::PositionMain()
{
    stackPages(rightPages_, rightTabs_);
    mainPage_ = 1;
    mainTabClicked();  // selecting a tab runs its click, which shows the log's filter frame
    // Only tabs 1 to 3, the event logs, get picture 1; the summary tab gets no picture here.
    for (int tab = 1; tab <= 3; ++tab)
        setTabPicture(tab, 1);
}

void MainWindow::setTabPicture(int tab, int picture)
{
    // Calls outside tab 1 to 4 or picture 1 to the image count are ignored. For example,
    // setTabPicture(2, 2) stores 2 in tabPictures_[1] and puts tabImages_[1] on tab index 1.
    if (tab < 1 || tab > 4 || picture < 1 || picture > tabImages_.size())
        return;
    tabPictures_[tab - 1] = picture;
    rightTabs_->setTabIcon(tab - 1, tabImages_.at(picture - 1));
}

int MainWindow::tabPicture(int tab) const
{
    // Out-of-range tab numbers give 0, a value setTabPicture never stores.
    return tab >= 1 && tab <= 4 ? tabPictures_[tab - 1] : 0;
}

void MainWindow::selectHostTab(int tab)
{
    // The 1-based number becomes the bar's 0-based index. A real change emits currentChanged,
    // which runs hostTabClicked.
    leftTabs_->setCurrentIndex(tab - 1);
}

void MainWindow::selectMainTab(int tab)
{
    rightTabs_->setCurrentIndex(tab - 1);
}

void MainWindow::hostTabClicked()
{
    // hostPage_ remembers the page shown last, so that page is hidden before the page of the new
    // current tab is shown.
    leftPages_[static_cast<size_t>(hostPage_ - 1)]->hide();
    hostPage_ = leftTabs_->currentIndex() + 1;
    leftPages_[static_cast<size_t>(hostPage_ - 1)]->show();
}

void MainWindow::mainTabClicked()
{
    rightPages_[static_cast<size_t>(mainPage_ - 1)]->hide();
    mainPage_ = rightTabs_->currentIndex() + 1;
    rightPages_[static_cast<size_t>(mainPage_ - 1)]->show();
    // A key that matches none of the four tab keys leaves the filter frames as they were.
    selectedTabKey_ = rightTabs_->tabData(rightTabs_->currentIndex()).toString();
    if (selectedTabKey_.compare(kSystemTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(filters_.sysFilter);
    if (selectedTabKey_.compare(kApplicationTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(filters_.appFilter);
    if (selectedTabKey_.compare(kSecurityTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(filters_.secFilter);
    if (selectedTabKey_.compare(kSummaryTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(filters_.hideFrames);
}

QWidget* MainWindow::frontFilterFrame() const
{
    // Among siblings, the last child is drawn on top.
    const QObjectList& children = client_->children();
    // The search walks backward, so the first filter frame it finds is the one drawn on top.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QObject* child = *it;
        if (child == filters_.hideFrames || child == filters_.sysFilter || child == filters_.appFilter
            || child == filters_.secFilter)
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

void MainWindow::setEventColumnWidths(double listWidthTwips)
{
    // For example, a list 6015 twips wide gives 6015/7 - 100 = 759.29 twips, which rounds to 51
    // px.
    const int width = twipsToPixels(eventColumnWidth(listWidthTwips));
    // The loop stops before the last column, so the last column keeps its own width.
    for (QTableView* list : eventLists()) {
        for (int c = 0; c < EventListModel::kColumns - 1; ++c)
            list->setColumnWidth(c, width);
    }
}

void MainWindow::layOut()
{
    if (!statusBar_)
        return;
    const int clientW = client_->width();
    const int clientH = client_->height();
    // Aligned bars follow the edges of the client area.
    toolbar_->setGeometry(0, 0, clientW, twipsToPixels(360));
    statusBar_->setGeometry(0, clientH - twipsToPixels(255), clientW, twipsToPixels(255));

    MainLayoutInput in;
    // The outer size is rebuilt by adding the frame: 240 twips across and 690 twips down. A client
    // of 922 by 613 px gives exactly the 14070 by 9885 minimum.
    in.outerWidth = pixelsToTwips(clientW) + kFrameWidth;
    in.outerHeight = pixelsToTwips(clientH) + kFrameHeight;
    in.toolbarHeight = pixelsToTwips(toolbar_->height());
    in.statusHeight = pixelsToTwips(statusBar_->height());
    in.tabStrip1Width = pixelsToTwips(leftTabStrip_->width());
    in.txtSelectedHostWidth = pixelsToTwips(selectedHostField_->width());
    in.listView2Top = pixelsToTwips(summaryPage_->firstList()->y());
    in.listView2Height = pixelsToTwips(summaryPage_->firstList()->height());
    in.majorVersion6 = context_.kernelMajor == 6;
    const MainLayout l = computeMainLayout(in);

    if (l.applyVersion6Tops) {
        for (QWidget* w : {leftTabStrip_, rightTabStrip_, static_cast<QWidget*>(filters_.hideFrames),
                           static_cast<QWidget*>(filters_.secFilter), static_cast<QWidget*>(filters_.sysFilter),
                           static_cast<QWidget*>(filters_.appFilter)})
            setTopTwips(w, 500);
        setTopTwips(leftPages_[0], 980);
        for (QFrame* f : rightPages_)
            setTopTwips(f, 980);
    }
    setHeightTwips(leftTabStrip_, l.tabStrip1Height);
    setHeightTwips(leftPages_[0], l.posFrame0Height);
    setHeightTwips(hostList_, l.listView1Height);
    setHeightTwips(rightTabStrip_, l.tabStrip2Height);
    // Only the width changes, and a negative width is skipped, as in the helpers.
    if (l.tabStrip2Width >= 0)
        rightTabStrip_->resize(twipsToPixels(l.tabStrip2Width), rightTabStrip_->height());
    for (QFrame* f : rightPages_)
        setSizeTwips(f, l.mainFrameWidth, l.mainFrameHeight);
    for (QTableView* list : {systemList_, applicationList_, securityList_})
        setSizeTwips(list, l.eventListWidth, l.eventListHeight);
    setSizeTwips(summaryPage_, l.picture1Width, l.picture1Height);
    // lblEventDetail sits under the summary lists by the page's own layout.
    selectedHostField_->move(twipsToPixels(l.txtSelectedHostLeft), selectedHostField_->y());
    setEventColumnWidths(l.eventListWidth);

    // The window is resized only when the minimum rule raised the size. Resizing sends a new
    // resize event, which runs layOut again with the larger client.
    if (l.newOuterWidth != in.outerWidth || l.newOuterHeight != in.outerHeight) {
        const int extraW = width() - clientW;
        // extraW and extraH are the pixels the window has beyond its client area, such as the menu
        // bar, added back to the new client size.
        const int extraH = height() - clientH;
        resize(twipsToPixels(l.newOuterWidth - kFrameWidth) + extraW,
               twipsToPixels(l.newOuterHeight - kFrameHeight) + extraH);
    }
}

bool MainWindow::event(QEvent* event)
{
    // Every activation runs Activate first, and then the normal event handling.
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QMainWindow::event(event);
}

void MainWindow::Activate()
{
    busyMessage_ = QStringLiteral("Patience Is Gold.. Please Wait For A Moment...");
    busyTimeoutMs_ = 1000;
    setWindowTitle(programTitle());
    // The first activation creates the About window here if it does not exist yet.
    aboutWindow()->setProductInformation(QStringLiteral("Product Information:\r\nApplication Name:\tCorvatrix\r\nVersion:\t")
                                         + programVersion() + QStringLiteral("\r\n\r\n"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close during long work never gets here: the work stops at its next
    // safe point and the window closes once it has (BackgroundWork).
    // Every window still loaded goes with the main window, hidden ones included.
    if (settingsWindow_)
        settingsWindow_->close();
    if (aboutWindow_)
        aboutWindow_->close();
    // Only other top-level widgets whose parent is this window are closed; all other windows are
    // left open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->parentWidget() == this)
            w->close();
    }
    event->accept();
}

SettingsWindow* MainWindow::settingsWindow()
{
    // The window is created on the first call and shares the window's store; later calls return
    // the same object.
    if (!settingsWindow_)
        settingsWindow_ = new SettingsWindow(store_, context_.dataFolder, *context_.prompts, *this);
    return settingsWindow_;
}

AboutWindow* MainWindow::aboutWindow()
{
    // The About window is created on first use, like the settings window.
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow(*context_.shell);
    return aboutWindow_;
}

// ---- status bar and progress ----

void MainWindow::setPanelText(int panel, const QString& text)
{
    // These forwarders let controllers that received this window as panels or progress reach the
    // status bar. Panel numbers pass through unchanged.
    statusBar_->setPanelText(panel, text);
}

QString MainWindow::panelText(int panel) const
{
    return statusBar_->panelText(panel);
}

void MainWindow::setProgressMaximum(int maximum)
{
    statusBar_->setProgressMaximum(maximum);
}

void MainWindow::setProgressValue(int value)
{
    statusBar_->setProgressValue(value);
}

int MainWindow::progressValue() const
{
    return statusBar_->progressValue();
}

int MainWindow::progressMaximum() const
{
    return statusBar_->progressMaximum();
}

void MainWindow::setProgressVisible(bool visible)
{
    statusBar_->setProgressVisible(visible);
}

// ---- view options ----

ViewOptions MainWindow::viewOptions() const
{
    return {menus_.showGrid->isChecked(), menus_.highlightPatterns->isChecked(), menus_.hideIgnored->isChecked()};
}

void MainWindow::applyViewOptions(const ViewOptions& options)
{
    // setChecked does not emit triggered, so the toggled handlers do not run and nothing is
    // written to the store. That is why the grid is applied directly here.
    menus_.showGrid->setChecked(options.showgrid);
    for (QTableView* list : eventLists())
        list->setShowGrid(options.showgrid);
    hostList_->setShowGrid(options.showgrid);
    menus_.highlightPatterns->setChecked(options.highpat);
    menus_.hideIgnored->setChecked(options.hideignore);
}

void MainWindow::setScheduleTimerEnabled(bool enabled)
{
    if (enabled)
        scheduleTimer_->start();
    else
        scheduleTimer_->stop();
}

void MainWindow::showGridLinesToggled()
{
    const bool on = menus_.showGrid->isChecked();
    for (QTableView* list : eventLists())
        list->setShowGrid(on);
    hostList_->setShowGrid(on);
    // The choice is saved under "showgrid" as text from flagText; the next two handlers save
    // theirs the same way.
    store_.write(QStringLiteral("showgrid"), flagText(on));
}

void MainWindow::highlightPatternsToggled()
{
    store_.write(QStringLiteral("highpat"), flagText(menus_.highlightPatterns->isChecked()));
}

void MainWindow::hideIgnoredToggled()
{
    store_.write(QStringLiteral("hideignore"), flagText(menus_.hideIgnored->isChecked()));
}

// ---- commands ----

void MainWindow::toolbarButtonClick(int index)
{
    // The mirrored menu items run the same operation.
    const MainMenus& m = menus_;
    // Buttons 6, 9 and 14 are separators and never call this method, and 15 is handled above.
    // Triggering a checkable item flips its mark, so buttons 10 to 12 toggle the menu option too.
    const std::pair<int, QAction*> mirrors[] = {
        {1, m.enumerateLan},  {2, m.loadFromHostList},  {3, m.loadPreAudited},     {4, m.addHostManually},
        {5, m.exportHostList}, {7, m.fullAuditAll},     {8, m.customAuditAll},     {10, m.highlightPatterns},
        {11, m.showGrid},     {12, m.hideIgnored},      {13, m.settings},          {16, m.help},
    };
    if (index == 15)
        analysis_->exportShownLogToHtml();
    for (const auto& [number, item] : mirrors) {
        if (index == number)
            item->trigger();
    }
}

void MainWindow::helpClick()
{
    // The help file is expected in the program folder and is opened with the desktop, through the
    // shell service.
    openWithDesktop(*work_, *context_.shell, *context_.prompts,
                    QUrl::fromLocalFile(joinPath(context_.programFolder, QStringLiteral("Corvatrix.chm"))),
                    QStringLiteral("application/vnd.ms-htmlhelp"), ShellOpener::Show::Normal, this);
}

void MainWindow::settingsClick()
{
    SettingsWindow* w = settingsWindow();
    // Application-modal blocks input to every other window until this one closes.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::aboutClick()
{
    AboutWindow* w = aboutWindow();
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::exitClick()
{
    close();
}

void MainWindow::checkForUpdatesClick()
{
    // The hourglass lasts until the answer has been read and the panel emptied.
    const BackgroundWork::Command command(*work_, this);
    setPanelText(1, QStringLiteral("Checking For Update..."));
    HttpGet& http = *context_.http;
    const QString server = context_.makerServer;
    // run() returns the lambda's result; the lambda captures the local http and server by
    // reference.
    const UpdateCheck check = work_->run([&] { return CheckForNewVersion(http, server, programVersion()); });
    runningVersion_ = check.runningVersion;
    latestVersion_ = check.latestVersion;
    // Returning here skips the message and leaves the panel text as it is.
    if (work_->stopRequested())
        return;  // closing: no answer to read
    // A fetch failure or a malformed answer gets a warning icon; every other outcome gets an
    // information icon.
    const bool failed = check.outcome == UpdateCheck::Outcome::FetchFailed
                        || check.outcome == UpdateCheck::Outcome::Malformed;
    context_.prompts->message(updateCheckMessage(check), failed ? Prompts::Icon::Warning : Prompts::Icon::Information);
    setPanelText(1, QString());
}

// ---- alert and ignore lists ----

QString MainWindow::alertPatternsPath() const
{
    return alertIgnorePage_->alerts().path();
}

QString MainWindow::ignoreListPath() const
{
    return alertIgnorePage_->ignored().path();
}

void MainWindow::LoadAlertPatterns()
{
    alertIgnorePage_->alerts().load();
}

void MainWindow::LoadIgnoreList()
{
    alertIgnorePage_->ignored().load();
}

// ---- what the log viewer reads and changes ----

bool MainWindow::hideIgnoredCodes() const
{
    return menus_.hideIgnored->isChecked();
}

bool MainWindow::highlightAlertPatterns() const
{
    return menus_.highlightPatterns->isChecked();
}

QStringList MainWindow::alertPatterns() const
{
    return alertIgnorePage_->alerts().entries();
}

QStringList MainWindow::ignoredCodes() const
{
    return alertIgnorePage_->ignored().entries();
}

ReportList* MainWindow::selectedSummaryList() const
{
    return summaryPage_->selectedList();
}

void MainWindow::addEventCode(const QString& code, PatternList list)
{
    // PatternList::Alert goes to the alert editor; any other value goes to the ignore list.
    PatternListEditor& editor = list == PatternList::Alert ? alertIgnorePage_->alerts() : alertIgnorePage_->ignored();
    editor.appendEntry(code);
}

void MainWindow::focusHostList()
{
    // A control on a page not shown cannot take the focus: its page comes forward first.
    if (!hostList_->isVisibleTo(this))
        selectHostTab(1);
    hostList_->setFocus();
}

void MainWindow::focusAlertCodeBox()
{
    QLineEdit* box = alertIgnorePage_->alerts().entryBox();
    // Tab 3 is Alert/Ignore; selecting it shows the page so the box can take the focus.
    if (!box->isVisibleTo(this))
        selectHostTab(3);
    box->setFocus();
}

}  // namespace corvatrix
