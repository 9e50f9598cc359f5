/*
 * Checks the main window's built state and how it reacts to resizing, menus, toolbar clicks and
 * stored settings. Each test calls start() from MainWindowFixture, which builds the window against
 * the fixture's data and program folders, settings store, shell opener and prompt recorder.
 * Widgets are then found by object name. Geometry is written in twips and converted with
 * twipsToPixels, so the expected values follow the design numbers and not pixel constants. Values
 * written to store() before start() are the ones the window reads as it starts.
 */
#include "about_window.h"
#include "chart_control.h"
#include "main_layout.h"
#include "report_list.h"
#include "support/main_window_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace corvatrix;
using corvatrix::test::MainWindowFixture;

namespace {

// isVisible is false for a widget whose ancestor is hidden, so visible() tells which page frame is
// currently in front.
class MainWindowTest : public MainWindowFixture {
protected:
    bool visible(const char* name) const { return child<QWidget>(name)->isVisible(); }
    QTableView* list(const char* name) const { return child<QTableView>(name); }
};

}  // namespace

TEST_F(MainWindowTest, StartsInTheDesignState)
{
    start();
    // Activation is what loads the About window; the aboutWindowLoaded assertion below depends on
    // it.
    window->Activate();
    EXPECT_EQ(window->windowTitle(), "Corvatrix 1.3.0");
    ASSERT_TRUE(window->aboutWindowLoaded());
    // The product text uses \r\n separators and a tab after each label, and it ends with an empty
    // line.
    EXPECT_EQ(window->aboutWindow()->productInformation(),
              "Product Information:\r\nApplication Name:\tCorvatrix\r\nVersion:\t1.3.0\r\n\r\n");
    EXPECT_EQ(window->busyMessage(), "Patience Is Gold.. Please Wait For A Moment...");
    EXPECT_EQ(window->busyMessageTimeout(), 1000);

    // The tab key keeps the spaces of the tab caption, so the comparison must match them exactly.
    EXPECT_EQ(window->selectedTabKey(), " System Log  ");
    // Page indexes count from 1 and frame names count from 0: page 1 shows PosFrame1(0) and
    // MainFrame(0).
    EXPECT_EQ(window->hostPageIndex(), 1);
    EXPECT_EQ(window->mainPageIndex(), 1);
    EXPECT_TRUE(visible("PosFrame1(0)"));
    EXPECT_FALSE(visible("PosFrame1(1)"));
    EXPECT_FALSE(visible("PosFrame1(2)"));
    EXPECT_TRUE(visible("MainFrame(0)"));
    for (const char* hidden : {"MainFrame(1)", "MainFrame(2)", "MainFrame(3)"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    // Tabs 1 to 4 all start with picture 1.
    for (int tab = 1; tab <= 4; ++tab)
        EXPECT_EQ(window->tabPicture(tab), 1);
    EXPECT_EQ(window->frontFilterFrame()->objectName(), "SysFilter");

    auto* tabs = child<QTabBar>("TabStrip2Tabs");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), " System Log  ");
    EXPECT_EQ(tabs->tabText(1), " Application Log");
    EXPECT_EQ(tabs->tabText(2), " Security Log  ");
    EXPECT_EQ(tabs->tabText(3), "Analysis Summary");

    // All three charts start as bar charts with "0" in every column. Columns are counted from 1 up
    // to columnCount inclusive.
    for (const char* name : {"sysPie", "appPie", "SecPie"}) {
        auto* chart = child<ChartControl>(name);
        for (int c = 1; c <= chart->columnCount(); ++c)
            EXPECT_EQ(chart->dataAt(c), "0") << name << c;
        EXPECT_EQ(chart->chartType(), ChartControl::kBar);
    }
    EXPECT_EQ(child<ChartControl>("SecPie")->columnCount(), 2);

    // The progress bar is a child of the status bar st1 and is hidden at start. It sits at 4440
    // twips with a width of 1440 minus 30, that is 1410 twips.
    auto* bar = child<QProgressBar>("pbar1");
    EXPECT_EQ(bar->parentWidget(), child<QWidget>("st1"));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->x(), twipsToPixels(4440));
    EXPECT_EQ(bar->width(), twipsToPixels(1440 - 30));

    // All eight event-type buttons start checked.
    for (const char* box : {"SysInformations", "SysWarnings", "SysErrors", "AppInformations", "AppWarnings",
                            "AppErrors", "SecSucc", "SecFail"})
        EXPECT_TRUE(child<QToolButton>(box)->isChecked()) << box;
    EXPECT_EQ(child<QToolButton>("SysErrors")->toolTip(), "View critial events");

    // The three log lists share an eight-column layout with "Message" last at index 7, and they
    // start with no rows.
    for (const char* name : {"SystemList", "ApplicationList", "SecurityList"}) {
        QAbstractItemModel* model = list(name)->model();
        ASSERT_EQ(model->columnCount(), 8);
        EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), "Message");
        EXPECT_EQ(model->rowCount(), 0);
    }
    EXPECT_EQ(child<ReportList>("ListView1")->horizontalHeaderItem(0)->text(), "HostName");
    // Both pattern files are created empty on a first run, without a status text.
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray());
    EXPECT_EQ(dataFile("ignorelist.txt"), QByteArray());
    for (int p = 1; p <= 5; ++p)
        EXPECT_EQ(window->panelText(p), "");

    // A long total is shown whole: its panel grows, panel 1 gives up the room.
    const QString total = QStringLiteral("Total: 123456 events    Ignored:12345    Highlighted:12345");
    // Panel 3 must be at least as wide as the text's pixel advance, and its right edge must stay
    // inside the status bar.
    window->setPanelText(3, total);
    auto* panel3 = child<QLabel>("st1Panel3");
    EXPECT_GE(panel3->width(), panel3->fontMetrics().horizontalAdvance(total));
    EXPECT_LE(panel3->geometry().right(), child<QWidget>("st1")->width());
    // With no schedule stored, the auto-audit timer is not running.
    EXPECT_FALSE(window->autoAuditTimer()->isActive());
}

TEST_F(MainWindowTest, MenusToolbarAndIcons)
{
    start();
    // Top-level menus in menu-bar order.
    const QStringList menus{"File", "Hosts", "Run", "Preferences", "Help"};
    QStringList shown;
    for (QAction* a : window->menuBar()->actions())
        shown.append(a->text());
    EXPECT_EQ(shown, menus);

    // The 23 items with icons, and some without.
    for (const char* item : {"exit", "enumLan", "loadpreaudited", "enumads", "addhostmanually", "exporthostlist",
                             "loadfrmlist", "runFullauditAllhost", "runcustomforallhosts", "settings", "help",
                             "chkupdate", "vieweventlogs", "dellogs", "fullaudit", "custaudit", "graphicalview",
                             "removehost", "mslookup", "lookupinquarnvel2", "addtoignore", "addtohighlightlist",
                             "addtohighlightlist3"}) {
        QAction* a = menuItem(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        EXPECT_FALSE(a->icon().isNull()) << item;
    }
    // These items have no icon, and lookingoogle is also disabled.
    for (const char* item : {"highlightpatt", "hideignore", "shogrid", "About", "lookingoogle"})
        EXPECT_TRUE(menuItem(QLatin1String(item))->icon().isNull()) << item;
    EXPECT_FALSE(menuItem(QStringLiteral("lookingoogle"))->isEnabled());
    // The icon list is looked up by upper-case key: SETTINGS sits at 0 and EXIT at 21.
    EXPECT_EQ(window->ImageIndexByKey(QStringLiteral("SETTINGS")), 0);
    EXPECT_EQ(window->ImageIndexByKey(QStringLiteral("EXIT")), 21);
    EXPECT_EQ(menuItem(QStringLiteral("runFullauditAllhost"))->text(), "Run Full Audit For All Hosts");

    auto* toolbar = child<QToolBar>("Toolbar1");
    const QList<QAction*> buttons = toolbar->actions();
    // The toolbar has 16 entries, and entries 6, 9 and 14 (counting from 1) are separators, hence
    // i + 1 in the check. buttons[14] is entry 15.
    ASSERT_EQ(buttons.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const bool separator = i + 1 == 6 || i + 1 == 9 || i + 1 == 14;
        EXPECT_EQ(buttons[i]->isSeparator(), separator) << i + 1;
    }
    EXPECT_EQ(buttons[14]->toolTip(), "Export to Html and Print current page");
    EXPECT_EQ(buttons[0]->toolTip(), "Enumerate network");
}

TEST_F(MainWindowTest, LayoutAtTheDesignSizeAndTheMinimum)
{
    start();
    QWidget* client = window->centralWidget();
    // If the window were already at the target size, the second resize would do nothing; growing
    // it first makes that resize a real change.
    window->resize(window->size() + QSize(300, 200));
    // The outer height is the client's design height plus the menu, toolbar and status bar
    // overhead, taken as window height minus client height.
    window->resize(twipsToPixels(kDesignClientWidth), window->height() - client->height() + twipsToPixels(kDesignClientHeight));
    QCoreApplication::processEvents();
    ASSERT_EQ(client->width(), twipsToPixels(kDesignClientWidth));
    ASSERT_EQ(client->height(), twipsToPixels(kDesignClientHeight));
    EXPECT_EQ(child<QWidget>("TabStrip1")->height(), twipsToPixels(8325));
    EXPECT_EQ(child<QWidget>("PosFrame1(0)")->height(), twipsToPixels(7770));
    EXPECT_EQ(child<QWidget>("ListView1")->height(), twipsToPixels(7769));
    EXPECT_EQ(child<QWidget>("TabStrip2")->width(), twipsToPixels(9925));
    EXPECT_EQ(child<QWidget>("MainFrame(3)")->width(), twipsToPixels(9825));
    EXPECT_EQ(list("SecurityList")->width(), twipsToPixels(9825));
    // Each log column gets a seventh of the 9825-twip list width less 100 twips: 9825 / 7 =
    // 1403.57, minus 100 gives about 1303.57 twips before conversion.
    EXPECT_EQ(list("SystemList")->columnWidth(0), twipsToPixels(9825.0 / 7 - 100));
    EXPECT_EQ(child<QWidget>("TabStrip1")->y(), twipsToPixels(480));

    // Smaller than the minimum comes back to it.
    window->resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(client->width(), twipsToPixels(kDesignClientWidth));
    EXPECT_GE(client->height(), twipsToPixels(kDesignClientHeight));

    // Larger: the right pages and lists follow, the left pages keep their place.
    window->resize(window->width() + 150, window->height() + 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(list("SystemList")->width(), child<QWidget>("MainFrame(0)")->width());
    EXPECT_NEAR(child<QWidget>("TabStrip2")->width(), twipsToPixels(9925) + 150, 1);
}

// The host field keeps its width and stays inside the window, whatever its size.
TEST_F(MainWindowTest, HostFieldStaysInsideTheWindow)
{
    start();
    QWidget* client = window->centralWidget();
    auto* field = child<QLineEdit>("txtSelectedHost");
    // Three outer sizes, including one wider than the others, all give the same result.
    for (const QSize outer : {QSize(1600, 1000), QSize(1280, 800), QSize(2400, 1200)}) {
        window->resize(outer);
        QCoreApplication::processEvents();
        // The field's rectangle is mapped into client coordinates so its right edge can be
        // compared with the client width.
        const QRect inClient(field->mapTo(client, QPoint(0, 0)), field->size());
        EXPECT_EQ(field->width(), twipsToPixels(4095));
        // Together with the next check, this pins the right edge within two pixels of a 200-twip
        // margin. The field is anchored to the window's right edge, not merely kept inside it.
        EXPECT_LE(inClient.right(), client->width() - twipsToPixels(200)) << outer.width();
        EXPECT_GT(inClient.right(), client->width() - twipsToPixels(200) - 2) << "its right edge follows the window's";
    }
}

// Panel 1's tooltip carries the same text as the panel, and an empty text leaves an empty tooltip.
TEST_F(MainWindowTest, PanelShowsItsWholeTextAsTooltip)
{
    start();
    const QString reason = QStringLiteral(
        "The certificate of srv1.corp.example is not trusted by this computer: it was not issued by a "
        "certification authority Corvatrix trusts - Audit error");
    window->setPanelText(1, reason);
    EXPECT_EQ(child<QLabel>("st1Panel1")->toolTip(), reason);
    window->setPanelText(1, QString());
    EXPECT_EQ(child<QLabel>("st1Panel1")->toolTip(), QString());
}

// Files the program writes go to the user's data folder; the program folder
// (read-only once installed) is only read.
TEST_F(MainWindowTest, WritesIntoTheDataFolderNotTheProgramFolder)
{
    start();
    // Hidden entries are counted too, so start-up must create nothing at all in the program
    // folder.
    EXPECT_TRUE(QDir(programFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The log and archive paths default to the data folder with a trailing slash.
    EXPECT_EQ(window->liveSettings().txtLogPath, dataFolder() + u'/');
    EXPECT_EQ(window->liveSettings().txtArchivePath, dataFolder() + u'/');
    EXPECT_EQ(window->alertPatternsPath(), dataFolder() + QStringLiteral("/alertpatterns.txt"));
    EXPECT_EQ(window->ignoreListPath(), dataFolder() + QStringLiteral("/ignorelist.txt"));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MainWindowTest, DialogsHaveNoMinimiseOrMaximise)
{
    start();
    // Qt honours the separate button hints only when CustomizeWindowHint is set, which is why that
    // flag is checked first, for both the Settings and About windows.
    for (QWidget* dialog : std::initializer_list<QWidget*>{window->settingsWindow(), window->aboutWindow()}) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << dialog->objectName().toStdString();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    }
}

TEST_F(MainWindowTest, VersionSixMovesTheTabStripsDown)
{
    // kernelMajor is set before start() because start builds the layout with it. With 6, the tab
    // strip and filter sit at 500 twips, not the 480 seen in the design-size test, and
    // MainFrame(0) sits at 980.
    kernelMajor = 6;
    start();
    window->resize(window->size() + QSize(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QWidget>("TabStrip1")->y(), twipsToPixels(500));
    EXPECT_EQ(child<QWidget>("SysFilter")->y(), twipsToPixels(500));
    EXPECT_EQ(child<QWidget>("MainFrame(0)")->y(), twipsToPixels(980));
}

TEST_F(MainWindowTest, PageSwitchingBringsTheFilterFrameForward)
{
    start();
    // Main tab 4 is the summary page, shown by MainFrame(3). There HideFrames takes the front of
    // the filter area in place of a type filter.
    window->selectMainTab(4);
    EXPECT_EQ(window->selectedTabKey(), "Analysis Summary");
    EXPECT_EQ(window->frontFilterFrame()->objectName(), "HideFrames");
    EXPECT_FALSE(visible("SysFilter")) << "no type boxes on the summary page";
    EXPECT_TRUE(visible("MainFrame(3)"));
    EXPECT_FALSE(visible("MainFrame(0)"));
    EXPECT_EQ(window->mainPageIndex(), 4);

    // The order 2, 3, 1 ends on the System Log tab, so the final key check sees the starting tab
    // again. Each tab n shows MainFrame(n - 1).
    const std::pair<int, const char*> logs[] = {{2, "AppFilter"}, {3, "SecFilter"}, {1, "SysFilter"}};
    for (const auto& [tab, frame] : logs) {
        window->selectMainTab(tab);
        EXPECT_EQ(window->frontFilterFrame()->objectName(), QLatin1String(frame));
        EXPECT_TRUE(visible(QStringLiteral("MainFrame(%1)").arg(tab - 1).toLatin1().constData()));
    }
    EXPECT_EQ(window->selectedTabKey(), " System Log  ");

    // Host tab 3 shows PosFrame1(2) at the same top-left as PosFrame1(0), so the host pages
    // overlay one another.
    window->selectHostTab(3);
    EXPECT_EQ(window->hostPageIndex(), 3);
    EXPECT_TRUE(visible("PosFrame1(2)"));
    EXPECT_FALSE(visible("PosFrame1(0)"));
    EXPECT_EQ(child<QWidget>("PosFrame1(2)")->geometry().topLeft(), child<QWidget>("PosFrame1(0)")->geometry().topLeft());
}

TEST_F(MainWindowTest, GridLinesToggleFromMenuAndToolbar)
{
    start();
    auto* hosts = child<ReportList>("ListView1");
    // A host row is added so the test can show that switching the grid does not clear the host
    // list.
    hosts->addItem(QStringLiteral("HOST1"));
    QAction* grid = menuItem(QStringLiteral("shogrid"));
    const QList<QTableView*> lists{list("SystemList"), list("ApplicationList"), list("SecurityList"), hosts};

    // Triggering the item checks it, turns the grid on in all four lists and stores "true" under
    // showgrid.
    grid->trigger();
    EXPECT_TRUE(grid->isChecked());
    for (QTableView* l : lists)
        EXPECT_TRUE(l->showGrid()) << l->objectName().toStdString();
    EXPECT_EQ(store().read(QStringLiteral("showgrid")), "true");

    window->toolbarButtonClick(11);  // the toolbar flips the same item
    EXPECT_FALSE(grid->isChecked());
    for (QTableView* l : lists)
        EXPECT_FALSE(l->showGrid());
    EXPECT_EQ(store().read(QStringLiteral("showgrid")), "false");
    EXPECT_EQ(hosts->rowCount(), 1);

    // Button 10 switches highlight patterns on and stores it. hideignore ends unchecked after
    // button 12 and then the menu trigger, so button 12 had switched it on.
    window->toolbarButtonClick(10);
    EXPECT_TRUE(menuItem(QStringLiteral("highlightpatt"))->isChecked());
    EXPECT_EQ(store().read(QStringLiteral("highpat")), "true");
    window->toolbarButtonClick(12);
    menuItem(QStringLiteral("hideignore"))->trigger();
    EXPECT_FALSE(menuItem(QStringLiteral("hideignore"))->isChecked());
    EXPECT_EQ(store().read(QStringLiteral("hideignore")), "false");
}

TEST_F(MainWindowTest, StoredViewOptionsAndScheduleApplyAtStartUp)
{
    SettingsStore s = store();
    s.write(QStringLiteral("showgrid"), QStringLiteral("true"));
    s.write(QStringLiteral("highpat"), QStringLiteral("true"));
    // hideignore is stored as "True" with a capital letter, and the item still starts unchecked,
    // while the lower-case "true" values do switch their items on.
    s.write(QStringLiteral("hideignore"), QStringLiteral("True"));
    s.write(QStringLiteral("enscheaudit"), QStringLiteral("true"));
    start();
    EXPECT_TRUE(menuItem(QStringLiteral("shogrid"))->isChecked());
    EXPECT_TRUE(list("SystemList")->showGrid());
    EXPECT_TRUE(menuItem(QStringLiteral("highlightpatt"))->isChecked());
    EXPECT_FALSE(menuItem(QStringLiteral("hideignore"))->isChecked());
    // The stored schedule flag starts the auto-audit timer with a 3000 ms interval.
    EXPECT_TRUE(window->autoAuditTimer()->isActive());
    EXPECT_EQ(window->autoAuditTimer()->interval(), 3000);
}

TEST_F(MainWindowTest, SeparatorsStartNothingAndHelpOpensTheHelpFile)
{
    start();
    // 6, 9 and 14 are separators, and 0 and 17 lie outside 1 to 16. None of them opens anything,
    // shows a message, creates the settings file or toggles the grid.
    for (int index : {6, 9, 14, 0, 17})
        window->toolbarButtonClick(index);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_FALSE(menuItem(QStringLiteral("shogrid"))->isChecked());

    // Toolbar button 16 and the Help menu each open the .chm file in the program folder with a
    // normal show, two opens in all.
    window->toolbarButtonClick(16);
    menuItem(QStringLiteral("help"))->trigger();
    ASSERT_EQ(shell.opened.size(), 2u);
    for (const auto& [url, show] : shell.opened) {
        EXPECT_EQ(url, QUrl::fromLocalFile(programFolder() + QStringLiteral("/Corvatrix.chm")));
        EXPECT_EQ(show, ShellOpener::Show::Normal);
    }
}

TEST_F(MainWindowTest, ExitClosesEveryWindowHiddenOnesToo)
{
    start();
    // Activate loads the About window, and the Settings window already exists but is hidden. Exit
    // must delete all three, which the null QPointers show after deferred deletes run.
    window->Activate();
    QPointer<SettingsWindow> settings = window->settingsWindow();
    QPointer<AboutWindow> about = window->aboutWindow();
    ASSERT_TRUE(settings && about);
    EXPECT_FALSE(settings->isVisible());
    menuItem(QStringLiteral("exit"))->trigger();
    flushDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(settings.isNull());
    EXPECT_TRUE(about.isNull());
}
