/*
 * Tests the main viewer's loading, filtering, sorting and list commands through the same fixture.
 * Each test writes log lines or data files, starts the viewer, adds hosts and views one. It then
 * inspects the three event lists, the status panels, the tab pictures and the files the commands
 * write. writePc1 mixes every accepted type word with lines the loader must skip, and the row
 * counts and totals below are traced against it. Commands fire by object name through trigger, and
 * host and filter input go through selectHosts and clickBox, so the viewer sees them in call
 * order.
 */
#include "event_details_window.h"
#include "gui/viewer_fixture.h"
#include "long_text_box.h"
#include "support/held_file.h"
#include "support/window_system.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTimer>

using namespace corvatrix;
using corvatrix::test::record;
using corvatrix::test::ViewerFixture;

namespace {

class LogViewerTest : public ViewerFixture {
protected:
    // The right-press menu of the event lists, found by object name.
    QMenu* popup() const { return child<QMenu>("popmeup2"); }

    // PC1: every type word of each log, and lines the loader has to skip.
    void writePc1() const
    {
        logStore.write(QStringLiteral("PC1"), "security", {
            record("audit success", "528"), record("AUDIT FAILURE", "529"),
            record("\xc3\x9c" "berwachung erfolgreich", "540"), record("\xc3\x9c" "berwachungsfehler", "529"),
            record("error", "1"),  // no Security type
        });
        // Ten System lines: the audit failure and "x" are dropped, while the three-field line and
        // the barred message are kept, so the list shows eight rows.
        logStore.write(QStringLiteral("PC1"), "system", {
            record("information", "7036"), record("Informationen", "6005"), record("WARNING", "1000"),
            record("Warnung", "200"), record("error", "7036"), record("FEHLER", "30"),
            record("audit failure", "5"),  // no System type
            "x",                           // too short
            "error|01/02/2024|10:11:12",   // only three fields
            record("error", "41", "Src", "text before|after the bar"),
        });
        logStore.write(QStringLiteral("PC1"), "application", {
            record("Information", "1000"), record("warnung", "1001"), record("Error", "1002"),
            record("audit failure", "1003"), record("audit success", "1004"),
        });
    }
};

}  // namespace

TEST_F(LogViewerTest, ViewEventLogsShowsEveryAcceptedLineOfTheSelectedHost)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1"), QStringLiteral("PC2")});
    view(QStringLiteral("PC1"));

    // Security keeps its four audit lines in file order and drops the error line.
    EXPECT_EQ(column("SecurityList", 0), (QStringList{"audit success", "AUDIT FAILURE",
                                                      QString::fromUtf8("\xc3\x9c" "berwachung erfolgreich"),
                                                      QString::fromUtf8("\xc3\x9c" "berwachungsfehler")}));
    // Security uses 6 for success and 5 for failure; the other lists use 3 for information, 2 for
    // warning and 4 for error, whatever the letter case.
    EXPECT_EQ(icons("SecurityList"), (std::vector<int>{6, 5, 6, 5}));
    EXPECT_EQ(column("SystemList", 0), (QStringList{"information", "Informationen", "WARNING", "Warnung", "error",
                                                    "FEHLER", "error", "error"}));
    EXPECT_EQ(icons("SystemList"), (std::vector<int>{3, 3, 2, 2, 4, 4, 4, 4}));
    // Application shows the audit failure row but not the audit success one.
    EXPECT_EQ(column("ApplicationList", 0), (QStringList{"Information", "warnung", "Error", "audit failure"}));
    EXPECT_EQ(icons("ApplicationList"), (std::vector<int>{3, 2, 4, 5}));

    // The three-field line has its two cells; the rest stay empty.
    EXPECT_EQ(model("SystemList")->cell(6, 2), "10:11:12");
    EXPECT_FALSE(model("SystemList")->hasCell(6, 3));
    // A | inside the message splits it, so only the text before the bar lands in the message
    // column.
    EXPECT_EQ(model("SystemList")->cell(7, 7), "text before");
    EXPECT_EQ(model("SystemList")->cell(0, 6), "HOST1");

    // 20 is every line written to the three files (5 + 10 + 5), the skipped ones included.
    EXPECT_EQ(totals(), "Total: 20 events    Ignored:0    Highlighted:0");
    EXPECT_EQ(window->panelText(1), "");
    // With highlighting off, every tab shows picture 1.
    for (int tab = 1; tab <= 3; ++tab)
        EXPECT_EQ(window->tabPicture(tab), 1) << tab;
    EXPECT_EQ(child<QLineEdit>("txtSelectedHost")->text(), "Host: PC1");
    // No busy cursor is left once the load ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Another host picked and a type box pressed while a load runs: the input is
// dropped, so the lists hold the loaded host's logs under its own name.
TEST_F(LogViewerTest, InputDuringALoadLeavesOneHostsLogsUnderItsName)
{
    for (const char* host : {"ALPHA", "BRAVO"}) {
        // Both hosts get the same lines in every log, told apart only by the host name in the
        // message.
        const QByteArray message = QByteArray(host) + " event";
        for (const char* log : {"system", "application", "security"})
            logStore.write(QLatin1String(host), log,
                           {record("error", "1", "Src", message), record("warning", "2", "Src", message),
                            record("audit success", "3", "Src", message)});
    }
    startViewer();
    addHosts({QStringLiteral("ALPHA"), QStringLiteral("BRAVO")});
    auto* sysErrors = child<QToolButton>("SysErrors");
    bool duringLoad = false;
    // The zero-delay timer fires while the load is running, as duringLoad records, so the clicks
    // arrive in the middle of the load.
    QTimer::singleShot(0, window, [&] {
        duringLoad = window->backgroundWork().busy();
        const QPoint bravo = hosts()->visualItemRect(hosts()->item(1, 0)).center();
        // Each click is sent both as a test event and as a window-system click, so input through
        // either path has to be dropped.
        QTest::mouseClick(hosts()->viewport(), Qt::LeftButton, {}, bravo);
        test::windowSystemClick(hosts()->viewport(), bravo);
        QTest::mouseClick(sysErrors, Qt::LeftButton);
        test::windowSystemClick(sysErrors, sysErrors->rect().center());
    });
    view(QStringLiteral("ALPHA"));

    EXPECT_TRUE(duringLoad);
    EXPECT_EQ(child<QLineEdit>("txtSelectedHost")->text(), "Host: ALPHA");
    for (const char* list : {"SystemList", "ApplicationList", "SecurityList"}) {
        const QStringList messages = column(list, 7);
        EXPECT_FALSE(messages.isEmpty()) << list;
        // filter keeps only entries containing ALPHA event, so equality means every message came
        // from ALPHA.
        EXPECT_EQ(messages.filter(QStringLiteral("ALPHA event")), messages) << list;
    }
    // The BRAVO click was dropped, leaving only row 0 selected, and the SysErrors box keeps its
    // tick.
    EXPECT_EQ(hosts()->selectedRowsInOrder(), QList<int>{0});
    EXPECT_TRUE(sysErrors->isChecked());
}

TEST_F(LogViewerTest, MissingFilesLeaveTheirListsEmptyWithoutAMessage)
{
    // Only PC2's System file exists.
    logStore.write(QStringLiteral("PC2"), "system", {record("error", "1")});
    startViewer();
    addHosts({QStringLiteral("PC1"), QStringLiteral("PC2")});
    // PC1's files are written after startup, and the view call still reads them.
    writePc1();
    view(QStringLiteral("PC1"));
    ASSERT_EQ(model("SecurityList")->rowCount(), 4);

    // Switching to PC2 empties the lists whose files are missing instead of keeping PC1's rows,
    // with no prompt and nothing in panel 1.
    view(QStringLiteral("PC2"));
    EXPECT_EQ(model("SecurityList")->rowCount(), 0);
    EXPECT_EQ(model("ApplicationList")->rowCount(), 0);
    EXPECT_EQ(column("SystemList", 4), (QStringList{"1"}));
    EXPECT_EQ(window->panelText(1), "");
    EXPECT_EQ(totals(), "Total: 1 events    Ignored:0    Highlighted:0");
    EXPECT_EQ(child<QLineEdit>("txtSelectedHost")->text(), "Host: PC2");
    EXPECT_TRUE(prompts.messages.empty());
}

// A store brought from Windows names a host's file in other letters and
// holds Windows-1252 text: the list, Event Details and the page show it.
TEST_F(LogViewerTest, AStoreFromWindowsShowsFilesInAnyLetterCaseAndTheirWindows1252Text)
{
    QDir().mkpath(logStore.dataFolder());
    // The file name has a lower-case host name and an upper-case log name and extension, while the
    // host is added as CHARLIE.
    QFile file(logStore.dataFolder() + QStringLiteral("/charlie_SYSTEM.LOG"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line ends in CRLF, and its non-ASCII text is single Windows-1252 bytes rather than UTF-8
    // sequences.
    file.write("error|d|t|Dienst\x96Manager|41|u|c|K\xf6ln: \x80 100, \x93zitiert\x94\r\n");
    file.close();
    const QString message = QString::fromUtf16(u"K\u00f6ln: \u20ac 100, \u201czitiert\u201d");
    startViewer();
    addHosts({QStringLiteral("CHARLIE")});
    view(QStringLiteral("CHARLIE"));

    EXPECT_EQ(column("SystemList", 7), QStringList{message});
    EXPECT_EQ(column("SystemList", 3), QStringList{QString::fromUtf16(u"Dienst\u2013Manager")});
    // The display text equals the whole message, which is short enough not to be cut.
    EXPECT_EQ(model("SystemList")->data(model("SystemList")->index(0, 7), Qt::DisplayRole).toString(), message);
    EXPECT_EQ(totals(), "Total: 1 events    Ignored:0    Highlighted:0");

    selectRow("SystemList", 0);
    viewer()->listDoubleClick(list("SystemList"));
    ASSERT_NE(viewer()->detailsWindow(), nullptr);
    EXPECT_EQ(viewer()->detailsWindow()->findChild<LongTextBox*>(QStringLiteral("txtDesc"))->text(), message);
    // The details window is application-modal, so it is closed before the toolbar is used.
    viewer()->detailsWindow()->close();

    window->selectMainTab(1);
    // Toolbar button 15 on tab 1 writes tempop.html into the data folder, with the message in a
    // cell eight columns wide.
    window->toolbarButtonClick(15);
    const QString page = QString::fromUtf8(dataFile("tempop.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("<td colspan=8>") + message + QStringLiteral("</td>")));
}

TEST_F(LogViewerTest, SeveralSelectedHostsEmptyTheListsAndStillNameTheCurrentOne)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3")});
    view(QStringLiteral("PC1"));
    const QString earlierTotals = totals();

    // With two hosts selected, View Event Logs empties all three lists and keeps the previous
    // totals, yet the host field names PC3.
    selectHosts({2, 0});
    trigger("vieweventlogs");
    for (const char* name : {"SystemList", "ApplicationList", "SecurityList"})
        EXPECT_EQ(model(name)->rowCount(), 0) << name;
    EXPECT_EQ(window->panelText(1), "");
    EXPECT_EQ(totals(), earlierTotals);
    EXPECT_EQ(child<QLineEdit>("txtSelectedHost")->text(), "Host: PC3");
}

TEST_F(LogViewerTest, HideAndHighlightOptionsAreStoredAndCountAtTheNextLoad)
{
    writePc1();
    writeDataFile("alertpatterns.txt", "529\r\n\r\n529\r\n1002\r\n");
    // The leading space in " 30" keeps it from matching event 30, which stays in the list below.
    writeDataFile("ignorelist.txt", "7036\r\n 30\r\n1004\r\n");
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    EXPECT_EQ(model("SecurityList")->rowCount(), 4);

    // Both commands flip a stored option; rows change only when the logs load again.
    trigger("highlightpatt");
    trigger("hideignore");
    EXPECT_EQ(store().read(QStringLiteral("highpat")), "true");
    EXPECT_EQ(store().read(QStringLiteral("hideignore")), "true");
    EXPECT_FALSE(model("SecurityList")->isHighlighted(1));  // not until the next load

    view(QStringLiteral("PC1"));
    // Ignoring 7036 drops both of its System rows. 30 stays, and the three-field line shows an
    // empty code.
    EXPECT_EQ(column("SystemList", 4), (QStringList{"6005", "1000", "200", "30", "", "41"}));
    // Each row with 529 counts twice; 1002 once. The ignored audit success of
    // the Application log counts although that log does not show its type.
    EXPECT_EQ(totals(), "Total: 20 events    Ignored:3    Highlighted:5");
    EXPECT_TRUE(model("SecurityList")->isHighlighted(1));
    EXPECT_FALSE(model("SecurityList")->isHighlighted(0));
    EXPECT_TRUE(model("ApplicationList")->isHighlighted(2));
    // Tab 1 (System) has no highlighted row, while tabs 2 and 3 (Application, Security) have some
    // and show picture 2.
    EXPECT_EQ(window->tabPicture(1), 1);
    EXPECT_EQ(window->tabPicture(2), 2);
    EXPECT_EQ(window->tabPicture(3), 2);

    // Turning highlighting off leaves the current rows coloured until the next view, which resets
    // every tab picture to 1.
    trigger("highlightpatt");
    EXPECT_EQ(store().read(QStringLiteral("highpat")), "false");
    EXPECT_TRUE(model("SecurityList")->isHighlighted(1));
    view(QStringLiteral("PC1"));
    for (int tab = 1; tab <= 3; ++tab)
        EXPECT_EQ(window->tabPicture(tab), 1) << tab;
}

TEST_F(LogViewerTest, FilterBoxReloadsItsLogFromTheHostSelectedNow)
{
    writePc1();
    logStore.write(QStringLiteral("PC2"), "system", {record("warning", "1"), record("error", "2")});
    writeDataFile("alertpatterns.txt", "529\r\n1002\r\n");
    startViewer();
    // Highlighting is on before any load, so the first view already marks the Security tab.
    trigger("highlightpatt");
    addHosts({QStringLiteral("PC1"), QStringLiteral("PC2")});
    view(QStringLiteral("PC1"));
    ASSERT_EQ(window->tabPicture(3), 2);

    // A filter box reloads only its own log, from the host selected at the click (PC2), while the
    // host field still says PC1.
    selectHosts({1});
    clickBox("SysWarnings");
    EXPECT_FALSE(child<QToolButton>("SysWarnings")->isChecked());
    // An unticked box shows a greyed picture, not the type's colours.
    const QIcon boxIcon = child<QToolButton>("SysWarnings")->icon();
    // The On and Off pixmaps of one icon are compared at the box's size.
    const QImage on = boxIcon.pixmap(QSize(14, 14), QIcon::Normal, QIcon::On).toImage();
    const QImage off = boxIcon.pixmap(QSize(14, 14), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_NE(on, off);
    EXPECT_TRUE(off.allGray());
    EXPECT_FALSE(on.allGray());
    EXPECT_EQ(column("SystemList", 4), (QStringList{"2"}));
    EXPECT_EQ(model("SecurityList")->rowCount(), 4);  // the other logs stay
    // Totals now count only PC2's two System lines. The other tabs drop to picture 1 even though
    // the Security list still holds highlighted rows.
    EXPECT_EQ(totals(), "Total: 2 events    Ignored:0    Highlighted:0");
    EXPECT_EQ(window->tabPicture(2), 1);  // whatever their lists hold
    EXPECT_EQ(window->tabPicture(3), 1);
    EXPECT_EQ(child<QLineEdit>("txtSelectedHost")->text(), "Host: PC1");

    // After any Application box the audit failure line is left out.
    selectHosts({0});
    // Unticking warnings drops 1001. The audit rows 1003 and 1004 are absent either way, and the
    // 1002 highlight puts tab 2 back to picture 2.
    clickBox("AppWarnings");
    EXPECT_EQ(column("ApplicationList", 4), (QStringList{"1000", "1002"}));
    EXPECT_EQ(window->tabPicture(2), 2);
    clickBox("AppWarnings");
    EXPECT_EQ(column("ApplicationList", 4), (QStringList{"1000", "1001", "1002"}));

    // Unticking failures leaves the two success rows, 528 and 540.
    clickBox("SecFail");
    EXPECT_EQ(column("SecurityList", 4), (QStringList{"528", "540"}));
    // Neither a busy override cursor nor a changed window cursor is left behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LogViewerTest, FilterBoxDoesNothingWithoutHosts)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    // With the host table emptied, a filter click reloads nothing: the System list keeps its 8
    // rows and the hand-set panel 3 text stays.
    hosts()->clearItems();
    window->setPanelText(3, QStringLiteral("kept"));
    clickBox("SysErrors");
    EXPECT_EQ(model("SystemList")->rowCount(), 8);
    EXPECT_EQ(totals(), "kept");
}

TEST_F(LogViewerTest, ColumnClicksSortSystemAndApplicationListsEachByItsOwnRule)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    // File order is saved to compare with after a later View Event Logs.
    const QStringList fileOrder = column("SystemList", 4);

    QHeaderView* header = list("SystemList")->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "no indicator before a sort";
    clickHeader("SystemList", 4);  // Event: text order
    // Codes compare as text, so the empty code comes first and "1000" sorts before "200".
    EXPECT_EQ(column("SystemList", 4), (QStringList{"", "1000", "200", "30", "41", "6005", "7036", "7036"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 4);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same column reverses the order, and a third restores ascending.
    clickHeader("SystemList", 4);
    EXPECT_EQ(model("SystemList")->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column("SystemList", 4).first(), "7036");
    clickHeader("SystemList", 4);
    EXPECT_EQ(model("SystemList")->sortOrder(), Qt::AscendingOrder);
    // lastSortedColumn reports 5 after sorts on section 4.
    EXPECT_EQ(viewer()->lastSortedColumn(LogKind::System), 5);

    clickHeader("SystemList", 3);
    clickHeader("SystemList", 4);  // back on the earlier column: ascending again
    EXPECT_EQ(model("SystemList")->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(model("SystemList")->sortKey(), 4);

    // The Application list keeps its own last column.
    clickHeader("ApplicationList", 4);
    EXPECT_EQ(model("ApplicationList")->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(viewer()->lastSortedColumn(LogKind::Application), 5);

    // A filter reload keeps the sorted order; View Event Logs brings file order.
    clickHeader("SystemList", 4);  // descending
    // Unticking information drops the information rows 7036 and 6005 but keeps the error 7036. The
    // reload keeps the descending text order.
    clickBox("SysInformations");
    EXPECT_EQ(column("SystemList", 4), (QStringList{"7036", "41", "30", "200", "1000", ""}));
    clickBox("SysInformations");
    // View Event Logs restores file order and clears the indicator, but the model keeps its last
    // order for the next click.
    view(QStringLiteral("PC1"));
    EXPECT_EQ(column("SystemList", 4), fileOrder);
    EXPECT_FALSE(model("SystemList")->isSorted());
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    clickHeader("SystemList", 4);  // the order was descending: now ascending
    EXPECT_EQ(model("SystemList")->sortOrder(), Qt::AscendingOrder);
    // Index 1 is checked because the empty code sorts first.
    EXPECT_EQ(column("SystemList", 4).at(1), "1000");

    const QStringList securityOrder = column("SecurityList", 4);
    // A header click on the Security list sorts nothing and shows no indicator.
    clickHeader("SecurityList", 4);
    EXPECT_EQ(column("SecurityList", 4), securityOrder);
    EXPECT_FALSE(list("SecurityList")->horizontalHeader()->isSortIndicatorShown());
    EXPECT_FALSE(model("SecurityList")->isSorted());
}

TEST_F(LogViewerTest, RightPressOpensTheListMenuOnlyOverRows)
{
    writePc1();
    startViewer();
    // Before any load the list is empty, so neither a right press nor a double-click at a row
    // position does anything.
    QTest::mousePress(list("SystemList")->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_FALSE(popup()->isVisible());
    QTest::mouseDClick(list("SystemList")->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(viewer()->detailsWindow(), nullptr);

    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    // A left press on a row opens no menu.
    QTest::mousePress(list("SystemList")->viewport(), Qt::LeftButton, {}, rowPoint("SystemList", 1));
    EXPECT_FALSE(popup()->isVisible());
    QTest::mouseRelease(list("SystemList")->viewport(), Qt::LeftButton, {}, rowPoint("SystemList", 1));

    // A right press over a row makes that row current before showing the menu.
    QTest::mousePress(list("SystemList")->viewport(), Qt::RightButton, {}, rowPoint("SystemList", 2));
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(list("SystemList")->currentIndex().row(), 2);
    QStringList enabled;
    for (QAction* action : popup()->actions()) {
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->objectName());
    }
    EXPECT_EQ(enabled, (QStringList{"addtohighlightlist", "addtoignore", "mslookup"}));
    EXPECT_EQ(menuItem(QStringLiteral("lookingoogle"))->text(), "Lookup Event In Quarnvel");
    popup()->hide();
}

TEST_F(LogViewerTest, AddingTheShownCodeAppendsToTheFileAndReloadsTheList)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));

    // Tab 2 holds the Application list, and its row 1 has code 1001.
    window->selectMainTab(2);
    selectRow("ApplicationList", 1);
    trigger("addtoignore");
    trigger("addtoignore");
    // Each add appends the code and a blank line, and duplicates are kept in both the file and
    // IgnoreList.
    EXPECT_EQ(dataFile("ignorelist.txt"), QByteArray("1001\r\n\r\n1001\r\n\r\n"));
    EXPECT_EQ(listItems("IgnoreList"), (QStringList{"1001", "1001"}));

    window->selectMainTab(3);
    selectRow("SecurityList", 1);
    trigger("addtohighlightlist");
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529"}));
    EXPECT_FALSE(model("SecurityList")->isHighlighted(1));  // rows keep their colour

    // The summary lists give the code in their first column.
    auto* summary = child<ReportList>("ListView4");
    summary->addItem(QStringLiteral("680"), {}, {QStringLiteral("3"), QStringLiteral("Security")});
    summary->selectRow(0);
    // Key LIST4 takes the code 680 from ListView4's selected entry.
    window->summaryPage()->setSelectedListKey(QStringLiteral("LIST4"));
    trigger("addtohighlightlist3");
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529", "680"}));
    // Key list5 adds nothing here.
    window->summaryPage()->setSelectedListKey(QStringLiteral("list5"));
    trigger("addtohighlightlist3");
    EXPECT_EQ(listItems("AlertList").size(), 2);

    // The Analysis Summary tab names no event list.
    window->selectMainTab(4);
    trigger("addtohighlightlist");
    EXPECT_EQ(listItems("AlertList").size(), 2);
}

TEST_F(LogViewerTest, AddingToAMissingFileCreatesItEmptyAndLosesTheCode)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    selectRow("SystemList", 0);
    // The first add succeeds, taking 7036 from row 0.
    trigger("addtohighlightlist");
    ASSERT_EQ(listItems("AlertList"), (QStringList{"7036"}));

    QFile::remove(dataFolder() + QStringLiteral("/alertpatterns.txt"));
    // With the file removed, the add leaves an empty file and an empty list, so the code is lost;
    // panel 1 reports the change.
    trigger("addtohighlightlist");
    EXPECT_EQ(window->panelText(1), "Alert Pattern file modified..");
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray());
    EXPECT_TRUE(listItems("AlertList").isEmpty());

    QFile::remove(dataFolder() + QStringLiteral("/ignorelist.txt"));
    // The ignore list behaves the same when its file is removed.
    trigger("addtoignore");
    EXPECT_EQ(window->panelText(1), "Ignore list modified..");
    EXPECT_EQ(dataFile("ignorelist.txt"), QByteArray());
}

TEST_F(LogViewerTest, CommandsWithoutASelectedRowDoNothing)
{
    writePc1();
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    list("SystemList")->clearSelection();
    // With no row selected, none of these commands writes a file, opens an address or opens the
    // details window.
    trigger("addtohighlightlist");
    trigger("addtoignore");
    trigger("mslookup");
    // The summary list gets an entry but no selected row.
    child<ReportList>("ListView2")->addItem(QStringLiteral("1"));
    window->summaryPage()->setSelectedListKey(QStringLiteral("list2"));
    trigger("addtohighlightlist3");
    trigger("lookupinquarnvel2");
    viewer()->listDoubleClick(list("SystemList"));
    EXPECT_TRUE(listItems("AlertList").isEmpty());
    EXPECT_TRUE(listItems("IgnoreList").isEmpty());
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(viewer()->detailsWindow(), nullptr);

    // Nor does View Event Logs without a selected host.
    hosts()->clearSelection();
    trigger("vieweventlogs");
    // Without a host nothing reloads, so the 8 rows stay.
    EXPECT_EQ(model("SystemList")->rowCount(), 8);
}

TEST_F(LogViewerTest, LookupOpensTheMakersAddressForTheRowOrSummaryEntry)
{
    logStore.write(QStringLiteral("PC1"), "system", {record("error", "7036", "Service Control Manager")});
    startViewer();
    addHosts({QStringLiteral("PC1")});
    view(QStringLiteral("PC1"));
    selectRow("SystemList", 0);
    // The row's source and code fill the lookup address.
    trigger("mslookup");

    auto* summary = child<ReportList>("ListView3");
    summary->addItem(QStringLiteral("7036"), {}, {QStringLiteral("12"), QStringLiteral("Service Control Manager")});
    summary->selectRow(0);
    window->summaryPage()->setSelectedListKey(QStringLiteral("list3"));
    // The summary entry gives the code from its first column and the source from its last extra
    // text, so both paths build the same address.
    trigger("lookupinquarnvel2");

    ASSERT_EQ(shell.opened.size(), 2u);
    const QString expected = QStringLiteral("http://updates.test/cgi-bin/corvtx.pl?EvtSrc=Service Control Manager"
                                            "&EvtID=7036&ProdName=Windows Operating System&action=corvatrix");
    for (const auto& [url, show] : shell.opened) {
        EXPECT_EQ(url.toString(), expected);
        // Each address is opened once with Show::Normal.
        EXPECT_EQ(show, ShellOpener::Show::Normal);
    }
}

TEST_F(LogViewerTest, TheHostFieldPassesTheFocusOn)
{
    startViewer();
    window->activateWindow();
    // Focus changes need an active window, so the test waits for one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* field = child<QLineEdit>("txtSelectedHost");
    // Focusing the host field passes focus straight to the host table.
    field->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), hosts());
    // The entry box lies on the Alert/Ignore page, which comes forward.
    QTest::mousePress(field, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>("TxtAlert"));
    EXPECT_EQ(window->hostPageIndex(), 3);
    QTest::mouseRelease(field, Qt::RightButton, {}, QPoint(5, 5));
    // A left press sends focus back to the host table and brings back page 1.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QApplication::focusWidget(), hosts());
    EXPECT_EQ(window->hostPageIndex(), 1);
}

// The main window closed by the window system while View Event Logs reads the
// host's System log half-way: the reading stops inside the file (most of it
// is never read), and the window closes showing none of the host's logs
// rather than a part of them as if it were all.
TEST_F(LogViewerTest, ACloseStopsTheLoadInsideAFileAndShowsNothing)
{
    logStore.write(QStringLiteral("PC1"), "security", {record("audit success", "528")});
    QDir().mkpath(logStore.dataFolder());
    // The System file is made through HeldFile, which closeWhileHalfRead uses to close the window
    // partway through reading it.
    test::HeldFile held;
    ASSERT_TRUE(held.make(logStore.filePath(QStringLiteral("PC1"), "system"), record("information", "7036") + "\r\n"));
    startViewer();
    addHosts({QStringLiteral("PC1")});
    // ShownAtClose records the row counts, panel 3 and host field at the moment the window closes.
    test::ShownAtClose shown(window);
    EXPECT_TRUE(closeWhileHalfRead(held, [&] { view(QStringLiteral("PC1")); }));
    EXPECT_TRUE(held.restRefused()) << "the reading stopped inside the file";
    ASSERT_TRUE(shown.closed);
    // All three lists are empty at close, Security included, though its file could be read in
    // full.
    EXPECT_EQ(shown.rows, (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(shown.panel3.isEmpty()) << shown.panel3.toStdString();
    // The host field never names PC1.
    EXPECT_NE(shown.host.toStdString(), "Host: PC1");
}
