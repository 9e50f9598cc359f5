// The search, the overall analysis and the graph window on the real main
// window over a small store.

#include "analysis_controller.h"
#include "analysis_summary_page.h"
#include "chart_control.h"
#include "graph_window.h"
#include "gui/viewer_fixture.h"
#include "qt_services.h"
#include "support/held_file.h"
#include "support/test_desktop.h"
#include "support/window_system.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <thread>

using namespace corvatrix;
using corvatrix::test::record;
using corvatrix::test::ViewerFixture;

namespace {

class AnalysisWindowsTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        logStore.write(QStringLiteral("PC1"), "system",
                       {record("information", "7036", "SCM", "The service entered the running state"),
                        record("warning", "1000", "Disk"), record("error", "41", "Kernel"),
                        record("information", "7036", "SCM", "another")});
        logStore.write(QStringLiteral("PC2"), "system", {record("Fehler", "41", "Kernel", "running late")});
        logStore.write(QStringLiteral("PC1"), "application",
                       {record("error", "1000", "App", "running"), record("audit failure", "1003", "App")});
        logStore.write(QStringLiteral("PC1"), "security",
                       {record("audit failure", "529", "Security", "running"), record("audit success", "528")});
    }
    void tick(const char* box) const { child<QCheckBox>(box)->setChecked(true); }
    void click(const char* button) const
    {
        child<QPushButton>(button)->click();
        settle();
    }
    QStringList listColumn(const char* name, int column) const
    {
        auto* list = child<ReportList>(name);
        QStringList out;
        for (int row = 0; row < list->rowCount(); ++row)
            out.append(list->itemText(row, column));
        return out;
    }
    GraphWindow* graph() const { return window->findChild<GraphWindow*>(QStringLiteral("Form5")); }
};

}  // namespace

TEST_F(AnalysisWindowsTest, SearchFillsTheListsAndTheHistory)
{
    writeDataFile("alertpatterns.txt", "529\r\n");
    startViewer();
    trigger("highlightpatt");
    tick("Check1");
    tick("Check3");
    child<QLineEdit>("TxtSearch")->setText(QStringLiteral("RUNNING"));
    click("Command4");

    EXPECT_EQ(column("SystemList", 4), (QStringList{"7036", "41"}));
    EXPECT_EQ(column("ApplicationList", 4), QStringList{}) << "its box is not ticked";
    EXPECT_EQ(column("SecurityList", 4), QStringList{"529"});
    EXPECT_TRUE(model("SecurityList")->isHighlighted(0));
    EXPECT_EQ(window->tabPicture(1), 1);
    EXPECT_EQ(window->tabPicture(3), 2);
    EXPECT_EQ(window->panelText(1), "Done ...");
    EXPECT_EQ(window->panelText(3), "Showing 3 records");
    EXPECT_EQ(child<QProgressBar>("pbar1")->value(), 0);
    EXPECT_EQ(child<QPlainTextEdit>("txtSearchHist")->toPlainText(), "\nRUNNING");

    // A search with an empty text adds an empty line; Clear leaves the lists.
    child<QLineEdit>("TxtSearch")->clear();
    click("Command4");
    EXPECT_EQ(child<QPlainTextEdit>("txtSearchHist")->toPlainText(), "\nRUNNING\n");
    EXPECT_EQ(window->panelText(3), "Showing 7 records");
    click("Command5");
    EXPECT_EQ(child<QPlainTextEdit>("txtSearchHist")->toPlainText(), "");
    EXPECT_EQ(child<QLineEdit>("TxtSearch")->text(), "");
    EXPECT_EQ(model("SystemList")->rowCount(), 5);
    EXPECT_EQ(window->panelText(3), "Showing 7 records");
}

TEST_F(AnalysisWindowsTest, AnalysisFillsTheSummaryAndBringsItForward)
{
    startViewer();
    tick("Check4");
    click("Command3");
    EXPECT_EQ(window->selectedTabKey(), "Analysis Summary");
    EXPECT_EQ(listColumn("ListView2", 0), (QStringList{"7036", "1000", "41"}));
    EXPECT_EQ(listColumn("ListView2", 1), (QStringList{"2", "1", "2"}));
    EXPECT_EQ(listColumn("ListView2", 2), (QStringList{"SCM", "Disk", "Kernel"}));
    auto* sysPie = child<ChartControl>("sysPie");
    EXPECT_EQ(sysPie->dataAt(1), "2");  // errors: "error", "Fehler"
    EXPECT_EQ(sysPie->dataAt(2), "2");
    EXPECT_EQ(sysPie->dataAt(3), "1");
    EXPECT_EQ(child<ChartControl>("appPie")->dataAt(1), "0") << "the other logs are left alone";
    EXPECT_TRUE(child<QProgressBar>("pbar1")->isVisible());
    EXPECT_EQ(window->panelText(3), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // No box ticked: only the tab switch.
    window->selectMainTab(1);
    child<QCheckBox>("Check4")->setChecked(false);
    click("Command3");
    EXPECT_EQ(window->selectedTabKey(), "Analysis Summary");
    EXPECT_EQ(listColumn("ListView2", 0).size(), 3);
}

// A press on a summary row names it in lblEventDetail; a right press also
// notes the list for the popup's commands and shows the popup.
TEST_F(AnalysisWindowsTest, SummaryListPressesNameTheRowAndOpenTheMenu)
{
    startViewer();
    window->selectMainTab(4);
    auto* list3 = child<ReportList>("ListView3");
    auto* detail = child<QLabel>("lblEventDetail");
    auto* menu = child<QMenu>("popmeup3");
    QTest::mouseClick(list3->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(detail->text(), "--") << "an empty list changes nothing";
    EXPECT_FALSE(menu->isVisible());

    tick("Check5");
    click("Command3");
    EXPECT_EQ(listColumn("ListView3", 0), (QStringList{"1000", "1003"}));
    list3->clearSelection();
    QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, QPoint(5, 5000));  // below the rows
    EXPECT_EQ(detail->text(), "--") << "rows but none selected";

    const QPoint second = list3->visualItemRect(list3->item(1, 0)).center();
    QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(detail->text(), "Event Code: 1003, Event Source: App");
    EXPECT_FALSE(menu->isVisible());
    const QPoint first = list3->visualItemRect(list3->item(0, 0)).center();
    QTest::mousePress(list3->viewport(), Qt::RightButton, {}, first);
    EXPECT_EQ(detail->text(), "Event Code: 1000, Event Source: App");
    EXPECT_EQ(window->summaryPage()->selectedListKey(), "list3");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    trigger("addtohighlightlist3");
    EXPECT_EQ(listItems("AlertList"), QStringList{"1000"});
}

// The graph counts the rows on screen by their icon, one log at a time.
TEST_F(AnalysisWindowsTest, GraphWindowCountsTheShownRowsByIcon)
{
    startViewer();
    trigger("graphicalview");
    ASSERT_TRUE(graph());
    EXPECT_EQ(graph()->windowTitle(), "Grahpical Analysis - ");
    EXPECT_EQ(graph()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(graph()->chart()->dataAt(1), "0");
    graph()->close();
    flushDeletes();

    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    trigger("graphicalview");
    GraphWindow* form5 = graph();
    ASSERT_TRUE(form5);
    EXPECT_EQ(form5->windowTitle(), "Grahpical Analysis - Host: PC1");
    ChartControl* pie = form5->chart();
    EXPECT_EQ(pie->columnCount(), 3);
    EXPECT_EQ((QStringList{pie->dataAt(1), pie->dataAt(2), pie->dataAt(3)}), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(pie->chartType(), ChartControl::kBar);

    form5->findChild<QRadioButton*>(QStringLiteral("Option4"))->click();  // pie
    form5->findChild<QRadioButton*>(QStringLiteral("Option2"))->click();  // Application
    EXPECT_EQ(pie->chartType(), ChartControl::kPie) << "choosing a log keeps the chart type";
    EXPECT_EQ((QStringList{pie->dataAt(1), pie->dataAt(2), pie->dataAt(3)}), (QStringList{"1", "0", "0"}))
        << "the audit-failure row of the Application list counts nowhere";
    form5->findChild<QRadioButton*>(QStringLiteral("Option3"))->click();  // Security
    EXPECT_EQ(pie->columnCount(), 2);
    EXPECT_EQ((QStringList{pie->dataAt(1), pie->dataAt(2)}), (QStringList{"1", "1"}));
    form5->findChild<QRadioButton*>(QStringLiteral("Option1"))->click();
    EXPECT_EQ(pie->columnCount(), 3);
    form5->close();
    flushDeletes();

    // Each opening starts again from the System log as bars.
    trigger("graphicalview");
    ASSERT_TRUE(graph());
    EXPECT_EQ(graph()->chart()->chartType(), ChartControl::kBar);
    EXPECT_TRUE(graph()->findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
    EXPECT_TRUE(graph()->findChild<QRadioButton*>(QStringLiteral("Option5"))->isChecked());
    graph()->close();
}

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// What read_workbook.py tells of a workbook.
const char* const kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr int kEmuPerPixel = 9525;

QJsonObject readWorkbook(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral(CORVATRIX_PYTHON3), {QStringLiteral(CORVATRIX_READ_WORKBOOK), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        ADD_FAILURE() << reader.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

}  // namespace

TEST_F(AnalysisWindowsTest, HtmlExportWritesTheShownListAsAPageAndOpensIt)
{
    logStore.write(QStringLiteral("PC9"), "security",
                   {record("audit failure", "529", "Sec", "<script>alert(1)</script> &amp; first~second"),
                    record("audit success", "528", "Sec", "Gr\xc3\xb6\xc3\x9f" "e"), "audit success|short"});
    startViewer();
    addHosts({QStringLiteral("PC9")});
    view(QStringLiteral("PC9"));
    window->selectMainTab(3);
    window->toolbarButtonClick(15);

    const QString path = dataFolder() + QStringLiteral("/tempop.html");
    const QString page = readText(path);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].first, QUrl::fromLocalFile(path));
    EXPECT_EQ(shell.opened[0].second, ShellOpener::Show::Maximised);
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], "<HTML><TITLE>Corvatrix</TITLE>");
    EXPECT_EQ(lines[1], "<meta charset=\"utf-8\">");
    EXPECT_TRUE(lines[2].startsWith(u"<h3>Corvatrix - Exported at ") && lines[2].endsWith(u"</h3><br>"));
    EXPECT_EQ(lines[3], "<style>");
    const qsizetype first = lines.indexOf(QStringLiteral("")) + 1;  // after the style block's empty line
    ASSERT_GT(first, 0);
    EXPECT_EQ(lines[first], "<tr class='light'  ><td>audit failure</td><td>HOST1</td><td> Security Log  </td>"
                            "<td>01/02/2024 10:11:12</td><td>Sec</td><td>529</td><td>N/A</td></tr>");
    EXPECT_EQ(lines[first + 1], "<tr class='light'  > <td colspan=8>&lt;script&gt;alert(1)&lt;/script&gt; "
                                "&amp;amp; first second</td></tr>")
        << "escaped, and every ~ a blank";
    EXPECT_EQ(lines[first + 2], "<tr><td colspan=8>&nbsp;</td></tr>");
    EXPECT_TRUE(lines[first + 3].startsWith(u"<tr class='dark'  ><td>audit success</td>"));
    EXPECT_EQ(lines[first + 4], QString::fromUtf8("<tr class='dark'  > <td colspan=8>Gr\xc3\xb6\xc3\x9f" "e</td></tr>"));
    EXPECT_TRUE(lines[first + 6].startsWith(u"<tr class='light'  ><td>audit success</td><td></td><td> Security Log  </td>"))
        << "a short row exports with empty cells";
    EXPECT_EQ(lines[first + 9], "<tr><td colspan=8>&nbsp;</td></tr></table>");
    EXPECT_TRUE(lines[first + 10].startsWith(u"<a href=http://updates.test><font face=verdana size=1>updates.test</font>"));
    EXPECT_FALSE(page.contains(u"<script>"));

    // The second export replaces the first; the summary tab exports nothing.
    window->selectMainTab(2);
    window->toolbarButtonClick(15);
    EXPECT_FALSE(readText(path).contains(u"529"));
    EXPECT_FALSE(readText(path).contains(u"<tr class='light'")) << "the Application list is empty";
    window->selectMainTab(4);
    window->toolbarButtonClick(15);
    EXPECT_EQ(shell.opened.size(), 2u);

    // A page that cannot be written is said, and no stale page is opened.
    QFile::remove(path);
    QDir().mkdir(path);  // a folder where the page should go
    window->selectMainTab(3);
    window->toolbarButtonClick(15);
    EXPECT_EQ(shell.opened.size(), 2u);
    EXPECT_TRUE(window->panelText(1).startsWith(u"Cannot write ")) << window->panelText(1).toStdString();
}

TEST_F(AnalysisWindowsTest, SpreadsheetExportWritesANewWorkbookOfTheSummary)
{
    const test::TestDesktop desktop;  // the workbooks go to its cache folder
    startViewer();
    // Before any analysis: the headers, the charts' "0" and no code rows.
    click("Command7");
    EXPECT_EQ(shell.askedTypes, QStringList{kWorkbookType});
    ASSERT_EQ(shell.opened.size(), 1u);
    const QString before = shell.opened[0].first.toLocalFile();
    QJsonObject book = readWorkbook(before);
    QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].toObject().value("name").toString(), "Application Events");
    EXPECT_EQ(sheets[1].toObject().value("name").toString(), "System Events");
    EXPECT_EQ(sheets[2].toObject().value("name").toString(), "Security Events");
    QJsonObject cells = sheets[1].toObject().value("cells").toObject();
    EXPECT_EQ(cells.value("A12").toObject().value("value").toString(), "Event Code");
    EXPECT_TRUE(cells.value("A12").toObject().value("bold").toBool());
    EXPECT_EQ(cells.value("F13").toObject().value("value").toString(), "0");
    EXPECT_FALSE(cells.contains("A13"));

    child<QCheckBox>("Check4")->setChecked(true);
    child<QCheckBox>("Check6")->setChecked(true);
    click("Command3");
    click("Command7");
    ASSERT_EQ(shell.opened.size(), 2u);
    const QString after = shell.opened[1].first.toLocalFile();
    EXPECT_NE(after, before) << "a second export writes a new workbook";
    book = readWorkbook(after);
    sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 3);
    for (const QJsonValue& value : sheets) {
        const QJsonObject sheet = value.toObject();
        const std::string name = sheet.value("name").toString().toStdString();
        ASSERT_EQ(sheet.value("pictures").toInt(), 1) << name;
        // At its own size and aspect, and inside column A, so that a reader
        // measuring the columns with fonts of its own cannot stretch it.
        const QJsonObject picture = sheet.value("anchors").toArray().at(0).toObject();
        const QJsonArray from = picture.value("from").toArray();
        const QJsonArray to = picture.value("to").toArray();
        const QJsonArray ext = picture.value("ext").toArray();
        const QJsonArray pixels = picture.value("pixels").toArray();
        ASSERT_EQ(pixels.size(), 2) << name;
        const double scale = std::min(1.0, 220.0 / pixels[1].toDouble());
        EXPECT_NEAR(ext[0].toDouble() / kEmuPerPixel, pixels[0].toDouble() * scale, 1.0) << name;
        EXPECT_NEAR(ext[1].toDouble() / kEmuPerPixel, pixels[1].toDouble() * scale, 1.0) << name;
        EXPECT_EQ(from, (QJsonArray{0, 0, 0, 0})) << name;
        EXPECT_EQ(to[0].toInt(), 0) << name << ": the right edge lies in column A";
        EXPECT_EQ(to[1].toInt(), ext[0].toInt()) << name;
        EXPECT_EQ(to[2].toInt() * 20 * kEmuPerPixel + to[3].toInt(), ext[1].toInt()) << name << ": rows of 20 pixels";
    }

    const QJsonObject system = sheets[1].toObject();
    cells = system.value("cells").toObject();
    auto text = [&](const char* cell) { return cells.value(QLatin1String(cell)).toObject().value("value").toString(); };
    auto bold = [&](const char* cell) { return cells.value(QLatin1String(cell)).toObject().value("bold").toBool(); };
    EXPECT_EQ((QStringList{text("A12"), text("B12"), text("C12"), text("E12"), text("F12")}),
              (QStringList{"Event Code", "Instances", "Source", "Event Type", "Occurances"}));
    for (const char* header : {"A12", "B12", "C12", "E12", "F12"})
        EXPECT_TRUE(bold(header)) << header;
    EXPECT_FALSE(bold("A13"));
    EXPECT_EQ((QStringList{text("A13"), text("B13"), text("C13")}), (QStringList{"7036", "2", "SCM"}));
    EXPECT_EQ(cells.value("B13").toObject().value("type").toString(), "s") << "every value as text";
    EXPECT_EQ((QStringList{text("E13"), text("E14"), text("E15")}), (QStringList{"Error", "Information", "Warning"}));
    EXPECT_EQ((QStringList{text("F13"), text("F14"), text("F15")}), (QStringList{"2", "2", "1"}));
    const QJsonObject widths = system.value("widths").toObject();
    EXPECT_GT(widths.value("B").toDouble(), 0);
    EXPECT_GT(widths.value("E").toDouble(), widths.value("B").toDouble()) << "\"Information\" is wider than \"Instances\"";

    const QJsonObject security = sheets[2].toObject().value("cells").toObject();
    EXPECT_EQ(security.value("E14").toObject().value("value").toString(), "Audit Success");
    EXPECT_FALSE(security.contains("E15"));
    EXPECT_FALSE(security.contains("F15"));

    // Chart.bmp is left holding the last sheet's chart, as a real BMP.
    QFile bmp(dataFolder() + QStringLiteral("/Chart.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bmp.read(2) == "BM");

    // The desktop cannot start its opener: the message, and no file left.
    shell.canOpen = false;
    click("Command7");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Excel Components Missing.Cannot Export To Excel Sheet");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Critical);
    EXPECT_FALSE(QFile::exists(shell.opened.back().first.toLocalFile()));
}

// The desktop's own answer: xdg-mime and xdg-open over a desktop of the
// test's own, first without an application for workbooks, then with one.
TEST_F(AnalysisWindowsTest, SpreadsheetExportAsksTheDesktopWhatOpensAWorkbook)
{
    test::TestDesktop desktop;
    DesktopShellOpener realDesktop;
    desktopShell = &realDesktop;
    startViewer();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(cache.startsWith(desktop.path("cache"))) << cache.toStdString();
    const QString chart = dataFolder() + QStringLiteral("/Chart.bmp");

    // Nothing opens a workbook: the message, and nothing written.
    click("Command7");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Excel Components Missing.Cannot Export To Excel Sheet");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Critical);
    EXPECT_FALSE(QFile::exists(chart));
    EXPECT_TRUE(QDir(cache).entryList(QDir::Files).isEmpty());

    // An application for workbooks is started on a new one; a workbook of an
    // earlier export that is a day old goes, a younger one stays.
    desktop.registerApplication(QLatin1String(kWorkbookType));
    QDir().mkpath(cache);
    const QString old = cache + QStringLiteral("/Corvatrix Analysis aB3xY9.xlsx");
    const QString young = cache + QStringLiteral("/Corvatrix Analysis Zq81pT.xlsx");
    for (const auto& [path, age] : {std::pair{old, 25}, {young, 23}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age * 3600), QFileDevice::FileModificationTime));
    }
    click("Command7");
    EXPECT_EQ(prompts.messages.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened().isEmpty(); }, 20000));
    const QStringList opened = desktop.opened();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(cache + QStringLiteral("/Corvatrix Analysis "))) << opened[0].toStdString();
    EXPECT_EQ(readWorkbook(opened[0]).value("sheets").toArray().size(), 3);
    EXPECT_TRUE(QFile::exists(chart));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(young));
}

// The page, the help file and the lookup address go to the desktop's
// application for them; where it has none, each command says so once, naming
// what it could not open, and starts nothing.
TEST_F(AnalysisWindowsTest, OpeningSaysWhenTheDesktopHasNoApplication)
{
    test::TestDesktop desktop;
    DesktopShellOpener realDesktop;
    desktopShell = &realDesktop;
    startViewer();
    const QString help = programFolder() + QStringLiteral("/Corvatrix.chm");
    {
        QFile chm(help);
        ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
        chm.write(QByteArray("ITSF\x03\0\0\0\x60\0\0\0", 12));  // what the desktop knows a CHM file by
    }
    const QString page = dataFolder() + QStringLiteral("/tempop.html");
    const QString lookup = QStringLiteral("http://updates.test/cgi-bin/corvtx.pl?EvtSrc=Security&EvtID=529"
                                          "&ProdName=Windows Operating System&action=corvatrix");
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    window->selectMainTab(3);
    selectRow("SecurityList", 0);
    struct Command {
        const char* name;
        std::function<void()> run;
        QString type;
        QString target;  // as named in the message
        QString opened;  // as the application is started on it
    };
    const Command commands[] = {
        {"page", [&] { window->toolbarButtonClick(15); }, QStringLiteral("text/html"), QDir::toNativeSeparators(page),
         page},
        {"help", [&] { window->toolbarButtonClick(16); }, QStringLiteral("application/vnd.ms-htmlhelp"),
         QDir::toNativeSeparators(help), help},
        {"lookup", [&] { trigger("mslookup"); }, QStringLiteral("x-scheme-handler/http"), lookup,
         QUrl(lookup).toString(QUrl::FullyEncoded)},
    };
    for (const Command& c : commands) {
        prompts.messages.clear();
        c.run();
        settle();
        ASSERT_EQ(prompts.messages.size(), 1u) << c.name;
        EXPECT_EQ(prompts.messages[0].text, QStringLiteral("The desktop has no application to open ") + c.target);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning) << c.name;
    }
    EXPECT_TRUE(QFile::exists(page)) << "the page is written for the user to open";

    QStringList expected;
    for (const Command& c : commands) {
        desktop.registerApplication(c.type);
        prompts.messages.clear();
        c.run();
        settle();
        expected.append(c.opened);
        EXPECT_TRUE(prompts.messages.empty()) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.opened().size() == expected.size(); }, 20000)) << c.name;
        EXPECT_EQ(desktop.opened(), expected);
    }
}

// A close asked while the export asks the desktop waits for the export's
// message box, whose parent is the main window that a close deletes: it is
// carried out once the box has been answered.
// A close while the desktop is asked for a workbook application ends the
// export there: no box, no workbook, and the window closes.
TEST_F(AnalysisWindowsTest, ACloseDuringTheWorkbookQueryEndsTheExport)
{
    for (const bool hasApplication : {false, true}) {
        QtPrompts boxes;
        desktopPrompts = &boxes;
        startViewer();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        shell.hasApplication = hasApplication;
        shell.opened.clear();
        BackgroundWork& work = window->backgroundWork();
        QWidget* mainWindow = window;
        shell.whileAsked = [&] {
            test::requestClose(mainWindow);  // the window system's queue takes it from any thread
            while (!work.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        bool boxShown = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->close();
            }
        });
        watch.start();
        const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        const QStringList workbooks = cache.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        child<QPushButton>("Command7")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        })) << "closed once the export had ended";
        EXPECT_FALSE(boxShown) << hasApplication;
        EXPECT_TRUE(shell.opened.empty()) << hasApplication;
        EXPECT_EQ(cache.entryList({QStringLiteral("*.xlsx")}, QDir::Files), workbooks) << hasApplication;
        shell.whileAsked = {};
        desktopPrompts = nullptr;
    }
}

// A ticked log without a stored file leaves a maximum of 0: an empty bar,
// not the busy indicator of work that never ends.
TEST_F(AnalysisWindowsTest, NothingToSearchShowsAnEmptyBar)
{
    logStore.writeRaw(QStringLiteral("PC1"), "security", "");
    QFile::remove(logStore.filePath(QStringLiteral("PC1"), "security"));
    startViewer();
    tick("Check3");
    click("Command4");
    EXPECT_EQ(window->progressMaximum(), 0);
    EXPECT_GE(child<QProgressBar>("pbar1")->maximum(), 1);
    EXPECT_EQ(window->panelText(3), "Showing 0 records");
}

// The main window closed by the window system while the search reads the
// first host's System log half-way: the reading stops inside the file (most
// of it is never read), and the window closes showing no rows rather than a
// part of the matches as if they were all.
TEST_F(AnalysisWindowsTest, ACloseStopsTheSearchInsideAFileAndShowsNothing)
{
    // The listing takes ordinary files and links: PC0's log links to the pipe.
    const QString pipe = dir.filePath(QStringLiteral("held_system.log"));
    test::HeldFile held;
    ASSERT_TRUE(held.make(pipe, record("information", "7036", "SCM", "running") + "\r\n"));
    ASSERT_TRUE(QFile::link(pipe, logStore.filePath(QStringLiteral("PC0"), "system")));
    startViewer();
    tick("Check1");
    test::ShownAtClose shown(window);
    EXPECT_TRUE(closeWhileHalfRead(held, [&] { child<QPushButton>("Command4")->click(); }));
    EXPECT_TRUE(held.restRefused()) << "the reading stopped inside the file";
    ASSERT_TRUE(shown.closed);
    EXPECT_EQ(shown.rows, (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(shown.panel1.isEmpty()) << shown.panel1.toStdString();
    EXPECT_TRUE(shown.panel3.isEmpty()) << shown.panel3.toStdString();
}
