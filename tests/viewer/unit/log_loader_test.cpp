/*
 * Tests reading one host's log file into event rows, and the two load procedures that drive the
 * main window. ReadLogFileTest writes files into a TestStore and calls readLogFile under a
 * ViewRules. It checks which lines become rows, the counts of records, ignored and highlighted
 * lines, how text is decoded, and the error results. LoadProceduresTest runs ViewEventLog and
 * ShowRecords against RecordingTarget, which stands in for the window and appends each call it
 * gets to a trace. The order of panel texts, busy states, reads and tab pictures can then be
 * checked as one list.
 */
#include "log_loader.h"
#include "store_fixture.h"
#include "support/event_rows_cells.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace corvatrix;
using corvatrix::test::column;
using corvatrix::test::icons;
using corvatrix::test::record;
using corvatrix::test::TestStore;

namespace {

class ReadLogFileTest : public ::testing::Test {
protected:
    TestStore store;
    ViewRules rules;

    // Reads the given log of host PC1 under the fixture's rules as they are at the time of the
    // call, so a test can change the rules between two reads.
    LogFileRead read(const char* log, LogKind kind, bool appAuditFailures = false)
    {
        return readLogFile(store.filePath(QStringLiteral("PC1"), log), kind, appAuditFailures, rules);
    }
};

}  // namespace

TEST_F(ReadLogFileTest, AcceptedTypesBecomeRowsAndEveryLineIsCounted)
{
    store.write(QStringLiteral("PC1"), "system", {
        record("ERROR", "1"),
        record("Fehler", "2"),
        record("warning", "3"),
        record("Informationen", "4"),
        record("audit success", "5"),                 // not a System type
        "",                                            // too short
        "x",                                           // too short
        "error|01/02/2024|10:11:12",                   // short record
        record("Warnung", "6", "Src", "before|after"),
    });
    const LogFileRead r = read("system", LogKind::System);
    ASSERT_EQ(r.status, LogFileRead::Status::Read);
    // All nine lines count as records, the too-short ones included.
    EXPECT_EQ(r.records, 9);
    EXPECT_EQ(r.lastShownCount, 8);
    // The five System types in either language become rows, as does the short record; the audit
    // success and the two too-short lines give no row.
    EXPECT_EQ(column(r.rows, 0), (QStringList{"ERROR", "Fehler", "warning", "Informationen", "error", "Warnung"}));
    EXPECT_EQ(icons(r.rows), (std::vector<int>{4, 4, 2, 3, 4, 2}));
    // The bar in "before|after" ends the message field.
    EXPECT_EQ(column(r.rows, 7).last(), "before");
    // Row 4 is the short record, so only its first three fields exist.
    EXPECT_TRUE(r.rows.hasField(4, 2));
    EXPECT_FALSE(r.rows.hasField(4, 3));
    EXPECT_EQ(r.ignored, 0);
    EXPECT_EQ(r.highlighted, 0);
    EXPECT_FALSE(r.alert);
}

TEST_F(ReadLogFileTest, EachLogKeepsToItsTypesAndBoxes)
{
    store.write(QStringLiteral("PC1"), "security", {record("audit success", "1"), record("Audit Failure", "2"),
                                                    record("error", "3"), record("information", "4")});
    store.write(QStringLiteral("PC1"), "application", {record("audit failure", "1"), record("error", "2"),
                                                       record("audit success", "3")});
    LogFileRead sec = read("security", LogKind::Security);
    // Security keeps only its audit types; the error and the information line give no row.
    EXPECT_EQ(column(sec.rows, 4), (QStringList{"1", "2"}));
    EXPECT_EQ(icons(sec.rows), (std::vector<int>{6, 5}));
    EXPECT_EQ(sec.records, 4);

    // With appAuditFailures set, the Application log's audit failure becomes a row with icon 5;
    // without it, only the error is left.
    EXPECT_EQ(column(read("application", LogKind::Application, true).rows, 4), (QStringList{"1", "2"}));
    EXPECT_EQ(icons(read("application", LogKind::Application, true).rows), (std::vector<int>{5, 4}));
    EXPECT_EQ(column(read("application", LogKind::Application, false).rows, 4), (QStringList{"2"}));

    // With the Application error box unticked, the audit failures that fall under it go too, and
    // unticking Security successes leaves only the failure.
    rules.boxes.appErrors = false;
    rules.boxes.secSucc = false;
    EXPECT_TRUE(read("application", LogKind::Application, true).rows.empty());
    EXPECT_EQ(column(read("security", LogKind::Security).rows, 4), (QStringList{"2"}));
}

TEST_F(ReadLogFileTest, IgnoreComesBeforeTheTypeTestAndCountsEveryHiddenLine)
{
    store.write(QStringLiteral("PC1"), "system", {
        record("error", "7036"),
        record("warning", "7036"),         // its box is unticked
        record("audit success", "7036"),   // not a System type
        record("error", "7037"),
        record("error", "1"),
        "error|01/02/2024|10:11:12",       // no Event field
    });
    rules.boxes.sysWarnings = false;
    // The duplicate 7036 entries and a " 7037" that matches nothing, because entries are not
    // trimmed.
    rules.ignoreList = {QStringLiteral("7036"), QStringLiteral("7036"), QStringLiteral(" 7037")};
    LogFileRead r = read("system", LogKind::System);
    // Here the warning and the audit success drop out by type, leaving four rows; the short record
    // shows an empty Event cell.
    EXPECT_EQ(column(r.rows, 4), (QStringList{"7036", "7037", "1", ""}));  // the option is off
    EXPECT_EQ(r.ignored, 0);

    rules.hideIgnored = true;
    r = read("system", LogKind::System);
    // All three 7036 lines are counted, even the warning whose box is off and the audit success
    // that is not a System type, because the ignore test comes before the type test.
    EXPECT_EQ(r.ignored, 3);  // one each, however many entries are equal
    EXPECT_EQ(column(r.rows, 4), (QStringList{"7037", "1", ""}));
    EXPECT_EQ(r.records, 6);
}

TEST_F(ReadLogFileTest, AlertsCountEveryEqualEntryAndPaintTheRow)
{
    store.write(QStringLiteral("PC1"), "application", {record("error", "529"), record("warning", "AbC"),
                                                       record("error", "1"), "error|d|t"});
    // "abc" matches "AbC" without regard to case, and 529 is listed twice.
    rules.alertList = {QStringLiteral("529"), QStringLiteral("abc"), QStringLiteral("529")};
    LogFileRead r = read("application", LogKind::Application);
    EXPECT_EQ(r.highlighted, 0);  // highlighting is off
    EXPECT_FALSE(r.rows.row(0).highlighted);

    rules.highlight = true;
    r = read("application", LogKind::Application);
    // The 529 line matches two entries and the AbC line one, giving 3.
    EXPECT_EQ(r.highlighted, 3);
    EXPECT_TRUE(r.alert);
    ASSERT_EQ(r.rows.size(), 4);
    EXPECT_TRUE(r.rows.row(0).highlighted);
    EXPECT_TRUE(r.rows.row(1).highlighted);
    EXPECT_FALSE(r.rows.row(2).highlighted);
    // Neither the line without an alert code nor the short record without an Event field is
    // painted.
    EXPECT_FALSE(r.rows.row(3).highlighted);
}

TEST_F(ReadLogFileTest, LinesEndAtCrAndUndecodableLinesReadAsWindows1252)
{
    store.writeRaw(QStringLiteral("PC1"), "system",
                   "error|d|t|s|1|u|c|first\nsecond\r"          // a lone LF stays in the message
                   "Fehler|d|t|s|2|u|c|M\xe4rz \x80 \x84\x81\x93\r\n"  // Windows-1252, 0x81 undefined
                   "\xc3\x9c" "berwachung|d|t|s|3|u|c|\xc3\xa9t\xc3\xa9\r\n"  // UTF-8, not a type
                   "warning|d|t|s|4|u|c|\xc3\xa9t\xc3\xa9\r\n"
                   "\xc3\xa9");    // one character is too short; no line end at the end
    const LogFileRead r = read("system", LogKind::System);
    // Five records: a line ends only at CR, so the lone LF stays inside the first message, and the
    // final character counts even with no line end after it.
    EXPECT_EQ(r.records, 5);
    EXPECT_EQ(r.lastShownCount, 3);
    // The second line is not valid UTF-8 and is read as Windows-1252; the undefined byte 0x81
    // comes through as U+0081, as the expected text shows.
    EXPECT_EQ(column(r.rows, 7), (QStringList{"first\nsecond", QString::fromUtf16(u"M\u00e4rz \u20ac \u201e\u0081\u201c"),
                                              QString::fromUtf16(u"\u00e9t\u00e9")}));
}

TEST_F(ReadLogFileTest, LinesLongerThanAReadBlockAreStoredWhole)
{
    // The reader works in 1 MiB blocks: these lines span two, the UTF-8 one
    // with a character cut by the block boundary.
    const QByteArray utf8 = "error|d|t|s|1|u|c|x" + QByteArray("\xc3\xa9").repeated(600000);
    const QByteArray latin1 = "error|d|t|s|2|u|c|" + QByteArray("\xe4").repeated(1100000);
    store.writeRaw(QStringLiteral("PC1"), "system", utf8 + "\r\n" + latin1 + "\r\n");
    const LogFileRead r = read("system", LogKind::System);
    ASSERT_EQ(r.rows.size(), 2);
    // mid(18) drops the 18 bytes of the first seven fields and their bars, leaving the message
    // from its x onward.
    EXPECT_EQ(r.rows.fieldUtf8(0, 7), utf8.mid(18));
    // The Latin-1 line is not valid UTF-8, so it is stored re-encoded, with each 0xE4 byte as the
    // two UTF-8 bytes of ä.
    EXPECT_EQ(r.rows.fieldUtf8(1, 7), QByteArray("\xc3\xa4").repeated(1100000));
}

TEST_F(ReadLogFileTest, MissingAndUnreadableFiles)
{
    EXPECT_EQ(read("system", LogKind::System).status, LogFileRead::Status::Missing);
    // A folder in place of the file exists but cannot be read as one, which gives Unreadable with
    // an error text.
    QDir().mkpath(store.filePath(QStringLiteral("PC1"), "system"));
    const LogFileRead r = read("system", LogKind::System);
    EXPECT_EQ(r.status, LogFileRead::Status::Unreadable);
    EXPECT_FALSE(r.error.isEmpty());
}

namespace {

// A window stand-in that writes down what a load does, in order.
class RecordingTarget : public LoadTarget, public StatusPanels {
public:
    QString folder;
    ViewRules rules;
    // With more than one host selected, ViewEventLog only empties the lists.
    int selectedHosts = 1;
    // One list for each LogKind, indexed by the enum value, as eventList reads it.
    EventListModel lists[3];
    QStringList trace;
    QString panels[5];
    // The last picture of each tab, held at the tab number minus one.
    int tabs[3] = {0, 0, 0};

    QString logFolder() override { return folder; }
    ViewRules viewRules() override
    {
        trace.append(QStringLiteral("rules"));
        return rules;
    }
    EventListModel& eventList(LogKind kind) override { return lists[static_cast<int>(kind)]; }
    int selectedHostCount() override { return selectedHosts; }
    void setTabPicture(int tab, int picture) override
    {
        tabs[tab - 1] = picture;
        trace.append(QStringLiteral("tab %1=%2").arg(tab).arg(picture));
    }
    StatusPanels& statusPanels() override { return *this; }
    // Writes down the row counts of the three lists before it runs the read, so the trace shows
    // what had already been emptied or loaded.
    void readAside(const std::function<void()>& read) override
    {
        trace.append(QStringLiteral("read sys=%1 app=%2 sec=%3")
                         .arg(lists[0].rowCount())
                         .arg(lists[1].rowCount())
                         .arg(lists[2].rowCount()));
        read();
    }
    void setBusy(Busy scope, bool on) override
    {
        trace.append(QStringLiteral("busy %1 %2")
                         .arg(scope == Busy::Application ? QStringLiteral("app") : QStringLiteral("window"),
                              on ? QStringLiteral("on") : QStringLiteral("off")));
    }
    void setPanelText(int panel, const QString& text) override
    {
        panels[panel - 1] = text;
        trace.append(QStringLiteral("panel %1: %2").arg(panel).arg(text));
    }
    QString panelText(int panel) const override { return panels[panel - 1]; }

    // One old row in each list, so that a count of 0 in the trace proves the load emptied that
    // list.
    void prefill()
    {
        for (EventListModel& list : lists) {
            EventRows rows;
            rows.append(QByteArrayView("error|old"), 4);
            list.appendRows(std::move(rows));
        }
    }
};

class LoadProceduresTest : public ::testing::Test {
protected:
    TestStore store;
    RecordingTarget target;

    void SetUp() override
    {
        target.folder = store.logFolder();
        // The lines give Security 2 rows, System 2 rows plus a too-short line, and Application 1
        // or 2 rows depending on whether audit failures are allowed.
        store.write(QStringLiteral("PC1"), "security", {record("audit success", "1"), record("audit failure", "2")});
        store.write(QStringLiteral("PC1"), "system", {record("error", "3"), record("warning", "4"), "x"});
        store.write(QStringLiteral("PC1"), "application", {record("audit failure", "5"), record("information", "6")});
        target.prefill();
    }
};

}  // namespace

TEST_F(LoadProceduresTest, ViewEventLogLoadsSecuritySystemApplicationEachReadAside)
{
    ViewEventLog(target, QStringLiteral("PC1"));
    // The first aside read finds every list already emptied. The rules are fetched again before
    // each log is read, in the order Security, System, Application. Total is 7, the lines of all
    // three files (2 + 3 + 2), not the 6 rows shown.
    EXPECT_EQ(target.trace, (QStringList{
        "panel 1: Please wait ...",
        "busy app on",
        "read sys=0 app=0 sec=0",  // the store put right first
        "rules",
        "read sys=0 app=0 sec=0",
        "panel 3: Loading record ... 1 of security log",
        "rules",
        "read sys=0 app=0 sec=2",
        "panel 3: Loading record ... 1 of System log",
        "rules",
        "read sys=2 app=0 sec=2",
        "panel 3: Loading record ... 1 of Application log",
        "tab 1=1", "tab 3=1", "tab 2=1",
        "busy app off",
        "panel 1: ",
        "panel 3: Total: 7 events    Ignored:0    Highlighted:0",
    }));
    EXPECT_EQ(target.lists[1].icon(0), 5);  // the Application log's audit failure
}

TEST_F(LoadProceduresTest, ViewEventLogWithSeveralHostsSelectedOnlyEmptiesTheLists)
{
    target.selectedHosts = 2;
    target.setPanelText(3, QStringLiteral("earlier"));
    target.trace.clear();
    ViewEventLog(target, QStringLiteral("PC1"));
    // No read, rules or busy state: the lists are emptied and panel 1 is reset.
    EXPECT_EQ(target.trace, (QStringList{"panel 1: Please wait ...", "panel 1: "}));
    for (const EventListModel& list : target.lists)
        EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(target.panels[2], "earlier");
}

TEST_F(LoadProceduresTest, ShowRecordsReloadsOneLogUnderTheWindowsHourglass)
{
    // Only event 3 lies in the System log, so Highlighted is 1 and only tab 1 gets picture 2; the
    // name "SYSTEM" still picks the System log.
    target.rules.alertList = {QStringLiteral("1"), QStringLiteral("3")};
    target.rules.highlight = true;
    ShowRecords(target, QStringLiteral("PC1"), QStringLiteral("SYSTEM"));
    EXPECT_EQ(target.trace, (QStringList{
        "panel 1: Please wait ...",
        "busy window on",
        "read sys=1 app=1 sec=1",  // the store put right first
        "rules",
        "read sys=0 app=1 sec=1",  // after emptying the System list
        "panel 3: Loading record ... 1 of System log",
        "tab 1=2", "tab 3=1", "tab 2=1",  // only the reloaded log can raise its tab
        "busy window off",
        "panel 1: ",
        "panel 3: Total: 3 events    Ignored:0    Highlighted:1",
    }));
}

TEST_F(LoadProceduresTest, ShowRecordsOfTheApplicationLogLeavesAuditFailuresOut)
{
    ShowRecords(target, QStringLiteral("PC1"), QStringLiteral("application"));
    // The Application log is reloaded with its audit failure left out, yet both of its lines count
    // in the total.
    EXPECT_TRUE(target.trace.contains("read sys=1 app=0 sec=1"));  // the list emptied first
    ASSERT_EQ(target.lists[1].rowCount(), 1);
    EXPECT_EQ(target.lists[1].cell(0, 4), "6");
    EXPECT_EQ(target.panels[2], "Total: 2 events    Ignored:0    Highlighted:0");

    target.trace.clear();
    // An unknown log name fetches no rules and reads nothing, and the total is 0.
    ShowRecords(target, QStringLiteral("PC1"), QStringLiteral("other"));
    EXPECT_FALSE(target.trace.contains("rules"));
    EXPECT_EQ(target.panels[2], "Total: 0 events    Ignored:0    Highlighted:0");
}

TEST_F(LoadProceduresTest, MissingFilesLeaveTheirListsEmptyAndOnlySecurityIsReported)
{
    QFile::remove(store.filePath(QStringLiteral("PC1"), "security"));
    QFile::remove(store.filePath(QStringLiteral("PC1"), "application"));
    ViewEventLog(target, QStringLiteral("PC1"));
    // Only the missing Security file is reported, before System loads; panel 1 is emptied again at
    // the end.
    const qsizetype message = target.trace.indexOf("panel 1: No Security Event log");
    ASSERT_GE(message, 0);
    EXPECT_LT(message, target.trace.indexOf("panel 3: Loading record ... 1 of System log"));
    EXPECT_EQ(target.trace.count("rules"), 1);  // only the System file was read
    EXPECT_EQ(target.trace.filter("read ").size(), 2);  // the store put right, no read of a missing file
    EXPECT_EQ(target.panels[0], "");
    EXPECT_EQ(target.lists[2].rowCount(), 0);
    EXPECT_EQ(target.lists[1].rowCount(), 0);
    EXPECT_EQ(target.panels[2], "Total: 3 events    Ignored:0    Highlighted:0");
}

TEST_F(LoadProceduresTest, HostTextsThatCouldLeaveTheStoreAreRefused)
{
    // Data/../evil_system.log would be the log folder's own file.
    store.write(QStringLiteral("../evil"), "system", {record("error", "1")});
    ViewEventLog(target, QStringLiteral("../evil"));
    EXPECT_EQ(target.lists[0].rowCount(), 0);
    EXPECT_EQ(target.panels[2], "Total: 0 events    Ignored:0    Highlighted:0");
    EXPECT_TRUE(target.panels[0].contains("../evil")) << target.panels[0].toStdString();
    EXPECT_FALSE(target.trace.contains("panel 1: No Security Event log"));
}

TEST_F(LoadProceduresTest, AnUnreadableFileIsNamedInThePanelAtTheEnd)
{
    QFile::remove(store.filePath(QStringLiteral("PC1"), "system"));
    // A folder in place of the System file: the other two logs still load their two rows each, and
    // panel 1 ends with the reason instead of being emptied.
    QDir().mkpath(store.filePath(QStringLiteral("PC1"), "system"));
    ViewEventLog(target, QStringLiteral("PC1"));
    EXPECT_TRUE(target.panels[0].startsWith("Cannot read ")) << target.panels[0].toStdString();
    EXPECT_EQ(target.lists[2].rowCount(), 2);
    EXPECT_EQ(target.lists[1].rowCount(), 2);
}

TEST_F(LoadProceduresTest, AStoreFolderSpelledInAnotherCaseIsUsed)
{
    // The Data folder, renamed to lower case, is still found.
    QDir(store.logFolder()).rename(QStringLiteral("Data"), QStringLiteral("data"));
    ViewEventLog(target, QStringLiteral("PC1"));
    EXPECT_EQ(target.lists[0].rowCount(), 2);
}
