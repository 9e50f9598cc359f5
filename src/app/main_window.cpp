#include "main_window.h"

#include "about_window.h"
#include "hosts_controller.h"
#include "log_viewer.h"
#include "chart_control.h"
#include "event_list_model.h"
#include "main_layout.h"
#include "pattern_list.h"
#include "program_info.h"
#include "qt_services.h"
#include "report_list.h"
#include "update_check.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace corvatrix {

const QString MainWindow::kSystemTabKey = QStringLiteral(" System Log  ");
const QString MainWindow::kApplicationTabKey = QStringLiteral(" Application Log");
const QString MainWindow::kSecurityTabKey = QStringLiteral(" Security Log  ");
const QString MainWindow::kSummaryTabKey = QStringLiteral("Analysis Summary");

namespace {

// Places a widget by its twips rectangle. A size the platform would refuse
// (negative, when the window is very small) leaves the widget as it was.
void place(QWidget* w, double left, double top, double width, double height)
{
    if (width < 0 || height < 0)
        return;
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void setHeightTwips(QWidget* w, double height)
{
    if (height < 0)
        return;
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
    w->move(w->x(), twipsToPixels(top));
}

// The client area calls back when its size changes, which is when the
// window's layout must follow.
class ClientArea : public QWidget {
public:
    explicit ClientArea(std::function<void()> onResize) : onResize_(std::move(onResize)) {}

protected:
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
    bar->setExpanding(false);
    bar->setDrawBase(false);
    bar->setIconSize(QSize(16, 16));
    // Compact tabs, so the tab rows fit the places the pages were designed for.
    bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    auto* body = new QFrame(strip);
    body->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(bar, 0, Qt::AlignLeft);
    layout->addWidget(body, 1);
    *barOut = bar;
    return strip;
}

QTableView* makeEventList(QWidget* parent, const char* name, EventListModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(false);
    view->setIconSize(QSize(16, 16));
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(18);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

QIcon svgIcon(const QString& path)
{
    return QIcon(path);
}

constexpr double kPanelWidths[5] = {4440, 2440, 3070, 1440, 2070};

}  // namespace

MainWindow::MainWindow(AppContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)), store_(context_.settingsPath)
{
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    for (int i = 1; i <= 8; ++i)
        imageList1_.append(svgIcon(QStringLiteral(":/icons/types/%1.svg").arg(i)));
    for (int i = 1; i <= 2; ++i)
        imageList2_.append(svgIcon(QStringLiteral(":/icons/tabs/%1.svg").arg(i)));
    static const char* const kIconKeys[] = {
        "SETTINGS", "CUSTAUDIT", "EXPFILE", "HIGHLIGHT", "FULLAUDIT", "ELAN", "PREAUDITED", "GRID",
        "HOSTLIST", "MANADD", "IGNORE", "EXPHTML", "HELP", "VIEWLOG", "DELETELOG", "VIEWGRAPH",
        "REMOVEHOST", "LOOKUP", "ADDTOIGNORE", "ADDTOHIGHLIGHT", "ADS", "EXIT"};
    for (const char* key : kIconKeys) {
        const QString k = QLatin1String(key);
        ilsIcons_.emplace_back(k, svgIcon(QStringLiteral(":/icons/menu/") + k.toLower() + QStringLiteral(".svg")));
    }

    client_ = new ClientArea([this] { layOut(); });
    client_->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client_);

    buildMenus();
    buildToolbar();
    buildLeftPages();
    buildRightPages();
    buildFilterRow();
    buildStatusBar();

    tmrAutoAudit_ = new QTimer(this);
    tmrAutoAudit_->setObjectName(QStringLiteral("tmrAutoAudit"));
    tmrAutoAudit_->setInterval(3000);

    // Smaller than the design size is never laid out.
    client_->setMinimumSize(twipsToPixels(kDesignClientWidth), twipsToPixels(kDesignClientHeight));
    resize(twipsToPixels(kDesignClientWidth), twipsToPixels(kDesignClientHeight) + menuBar()->sizeHint().height());

    startUp();
    wireHosts();
    wireViewer();
}

MainWindow::~MainWindow()
{
    // The subsystems watch this window's widgets: they go before the widgets do.
    delete viewer_;
    viewer_ = nullptr;
    delete hosts_;
    hosts_ = nullptr;
    delete settingsWindow_.data();
    delete aboutWindow_.data();
}

QAction* MainWindow::addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };

    QMenu* file = menu("file", QStringLiteral("File"));
    connect(addItem(file, "exit", QStringLiteral("Exit")), &QAction::triggered, this, &MainWindow::exitClick);

    QMenu* hosts = menu("hosts", QStringLiteral("Hosts"));
    addItem(hosts, "enumLan", QStringLiteral("&Enumerate Lan"));
    addItem(hosts, "enumads", QStringLiteral("&Enumerate Active Directory"));
    addItem(hosts, "loadfrmlist", QStringLiteral("&Load From Hosts List"));
    addItem(hosts, "loadpreaudited", QStringLiteral("&Load Pre-Audited Hosts"));
    addItem(hosts, "addhostmanually", QStringLiteral("&Add Host Manually"));
    hosts->addSeparator();
    addItem(hosts, "exporthostlist", QStringLiteral("Export To Host List"));

    QMenu* run = menu("run", QStringLiteral("Run"));
    addItem(run, "runFullauditAllhost", QStringLiteral("Run Full Audit For All Hosts"));
    run->addSeparator();
    addItem(run, "runcustomforallhosts", QStringLiteral("Run Custom Audit For All Hosts"));

    QMenu* prefs = menu("prefs", QStringLiteral("Preferences"));
    highlightpatt_ = addItem(prefs, "highlightpatt", QStringLiteral("Highlight Alert Patterns"));
    hideignore_ = addItem(prefs, "hideignore", QStringLiteral("Hide Ignored Event Codes"));
    shogrid_ = addItem(prefs, "shogrid", QStringLiteral("Show Grid Lines"));
    for (QAction* option : {highlightpatt_, hideignore_, shogrid_})
        option->setCheckable(true);
    // A checkable item flips its own mark when triggered; the handlers follow it.
    connect(highlightpatt_, &QAction::triggered, this, &MainWindow::highlightPatternsToggled);
    connect(hideignore_, &QAction::triggered, this, &MainWindow::hideIgnoredToggled);
    connect(shogrid_, &QAction::triggered, this, &MainWindow::showGridLinesToggled);
    prefs->addSeparator();
    connect(addItem(prefs, "settings", QStringLiteral("Settings")), &QAction::triggered, this,
            &MainWindow::settingsClick);

    QMenu* help = menu("h", QStringLiteral("Help"));
    connect(addItem(help, "help", QStringLiteral("Help")), &QAction::triggered, this, &MainWindow::helpClick);
    connect(addItem(help, "chkupdate", QStringLiteral("Check For Updates")), &QAction::triggered, this,
            &MainWindow::chkupdateClick);
    help->addSeparator();
    connect(addItem(help, "About", QStringLiteral("About")), &QAction::triggered, this, &MainWindow::aboutClick);

    // Popup menus: not in the menu bar, shown by the lists on a right click.
    auto popup = [&](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* myMenu = popup("MyMenu");
    addItem(myMenu, "vieweventlogs", QStringLiteral("View Event Logs"));
    addItem(myMenu, "dellogs", QStringLiteral("Delete Event Logs"));
    myMenu->addSeparator();
    addItem(myMenu, "fullaudit", QStringLiteral("Execute Full Audit"));
    addItem(myMenu, "custaudit", QStringLiteral("Execute Custom Audit"));
    myMenu->addSeparator();
    addItem(myMenu, "graphicalview", QStringLiteral("View Graph"));
    addItem(myMenu, "removehost", QStringLiteral("Remove Selected Hosts"));

    QMenu* pop2 = popup("popmeup2");
    addItem(pop2, "addtohighlightlist", QStringLiteral("Add Event To Highlight List"));
    addItem(pop2, "addtoignore", QStringLiteral("Add Event To Ignore List"));
    pop2->addSeparator();
    addItem(pop2, "lookingoogle", QStringLiteral("Lookup Event In Quarnvel"))->setEnabled(false);
    addItem(pop2, "mslookup", QStringLiteral("Lookup in Microsoft Knowledge Base"));

    QMenu* pop3 = popup("popmeup3");
    addItem(pop3, "addtohighlightlist3", QStringLiteral("Add Event To Highlight List"));
    pop3->addSeparator();
    addItem(pop3, "lookupinquarnvel2", QStringLiteral("Lookup in Microsoft Knowledge Base"));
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
            action = toolbar_->addAction(svgIcon(QStringLiteral(":/icons/toolbar/tb%1.svg").arg(b.index, 2, 10, QLatin1Char('0'))),
                                         QString());
            action->setToolTip(QLatin1String(b.tooltip));
            const int index = b.index;
            connect(action, &QAction::triggered, this, [this, index] { toolbarButtonClick(index); });
        }
        action->setObjectName(QStringLiteral("Toolbar1Button%1").arg(b.index));
        toolbarButtons_.emplace_back(b.index, action);
    }

    txtSelectedHost_ = new QLineEdit(toolbar_);
    txtSelectedHost_->setObjectName(QStringLiteral("txtSelectedHost"));
    txtSelectedHost_->setReadOnly(true);
    place(txtSelectedHost_, 10920, 0, 4095, 285);
}

void MainWindow::buildLeftPages()
{
    tabStrip1_ = makeTabStrip(client_, "TabStrip1", &tabBar1_);
    for (const char* caption : {"Hosts", "Search/Analysis", "Alert/Ignore"})
        tabBar1_->addTab(QLatin1String(caption));
    place(tabStrip1_, 45, 480, 4095, 7815);

    for (int i = 0; i < 3; ++i) {
        auto* frame = new QFrame(client_);
        frame->setObjectName(QStringLiteral("PosFrame1(%1)").arg(i));
        posFrames_.push_back(frame);
    }
    place(posFrames_[0], 50, 980, 3800, 7335);

    // Hosts
    listView1_ = new ReportList({QStringLiteral("HostName"), QString()}, posFrames_[0]);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    place(listView1_, 0, 0, 3800, 7334);

    // Search/Analysis
    {
        auto* page = posFrames_[1];
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(2, 2, 2, 2);
        auto* frame5 = new QGroupBox(QStringLiteral("Overall Analysis"), page);
        frame5->setObjectName(QStringLiteral("Frame5"));
        auto* f5 = new QVBoxLayout(frame5);
        for (auto [name, caption] : {std::pair{"Check4", "System Logs"}, std::pair{"Check5", "Application Logs"},
                                     std::pair{"Check6", "Security Logs"}}) {
            auto* box = new QCheckBox(QLatin1String(caption), frame5);
            box->setObjectName(QLatin1String(name));
            f5->addWidget(box);
        }
        auto* command3 = new QPushButton(QStringLiteral("Overall Analysis For All Hosts"), frame5);
        command3->setObjectName(QStringLiteral("Command3"));
        command3->setToolTip(QStringLiteral("Perform overall analysis of event logs"));
        auto* command7 = new QPushButton(QStringLiteral("Export Report To Excel"), frame5);
        command7->setObjectName(QStringLiteral("Command7"));
        command7->setToolTip(QStringLiteral("Export the generated report to excel format"));
        f5->addWidget(command3);
        f5->addWidget(command7);
        v->addWidget(frame5);

        auto* frame1 = new QGroupBox(QStringLiteral("Search Specific String"), page);
        frame1->setObjectName(QStringLiteral("Frame1"));
        auto* f1 = new QVBoxLayout(frame1);
        for (auto [name, caption] : {std::pair{"Check1", "Search in System Logs"},
                                     std::pair{"Check2", "Search in Application Logs"},
                                     std::pair{"Check3", "Search in Security Logs"}}) {
            auto* box = new QCheckBox(QLatin1String(caption), frame1);
            box->setObjectName(QLatin1String(name));
            f1->addWidget(box);
        }
        auto* txtSearch = new QLineEdit(frame1);
        txtSearch->setObjectName(QStringLiteral("TxtSearch"));
        txtSearch->setToolTip(QStringLiteral("Enter strings to search for in all the logs..."));
        f1->addWidget(txtSearch);
        auto* command4 = new QPushButton(QStringLiteral("Search"), frame1);
        command4->setObjectName(QStringLiteral("Command4"));
        command4->setToolTip(QStringLiteral("Search specified string in the logs"));
        f1->addWidget(command4);
        auto* history = new QPlainTextEdit(frame1);
        history->setObjectName(QStringLiteral("txtSearchHist"));
        f1->addWidget(history, 1);
        auto* command5 = new QPushButton(QStringLiteral("Clear"), frame1);
        command5->setObjectName(QStringLiteral("Command5"));
        command5->setToolTip(QStringLiteral("Clear search history"));
        f1->addWidget(command5);
        v->addWidget(frame1, 1);
    }

    // Alert/Ignore
    {
        auto* page = posFrames_[2];
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(2, 2, 2, 2);
        auto editor = [&](const char* frameName, const QString& caption, const char* boxName,
                          const char* addName, const QString& addTip, const char* delName, const QString& delTip,
                          QLineEdit** boxOut) {
            auto* frame = new QGroupBox(caption, page);
            frame->setObjectName(QLatin1String(frameName));
            auto* h = new QHBoxLayout(frame);
            auto* box = new QLineEdit(frame);
            box->setObjectName(QLatin1String(boxName));
            auto* add = new QPushButton(QStringLiteral("&add"), frame);
            add->setObjectName(QLatin1String(addName));
            add->setToolTip(addTip);
            auto* del = new QPushButton(QStringLiteral("&del"), frame);
            del->setObjectName(QLatin1String(delName));
            del->setToolTip(delTip);
            for (QPushButton* b : {add, del})
                b->setFixedWidth(44);
            h->addWidget(box, 1);
            h->addWidget(add);
            h->addWidget(del);
            *boxOut = box;
            return std::pair{frame, std::pair{add, del}};
        };
        auto listFrame = [&](const char* frameName, const QString& caption, const char* listName, ReportList** out) {
            auto* frame = new QGroupBox(caption, page);
            frame->setObjectName(QLatin1String(frameName));
            auto* l = new QVBoxLayout(frame);
            auto* list = new ReportList({QStringLiteral("Alert Pattern Strings")}, frame);
            list->setObjectName(QLatin1String(listName));
            list->horizontalHeader()->setStretchLastSection(true);
            l->addWidget(list);
            *out = list;
            return frame;
        };
        v->addWidget(listFrame("Frame2", QStringLiteral("Highlight On Event Codes.."), "AlertList", &alertList_), 1);
        auto alertEditor = editor("Frame4", QStringLiteral("Add/Remove Event Alert Code"), "TxtAlert", "Command1",
                                  QStringLiteral("Add pattern"), "Command6", QStringLiteral("Remove pattern"), &txtAlert_);
        v->addWidget(alertEditor.first);
        v->addWidget(listFrame("Frame10", QStringLiteral("Ignored Events"), "IgnoreList", &ignoreList_), 1);
        ignoreList_->setToolTip(QStringLiteral("Ignored event list (will not be shown in the view)"));
        auto ignoreEditor = editor("Frame11", QStringLiteral("Add/Remove Ignore Event Codes"), "txtIgnore", "Command2",
                                   QStringLiteral("Add ignore event code"), "Command8",
                                   QStringLiteral("Remove ignore event code"), &txtIgnore_);
        v->addWidget(ignoreEditor.first);

        connect(alertEditor.second.first, &QPushButton::clicked, this, &MainWindow::alertAddClick);
        connect(alertEditor.second.second, &QPushButton::clicked, this, &MainWindow::alertDelClick);
        connect(ignoreEditor.second.first, &QPushButton::clicked, this, &MainWindow::ignoreAddClick);
        connect(ignoreEditor.second.second, &QPushButton::clicked, this, &MainWindow::ignoreDelClick);
        connect(alertList_, &ReportList::rowClicked, this, [this](int row) { txtAlert_->setText(alertList_->itemText(row)); });
        connect(ignoreList_, &ReportList::rowClicked, this, [this](int row) { txtIgnore_->setText(ignoreList_->itemText(row)); });
    }

    connect(tabBar1_, &QTabBar::currentChanged, this, [this] { TabStrip1Click(); });
}

void MainWindow::buildRightPages()
{
    tabStrip2_ = makeTabStrip(client_, "TabStrip2", &tabBar2_);
    for (const QString& key : {kSystemTabKey, kApplicationTabKey, kSecurityTabKey, kSummaryTabKey}) {
        const int i = tabBar2_->addTab(key);
        tabBar2_->setTabData(i, key);
    }
    place(tabStrip2_, 3945, 480, 6975, 6135);

    for (int i = 0; i < 4; ++i) {
        auto* frame = new QFrame(client_);
        frame->setObjectName(QStringLiteral("MainFrame(%1)").arg(i));
        mainFrames_.push_back(frame);
    }
    place(mainFrames_[0], 4000, 980, 6015, 4935);

    systemModel_ = new EventListModel(this);
    applicationModel_ = new EventListModel(this);
    securityModel_ = new EventListModel(this);
    for (EventListModel* model : {systemModel_, applicationModel_, securityModel_})
        model->setImages(imageList1_);
    systemList_ = makeEventList(mainFrames_[0], "SystemList", systemModel_);
    applicationList_ = makeEventList(mainFrames_[1], "ApplicationList", applicationModel_);
    securityList_ = makeEventList(mainFrames_[2], "SecurityList", securityModel_);

    // Analysis Summary
    picture1_ = new QWidget(mainFrames_[3]);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    auto* grid = new QGridLayout(picture1_);
    grid->setContentsMargins(2, 2, 2, 2);
    struct Summary {
        const char* frame;
        const char* caption;
        const char* chart;
        const char* pieOption;
        const char* barOption;
        const char* label;
        const char* labelText;
        const char* list;
        bool security;
    };
    static const Summary kSummaries[] = {
        {"Frame8", "System Events", "sysPie", "Option4", "Option5", "Label6", "System Event Occurance Instances", "ListView2", false},
        {"Frame9", "Application Events", "appPie", "Option2", "Option1", "Label7", "Application Event Occurance Instances", "ListView3", false},
        {"Frame3", "Security Events", "SecPie", "Option3", "Option6", "Label8", "Security Event Occurance Instances", "ListView4", true},
    };
    int column = 0;
    for (const Summary& s : kSummaries) {
        auto* frame = new QGroupBox(QLatin1String(s.caption), picture1_);
        frame->setObjectName(QLatin1String(s.frame));
        auto* v = new QVBoxLayout(frame);
        auto* chart = s.security
                          ? new ChartControl({QStringLiteral("Audit Failures"), QStringLiteral("Audit Success")},
                                             {QStringLiteral("red"), QStringLiteral("green")}, frame)
                          : new ChartControl({QStringLiteral("Errors"), QStringLiteral("Informations"), QStringLiteral("Warnings")},
                                             {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("yellow")}, frame);
        chart->setObjectName(QLatin1String(s.chart));
        chart->setToolTip(s.security ? QStringLiteral("Red=Audit Failures, Green=Audit Success")
                                     : QStringLiteral("Red=Error, Green=Informations, Yellow=Warnings"));
        chart->setMinimumHeight(120);
        v->addWidget(chart, 1);
        auto* options = new QHBoxLayout;
        auto* pie = new QRadioButton(QStringLiteral("Pie chart"), frame);
        pie->setObjectName(QLatin1String(s.pieOption));
        auto* bars = new QRadioButton(QStringLiteral("Bar Graph"), frame);
        bars->setObjectName(QLatin1String(s.barOption));
        bars->setChecked(true);
        chart->setChartType(ChartControl::kBar);
        options->addWidget(pie);
        options->addWidget(bars);
        v->addLayout(options);
        connect(pie, &QRadioButton::clicked, chart, [chart] { chart->setChartType(ChartControl::kPie); });
        connect(bars, &QRadioButton::clicked, chart, [chart] { chart->setChartType(ChartControl::kBar); });
        grid->addWidget(frame, 0, column);

        auto* caption = new QLabel(QLatin1String(s.labelText), picture1_);
        caption->setObjectName(QLatin1String(s.label));
        grid->addWidget(caption, 1, column);
        auto* list = new ReportList({QStringLiteral("Event Code"), QStringLiteral("Instances"), QStringLiteral("Source")}, picture1_);
        list->setObjectName(QLatin1String(s.list));
        list->setToolTip(QStringLiteral("Right click for more options"));
        grid->addWidget(list, 2, column);
        if (column == 0)
            listView2_ = list;
        ++column;
    }
    grid->setRowStretch(2, 1);
    lblEventDetail_ = new QLabel(QStringLiteral("--"), picture1_);
    lblEventDetail_->setObjectName(QStringLiteral("lblEventDetail"));
    grid->addWidget(lblEventDetail_, 3, 0, 1, 3);

    connect(tabBar2_, &QTabBar::currentChanged, this, [this] { TabStrip2Click(); });
}

void MainWindow::buildFilterRow()
{
    auto filterFrame = [&](const char* name) {
        auto* frame = new QFrame(client_);
        frame->setObjectName(QLatin1String(name));
        auto* h = new QHBoxLayout(frame);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        h->addStretch(1);
        place(frame, 11040, 480, 1740, 285);
        return frame;
    };
    auto typeBox = [&](QFrame* frame, const char* name, const char* picture, const char* tooltip) {
        auto* box = new QToolButton(frame);
        box->setObjectName(QLatin1String(name));
        box->setCheckable(true);
        box->setChecked(true);  // every box starts ticked; no setting keeps them
        box->setAutoRaise(true);
        box->setIcon(svgIcon(QStringLiteral(":/icons/filter/") + QLatin1String(picture) + QStringLiteral(".svg")));
        box->setIconSize(QSize(14, 14));
        box->setFixedSize(twipsToPixels(285), twipsToPixels(285));
        box->setToolTip(QLatin1String(tooltip));
        frame->layout()->addWidget(box);
    };
    hideFrames_ = filterFrame("HideFrames");
    sysFilter_ = filterFrame("SysFilter");
    typeBox(sysFilter_, "SysInformations", "information", "View information events");
    typeBox(sysFilter_, "SysWarnings", "warning", "View warning events");
    typeBox(sysFilter_, "SysErrors", "error", "View critial events");
    appFilter_ = filterFrame("AppFilter");
    typeBox(appFilter_, "AppInformations", "information", "View information events");
    typeBox(appFilter_, "AppWarnings", "warning", "View warning events");
    typeBox(appFilter_, "AppErrors", "error", "View critial events");
    secFilter_ = filterFrame("SecFilter");
    typeBox(secFilter_, "SecSucc", "success", "View success audits");
    typeBox(secFilter_, "SecFail", "failure", "View audit failures");
}

void MainWindow::bringToFront(QFrame* filterFrame)
{
    // The frames lie on one spot; only the front one is seen.
    for (QFrame* frame : {hideFrames_, sysFilter_, appFilter_, secFilter_})
        frame->setVisible(frame == filterFrame);
    filterFrame->raise();
}

void MainWindow::buildStatusBar()
{
    st1_ = new QFrame(client_);
    st1_->setObjectName(QStringLiteral("st1"));
    double left = 0;
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(st1_);
        panel->setObjectName(QStringLiteral("st1Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setIndent(2);
        QFont small = panel->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        panel->setFont(small);
        place(panel, left, 0, kPanelWidths[i], 255);
        left += kPanelWidths[i];
        panels_[i] = panel;
    }
    pbar1_ = new QProgressBar(client_);
    pbar1_->setObjectName(QStringLiteral("pbar1"));
    pbar1_->setTextVisible(false);
    pbar1_->setRange(0, 100);
    pbar1_->setValue(0);
    pbar1_->hide();
}

void MainWindow::startUp()
{
    QCoreApplication::processEvents();

    static const std::pair<const char*, const char*> kMenuIcons[] = {
        {"EXIT", "exit"},           {"ELAN", "enumLan"},
        {"PREAUDITED", "loadpreaudited"}, {"ADS", "enumads"},
        {"MANADD", "addhostmanually"}, {"EXPFILE", "exporthostlist"},
        {"HOSTLIST", "loadfrmlist"}, {"FULLAUDIT", "runFullauditAllhost"},
        {"CUSTAUDIT", "runcustomforallhosts"}, {"SETTINGS", "settings"},
        {"HELP", "help"},           {"LOOKUP", "chkupdate"},
        {"VIEWLOG", "vieweventlogs"}, {"DELETELOG", "dellogs"},
        {"FULLAUDIT", "fullaudit"}, {"CUSTAUDIT", "custaudit"},
        {"VIEWGRAPH", "graphicalview"}, {"REMOVEHOST", "removehost"},
        {"LOOKUP", "mslookup"},     {"LOOKUP", "lookupinquarnvel2"},
        {"ADDTOIGNORE", "addtoignore"}, {"ADDTOHIGHLIGHT", "addtohighlightlist"},
        {"ADDTOHIGHLIGHT", "addtohighlightlist3"},
    };
    for (const auto& [key, item] : kMenuIcons)
        SetMenuItemIcon(QLatin1String(key), QLatin1String(item));

    PositionHost();
    PositionMain();

    // The first access loads the Settings window, whose Load reads the store;
    // then the store is read once more, with the same result.
    settingsWindow()->LoadSettings();

    listView1_->setColumnWidth(0, listView1_->width() / 2);
    setEventColumnWidths(pixelsToTwips(systemList_->width()));

    for (const char* name : {"sysPie", "appPie", "SecPie"}) {
        auto* chart = findChild<ChartControl*>(QLatin1String(name));
        for (int c = 1; c <= chart->columnCount(); ++c) {
            chart->setColumn(c);
            chart->setData(QStringLiteral("0"));
        }
    }

    lblselectedTab = tabBar2_->tabData(tabBar2_->currentIndex()).toString();

    // The progress bar lives inside panel 2 of the status bar.
    pbar1_->setParent(st1_);
    place(pbar1_, kPanelWidths[0], 50, kPanelWidths[3] - 30, 255 - 65);
    pbar1_->hide();

    setScheduleTimerEnabled(settingsWindow()->fields().chkEnableschedule);

    LoadAlertPatterns();
    LoadIgnoreList();
}

void MainWindow::SetMenuItemIcon(const QString& key, const QString& itemName)
{
    QAction* item = menuItem(itemName);
    const int index = ImageIndexByKey(key);
    if (item && index >= 0 && index < static_cast<int>(ilsIcons_.size()))
        item->setIcon(ilsIcons_[static_cast<size_t>(index)].second);
}

int MainWindow::ImageIndexByKey(const QString& key) const
{
    for (size_t i = 0; i < ilsIcons_.size(); ++i) {
        if (ilsIcons_[i].first == key)
            return static_cast<int>(i + 1) - 1;
    }
    return -1;
}

QAction* MainWindow::menuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

namespace {

// Moves every page onto the place of the first, hides it, and selects the first tab.
void stackPages(const std::vector<QFrame*>& pages, QTabBar* tabs)
{
    for (size_t i = 1; i < pages.size(); ++i) {
        pages[i]->setGeometry(pages[0]->geometry());
        pages[i]->hide();
    }
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(0);
}

}  // namespace

void MainWindow::PositionHost()
{
    stackPages(posFrames_, tabBar1_);
    hostPage_ = 1;
    TabStrip1Click();
}

void MainWindow::PositionMain()
{
    stackPages(mainFrames_, tabBar2_);
    mainPage_ = 1;
    TabStrip2Click();  // selecting a tab runs its click, which shows the log's filter frame
    for (int tab = 1; tab <= 3; ++tab)
        setTabPicture(tab, 1);
}

void MainWindow::setTabPicture(int tab, int picture)
{
    if (tab < 1 || tab > 4 || picture < 1 || picture > imageList2_.size())
        return;
    tabPictures_[tab - 1] = picture;
    tabBar2_->setTabIcon(tab - 1, imageList2_.at(picture - 1));
}

int MainWindow::tabPicture(int tab) const
{
    return tab >= 1 && tab <= 4 ? tabPictures_[tab - 1] : 0;
}

void MainWindow::selectHostTab(int tab)
{
    tabBar1_->setCurrentIndex(tab - 1);
}

void MainWindow::selectMainTab(int tab)
{
    tabBar2_->setCurrentIndex(tab - 1);
}

void MainWindow::TabStrip1Click()
{
    posFrames_[static_cast<size_t>(hostPage_ - 1)]->hide();
    hostPage_ = tabBar1_->currentIndex() + 1;
    posFrames_[static_cast<size_t>(hostPage_ - 1)]->show();
}

void MainWindow::TabStrip2Click()
{
    mainFrames_[static_cast<size_t>(mainPage_ - 1)]->hide();
    mainPage_ = tabBar2_->currentIndex() + 1;
    mainFrames_[static_cast<size_t>(mainPage_ - 1)]->show();
    lblselectedTab = tabBar2_->tabData(tabBar2_->currentIndex()).toString();
    if (lblselectedTab.compare(kSystemTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(sysFilter_);
    if (lblselectedTab.compare(kApplicationTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(appFilter_);
    if (lblselectedTab.compare(kSecurityTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(secFilter_);
    if (lblselectedTab.compare(kSummaryTabKey, Qt::CaseInsensitive) == 0)
        bringToFront(hideFrames_);
}

QWidget* MainWindow::frontFilterFrame() const
{
    // Among siblings, the last child is drawn on top.
    const QObjectList& children = client_->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QObject* child = *it;
        if (child == hideFrames_ || child == sysFilter_ || child == appFilter_ || child == secFilter_)
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

void MainWindow::setEventColumnWidths(double listWidthTwips)
{
    const int width = twipsToPixels(eventColumnWidth(listWidthTwips));
    for (QTableView* list : {systemList_, applicationList_, securityList_}) {
        for (int c = 0; c < EventListModel::kColumns - 1; ++c)
            list->setColumnWidth(c, width);
    }
}

void MainWindow::layOut()
{
    if (!st1_)
        return;
    const int clientW = client_->width();
    const int clientH = client_->height();
    // Aligned bars follow the edges of the client area.
    toolbar_->setGeometry(0, 0, clientW, twipsToPixels(360));
    st1_->setGeometry(0, clientH - twipsToPixels(255), clientW, twipsToPixels(255));
    layOutStatusPanels();

    MainLayoutInput in;
    in.outerWidth = pixelsToTwips(clientW) + kFrameWidth;
    in.outerHeight = pixelsToTwips(clientH) + kFrameHeight;
    in.toolbarHeight = pixelsToTwips(toolbar_->height());
    in.statusHeight = pixelsToTwips(st1_->height());
    in.tabStrip1Width = pixelsToTwips(tabStrip1_->width());
    in.txtSelectedHostWidth = pixelsToTwips(txtSelectedHost_->width());
    in.listView2Top = pixelsToTwips(listView2_->y());
    in.listView2Height = pixelsToTwips(listView2_->height());
    in.majorVersion6 = context_.kernelMajor == 6;
    const MainLayout l = computeMainLayout(in);

    if (l.applyVersion6Tops) {
        for (QWidget* w : {tabStrip1_, tabStrip2_, static_cast<QWidget*>(hideFrames_), static_cast<QWidget*>(secFilter_),
                           static_cast<QWidget*>(sysFilter_), static_cast<QWidget*>(appFilter_)})
            setTopTwips(w, 500);
        setTopTwips(posFrames_[0], 980);
        for (QFrame* f : mainFrames_)
            setTopTwips(f, 980);
    }
    setHeightTwips(tabStrip1_, l.tabStrip1Height);
    setHeightTwips(posFrames_[0], l.posFrame0Height);
    setHeightTwips(listView1_, l.listView1Height);
    setHeightTwips(tabStrip2_, l.tabStrip2Height);
    if (l.tabStrip2Width >= 0)
        tabStrip2_->resize(twipsToPixels(l.tabStrip2Width), tabStrip2_->height());
    for (QFrame* f : mainFrames_)
        setSizeTwips(f, l.mainFrameWidth, l.mainFrameHeight);
    for (QTableView* list : {systemList_, applicationList_, securityList_})
        setSizeTwips(list, l.eventListWidth, l.eventListHeight);
    setSizeTwips(picture1_, l.picture1Width, l.picture1Height);
    // lblEventDetail sits under the summary lists by the page's own layout.
    txtSelectedHost_->move(twipsToPixels(l.txtSelectedHostLeft), txtSelectedHost_->y());
    setEventColumnWidths(l.eventListWidth);
    laidOut_ = true;

    if (l.newOuterWidth != in.outerWidth || l.newOuterHeight != in.outerHeight) {
        const int extraW = width() - clientW;
        const int extraH = height() - clientH;
        resize(twipsToPixels(l.newOuterWidth - kFrameWidth) + extraW,
               twipsToPixels(l.newOuterHeight - kFrameHeight) + extraH);
    }
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QMainWindow::event(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

void MainWindow::Activate()
{
    busyMessage_ = QStringLiteral("Patience Is Gold.. Please Wait For A Moment...");
    busyTimeoutMs_ = 1000;
    setWindowTitle(programTitle());
    aboutWindow()->setProductInformation(QStringLiteral("Product Information:\r\nApplication Name:\tCorvatrix\r\nVersion:\t")
                                         + programVersion() + QStringLiteral("\r\n\r\n"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every window still loaded goes with the main window, hidden ones included.
    if (settingsWindow_)
        settingsWindow_->close();
    if (aboutWindow_)
        aboutWindow_->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->parentWidget() == this)
            w->close();
    }
    event->accept();
}

SettingsWindow* MainWindow::settingsWindow()
{
    if (!settingsWindow_)
        settingsWindow_ = new SettingsWindow(store_, context_.programFolder, *context_.prompts, *this);
    return settingsWindow_;
}

AboutWindow* MainWindow::aboutWindow()
{
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow(*context_.shell);
    return aboutWindow_;
}

// ---- status bar and progress ----

void MainWindow::setPanelText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    panels_[panel - 1]->setText(text);
    layOutStatusPanels();
}

void MainWindow::layOutStatusPanels()
{
    // Panels keep their design widths and grow to show their whole text;
    // panel 1 gives up the room, down to a third of its width.
    int widths[5];
    int others = 0;
    for (int i = 0; i < 5; ++i) {
        const int design = twipsToPixels(kPanelWidths[i]);
        const int needed = panels_[i]->fontMetrics().horizontalAdvance(panels_[i]->text()) + 8;
        widths[i] = i == 1 ? design : std::max(design, needed);
        if (i > 0)
            others += widths[i];
    }
    const int available = st1_->width() - others;
    widths[0] = std::max({twipsToPixels(kPanelWidths[0]) / 3, std::min(widths[0], available)});
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        panels_[i]->setGeometry(left, 0, widths[i], st1_->height());
        left += widths[i];
    }
    if (pbar1_->parentWidget() == st1_)
        pbar1_->move(panels_[1]->x(), pbar1_->y());
}

QString MainWindow::panelText(int panel) const
{
    return panel >= 1 && panel <= 5 ? panels_[panel - 1]->text() : QString();
}

void MainWindow::setProgressMaximum(int maximum)
{
    pbar1_->setMaximum(maximum);
}

void MainWindow::setProgressValue(int value)
{
    pbar1_->setValue(value);
}

int MainWindow::progressValue() const
{
    return pbar1_->value();
}

int MainWindow::progressMaximum() const
{
    return pbar1_->maximum();
}

void MainWindow::setProgressVisible(bool visible)
{
    pbar1_->setVisible(visible);
}

// ---- view options ----

ViewOptions MainWindow::viewOptions() const
{
    return {shogrid_->isChecked(), highlightpatt_->isChecked(), hideignore_->isChecked()};
}

void MainWindow::applyViewOptions(const ViewOptions& options)
{
    shogrid_->setChecked(options.showgrid);
    for (QTableView* list : {systemList_, applicationList_, securityList_, static_cast<QTableView*>(listView1_)})
        list->setShowGrid(options.showgrid);
    highlightpatt_->setChecked(options.highpat);
    hideignore_->setChecked(options.hideignore);
}

void MainWindow::setScheduleTimerEnabled(bool enabled)
{
    if (enabled)
        tmrAutoAudit_->start();
    else
        tmrAutoAudit_->stop();
}

void MainWindow::showGridLinesToggled()
{
    const bool on = shogrid_->isChecked();
    for (QTableView* list : {systemList_, applicationList_, securityList_, static_cast<QTableView*>(listView1_)})
        list->setShowGrid(on);
    store_.write(QStringLiteral("showgrid"), flagText(on));
}

void MainWindow::highlightPatternsToggled()
{
    store_.write(QStringLiteral("highpat"), flagText(highlightpatt_->isChecked()));
}

void MainWindow::hideIgnoredToggled()
{
    store_.write(QStringLiteral("hideignore"), flagText(hideignore_->isChecked()));
}

// ---- commands ----

void MainWindow::toolbarButtonClick(int index)
{
    // The mirrored menu items run the same operation.
    static const std::pair<int, const char*> kMirrors[] = {
        {1, "enumLan"},  {2, "loadfrmlist"}, {3, "loadpreaudited"},       {4, "addhostmanually"},
        {5, "exporthostlist"}, {7, "runFullauditAllhost"}, {8, "runcustomforallhosts"}, {10, "highlightpatt"},
        {11, "shogrid"}, {12, "hideignore"},  {13, "settings"},           {16, "help"},
    };
    for (const auto& [number, item] : kMirrors) {
        if (index == number) {
            if (QAction* action = menuItem(QLatin1String(item)))
                action->trigger();
        }
    }
}

void MainWindow::helpClick()
{
    context_.shell->open(QUrl::fromLocalFile(joinPath(context_.programFolder, QStringLiteral("Corvatrix.chm"))),
                         ShellOpener::Show::Normal);
}

void MainWindow::settingsClick()
{
    SettingsWindow* w = settingsWindow();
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

void MainWindow::chkupdateClick()
{
    // The hourglass lasts until the answer has been read and the panel emptied.
    const WaitCursor wait;
    setPanelText(1, QStringLiteral("Checking For Update..."));
    // The fetch blocks the event loop: paint the text now so that it is seen meanwhile.
    st1_->repaint();
    const UpdateCheck check = CheckForNewVersion(*context_.http, context_.makerServer, programVersion());
    runningVersion_ = check.runningVersion;
    latestVersion_ = check.latestVersion;
    const bool failed = check.outcome == UpdateCheck::Outcome::FetchFailed
                        || check.outcome == UpdateCheck::Outcome::Malformed;
    context_.prompts->message(updateCheckMessage(check), failed ? Prompts::Icon::Warning : Prompts::Icon::Information);
    setPanelText(1, QString());
}

// ---- alert and ignore lists ----

QString MainWindow::alertPatternsPath() const
{
    return joinPath(context_.programFolder, kAlertPatternsFile);
}

QString MainWindow::ignoreListPath() const
{
    return joinPath(context_.programFolder, kIgnoreListFile);
}

void MainWindow::loadPatternList(const QString& path, ReportList* list, const QString&)
{
    const PatternLoad load = loadPatternFile(path);
    if (load.status == PatternFileStatus::Failed) {
        context_.prompts->message(QStringLiteral("Could not read \"%1\": %2. The list is left as it was.").arg(path, load.error),
                                  Prompts::Icon::Warning);
        return;
    }
    if (load.status == PatternFileStatus::Created)
        return;  // a new empty file; the list keeps its items
    list->clearItems();
    for (const QString& entry : load.entries)
        list->addItem(entry);
}

void MainWindow::LoadAlertPatterns()
{
    loadPatternList(alertPatternsPath(), alertList_, QString());
}

void MainWindow::LoadIgnoreList()
{
    loadPatternList(ignoreListPath(), ignoreList_, QString());
}

namespace {
QString writeFailure(const QString& path, const QString& error)
{
    return QStringLiteral("Could not write \"%1\": %2. The list is left as it was.").arg(path, error);
}
}  // namespace

void MainWindow::alertAddClick()
{
    QString error;
    const PatternFileStatus status = appendPatternEntry(alertPatternsPath(), txtAlert_->text(), &error);
    if (status == PatternFileStatus::Failed) {
        context_.prompts->message(writeFailure(alertPatternsPath(), error), Prompts::Icon::Warning);
        return;
    }
    if (status == PatternFileStatus::Created)
        setPanelText(1, QStringLiteral("Alert Pattern file modified.."));
    txtAlert_->clear();
    LoadAlertPatterns();
}

void MainWindow::ignoreAddClick()
{
    if (txtIgnore_->text().isEmpty())
        return;
    QString error;
    const PatternFileStatus status = appendPatternEntry(ignoreListPath(), txtIgnore_->text(), &error);
    if (status == PatternFileStatus::Failed) {
        context_.prompts->message(writeFailure(ignoreListPath(), error), Prompts::Icon::Warning);
        return;
    }
    if (status == PatternFileStatus::Created)
        setPanelText(1, QStringLiteral("Ignore list modified.."));
    txtIgnore_->clear();
    LoadIgnoreList();
}

bool MainWindow::rewritePatterns(const QString& path, ReportList* list, const QString& removed, const QString& missingText)
{
    QStringList items;
    for (int row = 0; row < list->rowCount(); ++row)
        items.append(list->itemText(row));
    QString error;
    const PatternFileStatus status = rewritePatternFileWithout(path, items, removed, &error);
    if (status == PatternFileStatus::Failed) {
        context_.prompts->message(writeFailure(path, error), Prompts::Icon::Warning);
        return false;
    }
    if (status == PatternFileStatus::Created)
        setPanelText(1, missingText);
    return true;
}

void MainWindow::alertDelClick()
{
    if (!rewritePatterns(alertPatternsPath(), alertList_, txtAlert_->text(), QStringLiteral("Alert Pattern file modified..")))
        return;
    txtAlert_->clear();
    LoadAlertPatterns();
}

void MainWindow::ignoreDelClick()
{
    if (!rewritePatterns(ignoreListPath(), ignoreList_, txtIgnore_->text(), QStringLiteral("Ignore list modified..")))
        return;
    txtIgnore_->clear();
    LoadIgnoreList();
}

}  // namespace corvatrix
