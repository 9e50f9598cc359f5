/*
 * Drives the Event Details window through the viewer fixture. Each test writes log lines for host
 * PC1 into the fixture's store, starts the viewer, opens the window on a list row, then reads its
 * labels, status text, picture index and cursor. The helper class finds the window's children by
 * object name, so renaming a widget breaks every test that reads it. Stepping is done by clicking
 * the CmdUp and CmdDown buttons. The asserts check both the window and the selection it leaves in
 * the list.
 */
#include "event_details_window.h"
#include "fitted_label.h"
#include "gui/viewer_fixture.h"
#include "long_text_box.h"
#include "support/window_fit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace corvatrix;
using corvatrix::test::record;
using corvatrix::test::ViewerFixture;

namespace {

class EventDetailsTest : public ViewerFixture {
protected:
    EventDetailsWindow* details() const { return viewer()->detailsWindow(); }
    // txtDesc is a LongTextBox rather than a QLabel, so it is looked up by its own type; every
    // other name is read as a QLabel and gives its shown text.
    QString field(const char* name) const
    {
        if (QString::fromLatin1(name) == QLatin1String("txtDesc"))
            return details()->findChild<LongTextBox*>(QStringLiteral("txtDesc"))->text();
        return details()->findChild<QLabel*>(QLatin1String(name))->text();
    }
    // St1 carries the Begining of Log and End of Log messages; an empty status means the last step
    // moved to another row.
    QString status() const { return field("St1"); }
    void press(const char* button) const { details()->findChild<QPushButton*>(QLatin1String(button))->click(); }

    // Selects the row and opens the window on it as a double-click does.
    void open(const char* list, int row) const
    {
        selectRow(list, row);
        viewer()->listDoubleClick(this->list(list));
        ASSERT_NE(details(), nullptr);
    }
    int selectedRow(const char* name) const
    {
        const QModelIndexList rows = list(name)->selectionModel()->selectedRows();
        // Returns -1 unless exactly one row is selected, so an empty or multiple selection fails
        // the equality asserts instead of passing as row 0.
        return rows.size() == 1 ? rows.first().row() : -1;
    }

    // Ten System rows: event codes 1..10, types cycling through the words.
    void writeTenRows() const
    {
        QList<QByteArray> lines;
        // Row i takes types[(i-1)%5], so row 3 gets information, row 4 gets ERROR and row 7 gets
        // error again; the cycle mixes letter case with a translated word.
        const char* types[] = {"error", "Warnung", "information", "ERROR", "warning"};
        for (int i = 1; i <= 10; ++i)
            lines.append(record(types[(i - 1) % 5], QByteArray::number(i), "Src" + QByteArray::number(i),
                                "line " + QByteArray::number(i)));
        logStore.write(QStringLiteral("PC1"), "system", lines);
    }
    void startOnPc1()
    {
        startViewer();
        addHosts({QStringLiteral("PC1")});
        // The store is read during this call, so any lines for PC1 must be written before it.
        view(QStringLiteral("PC1"));
    }
};

}  // namespace

TEST_F(EventDetailsTest, DoubleClickOpensTheSelectedRowWithItsCursorAndCaption)
{
    QList<QByteArray> lines;
    // Twelve Application rows where only row 5 differs: it has an audit failure type and a message
    // whose ~ the window turns into a line break.
    for (int i = 1; i <= 12; ++i)
        lines.append(record(i == 5 ? "audit failure" : "information", QByteArray::number(i), "App",
                            i == 5 ? "first~second" : "m"));
    logStore.write(QStringLiteral("PC1"), "application", lines);
    startOnPc1();
    window->selectMainTab(2);
    QTableView* app = list("ApplicationList");
    // Index 4 is the fifth row; scrolling to it first makes rowPoint land on a visible cell.
    app->scrollTo(model("ApplicationList")->index(4, 0));
    // A double-click comes after the press of its first click.
    QTest::mouseClick(app->viewport(), Qt::LeftButton, {}, rowPoint("ApplicationList", 4));
    QTest::mouseDClick(app->viewport(), Qt::LeftButton, {}, rowPoint("ApplicationList", 4));

    ASSERT_NE(details(), nullptr);
    EXPECT_TRUE(details()->isVisible());
    EXPECT_EQ(details()->objectName(), "Form2");
    EXPECT_EQ(details()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(details()->windowTitle(), "Application Log ");
    EXPECT_FALSE(details()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The cursor holds strings: listIndex is one-based, so index 4 gives "5", and listSize is the
    // row count.
    const DetailsCursor cursor = details()->detailsCursor();
    EXPECT_EQ(cursor.listName, "application");
    EXPECT_EQ(cursor.listIndex, "5");
    EXPECT_EQ(cursor.listSize, "12");
    EXPECT_EQ(details()->currentPosition(), 5);
    // audit failure maps to picture 5; later tests show information as 3 and audit success as 4.
    EXPECT_EQ(details()->typePicture(), 5);
    EXPECT_EQ(field("lblType"), "audit failure");
    // The date, time, user and computer asserted here are the values record gives when called with
    // only type, code, source and message.
    EXPECT_EQ(field("lbldate"), "01/02/2024");
    EXPECT_EQ(field("lblTime"), "10:11:12");
    EXPECT_EQ(field("lblSource"), "App");
    EXPECT_EQ(field("lblEventID"), "5");
    EXPECT_EQ(field("lblUser"), "N/A");
    EXPECT_EQ(field("lblComputer"), "HOST1");
    EXPECT_EQ(field("txtDesc"), "first\nsecond");
    // A fresh open shows no boundary message.
    EXPECT_EQ(status(), "");
}

TEST_F(EventDetailsTest, StepsDownAndUpSelectingTheRowInTheList)
{
    writeTenRows();
    startOnPc1();
    open("SystemList", 2);  // row 3
    EXPECT_EQ(details()->typePicture(), 3);

    // Each step loads the next row, picks the picture from its type text and moves the list
    // selection. Row 4's ERROR maps to picture 2 whatever the letter case.
    press("CmdDown");
    EXPECT_EQ(field("lblEventID"), "4");
    EXPECT_EQ(field("lblType"), "ERROR");
    EXPECT_EQ(details()->typePicture(), 2);
    EXPECT_EQ(details()->detailsCursor().listIndex, "4");
    EXPECT_EQ(selectedRow("SystemList"), 3);
    EXPECT_EQ(status(), "");

    press("CmdUp");
    press("CmdUp");
    EXPECT_EQ(field("lblEventID"), "2");
    EXPECT_EQ(details()->typePicture(), 1);  // Warnung
    EXPECT_EQ(selectedRow("SystemList"), 1);
    // From event 2 the first Up reaches event 1. The second finds no row above, so event 1 stays
    // shown and the status is set.
    press("CmdUp");
    press("CmdUp");
    EXPECT_EQ(status(), "Begining of Log");
    EXPECT_EQ(field("lblEventID"), "1");
    // Any step that moves clears the status again.
    press("CmdDown");
    EXPECT_EQ(status(), "");
    EXPECT_EQ(field("lblEventID"), "2");

    // Eight steps from event 2 reach event 10, the last row, still with no message; only the step
    // past it sets End of Log.
    for (int i = 0; i < 8; ++i)
        press("CmdDown");
    EXPECT_EQ(field("lblEventID"), "10");
    EXPECT_EQ(status(), "");
    press("CmdDown");
    EXPECT_EQ(status(), "End of Log");
    EXPECT_EQ(field("lblEventID"), "10");
    // The cursor stays on the last row, so the next Up goes to event 9.
    EXPECT_EQ(details()->detailsCursor().listIndex, "10");
    press("CmdUp");
    EXPECT_EQ(field("lblEventID"), "9");
    EXPECT_EQ(status(), "");
}

TEST_F(EventDetailsTest, TheOnlyRowGivesBothMessagesAndUnknownTypesKeepThePicture)
{
    // With a single row, Down and Up both hit a boundary, and each message replaces the other.
    logStore.write(QStringLiteral("PC1"), "security", {record("audit success", "528")});
    startOnPc1();
    open("SecurityList", 0);
    EXPECT_EQ(details()->windowTitle(), "Security Log: ");
    press("CmdDown");
    EXPECT_EQ(status(), "End of Log");
    press("CmdUp");
    EXPECT_EQ(status(), "Begining of Log");
    EXPECT_EQ(details()->typePicture(), 4);

    // Rows the search writes may carry any type text.
    EventRows rows;
    // The row is appended straight to the model, not through the log store, so its type text is
    // not one the store's files supplied.
    rows.append(QByteArrayView("Critical|d|t|s|9"), 0);
    model("SecurityList")->appendRows(std::move(rows));
    // The cursor is set back to row 1 of 2 and Activate re-reads it, so the next Down reaches the
    // appended row.
    details()->setDetailsCursor({QStringLiteral("security"), QStringLiteral("1"), QStringLiteral("2")});
    details()->Activate();
    press("CmdDown");
    EXPECT_EQ(field("lblType"), "Critical");
    // An unknown type text shows as written but leaves the earlier picture, 4, in place.
    EXPECT_EQ(details()->typePicture(), 4);
}

TEST_F(EventDetailsTest, MissingCellsKeepTheirEarlierTexts)
{
    // Row 1 holds only type, date and time; row 2 is a full record.
    logStore.write(QStringLiteral("PC1"), "system", {"error|01/02/2024|10:11:12", record("warning", "7", "Src", "m")});
    startOnPc1();
    open("SystemList", 0);
    EXPECT_EQ(field("lblTime"), "10:11:12");
    // Cells the row lacks show the window's initial texts: "-" for labels and empty for the
    // description.
    EXPECT_EQ(field("lblSource"), "-");
    EXPECT_EQ(field("lblEventID"), "-");
    EXPECT_EQ(field("txtDesc"), "");
    // After Down and Up, the cells row 1 lacks keep row 2's values, so a missing cell never blanks
    // a label.
    press("CmdDown");
    press("CmdUp");
    EXPECT_EQ(field("lblType"), "error");
    EXPECT_EQ(field("lblEventID"), "7");  // row 1 has none: the text stays
    EXPECT_EQ(field("txtDesc"), "m");
}

TEST_F(EventDetailsTest, FieldsThatLookLikeMarkupShowTheirStoredText)
{
    // Each field holds tags or an entity; a label that read them as rich text would show text
    // different from what it stores.
    logStore.write(QStringLiteral("PC1"), "system", {"error|<b>1/2</b>|t|a &lt; b|<i>7</i>|<p>u|c|m"});
    startOnPc1();
    open("SystemList", 0);
    for (const char* name : {"lbldate", "lblSource", "lblEventID", "lblUser"}) {
        auto* label = details()->findChild<QLabel*>(QLatin1String(name));
        // What the user sees, read back through a selection of the whole text.
        label->setSelection(0, static_cast<int>(label->text().size()));
        // selectedText gives the visible plain text, so matching text() shows no markup was
        // interpreted.
        EXPECT_EQ(label->selectedText().toStdString(), label->text().toStdString()) << name;
    }
    // The entity stays unescaped.
    EXPECT_EQ(field("lblSource"), "a &lt; b");
}

TEST_F(EventDetailsTest, ClipboardLookupAndClose)
{
    logStore.write(QStringLiteral("PC1"), "security",
                {record("audit failure", "529", "Security Audit", "Logon failure~Reason: unknown user")});
    startOnPc1();
    open("SecurityList", 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    press("cmdClipboard");
    // The copy is tab-aligned label and value pairs joined by CRLF, with the message's ~ turned
    // into CRLF. It replaces the earlier clipboard text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Host:\t\tHOST1\r\nLog:\t\tSecurity Log \r\nType:\t\taudit failure\r\nDate:\t\t01/02/2024 10:11:12\r\n"
              "Source:\t\tSecurity Audit\r\nEvent Code:\t529\r\nUsername:\tN/A\r\n"
              "Message:\tLogon failure\r\nReason: unknown user");

    // Command2 passes the lookup address to the shell opener once; the address is built from the
    // row's source and event code.
    press("Command2");
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened.front().first.toString(),
              "http://updates.test/cgi-bin/corvtx.pl?EvtSrc=Security Audit&EvtID=529"
              "&ProdName=Windows Operating System&action=corvatrix");

    press("CmdDown");
    EXPECT_EQ(status(), "End of Log");
    // Command1 closes the window, and details() reads null only after the pending deletes are
    // flushed.
    press("Command1");
    flushDeletes();
    EXPECT_EQ(details(), nullptr);
    // Closing leaves the list selection where the window last put it.
    EXPECT_EQ(selectedRow("SecurityList"), 0);

    // Opened again it starts from the initial texts.
    logStore.write(QStringLiteral("PC1"), "system", {"Critical|d"});
    // A store write alone reaches no list without a reload, so the row is also appended to the
    // model.
    EventRows rows;
    rows.append(QByteArrayView("Critical|d"), 0);
    model("SystemList")->appendRows(std::move(rows));
    open("SystemList", 0);
    EXPECT_EQ(status(), "");
    // A new window starts from picture 0, no status and "-" labels; nothing carries over from the
    // closed one, and Critical leaves the picture at 0.
    EXPECT_EQ(details()->typePicture(), 0);
    EXPECT_EQ(field("lblSource"), "-");
    EXPECT_EQ(details()->windowTitle(), "System Log: ");
}

TEST_F(EventDetailsTest, AHugeMessageIsCutInTheListButWholeInTheWindowAndOnTheClipboard)
{
    // 100,000 characters with line breaks and letters outside ASCII.
    const QByteArray message = QByteArray("Gr\xc3\xb6\xc3\x9f" "e~zei ").repeated(10000);
    // Each repetition decodes to ten characters, which the assert pins at 100,000 in all.
    const QString whole = QString::fromUtf8(message);
    ASSERT_EQ(whole.size(), 100000);
    logStore.write(QStringLiteral("PC1"), "system", {record("error", "1", "Src", message)});
    startOnPc1();

    EventListModel* list = model("SystemList");
    const QString shown = list->data(list->index(0, 7), Qt::DisplayRole).toString();
    // The list cell is cut to kCellTextLimit characters with an ellipsis added, while cell() keeps
    // the whole text.
    EXPECT_EQ(shown, whole.left(EventListModel::kCellTextLimit) + QChar(0x2026));
    EXPECT_EQ(list->cell(0, 7), whole);

    open("SystemList", 0);
    // The text box shows ~ as a newline, while fields() and the clipboard use CRLF, so the two
    // forms differ in length.
    EXPECT_EQ(field("txtDesc"), QString(whole).replace(u'~', u'\n'));
    const QString described = QString(whole).replace(u'~', QStringLiteral("\r\n"));
    EXPECT_EQ(details()->fields().description, described);
    press("cmdClipboard");
    const QString copied = QGuiApplication::clipboard()->text();
    // Only the tail is compared, since the message comes last in the copied text.
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\r\nMessage:\t") + described)) << copied.size() << " characters copied";
}

TEST_F(EventDetailsTest, AListRefilledWithFewerRowsEndsTheSteps)
{
    writeTenRows();
    startOnPc1();
    // Index 5 is event 6.
    open("SystemList", 5);
    model("SystemList")->clear();  // an audit empties the System list behind the window
    // With the list empty, Down finds no next row: the label keeps event 6 and the status says End
    // of Log.
    press("CmdDown");
    EXPECT_EQ(status(), "End of Log");
    EXPECT_EQ(field("lblEventID"), "6");
    // Up also reports End of Log, because the remembered position 6 is past the emptied list.
    press("CmdUp");
    EXPECT_EQ(status(), "End of Log");
    EXPECT_EQ(details()->currentPosition(), 6);
}

TEST_F(EventDetailsTest, RowsBeyond32767StepLikeAnyOther)
{
    QByteArray bytes;
    // 40,000 rows put indexes past 32767, the largest signed 16-bit value.
    for (int i = 1; i <= 40000; ++i)
        bytes += record("information", QByteArray::number(i)) + "\r\n";
    logStore.writeRaw(QStringLiteral("PC1"), "system", bytes);
    startOnPc1();
    ASSERT_EQ(model("SystemList")->rowCount(), 40000);
    open("SystemList", 32766);  // row 32767
    // Stepping across that boundary must give event 32768 at index 32767 and keep the one-based
    // cursor text in step.
    press("CmdDown");
    EXPECT_EQ(field("lblEventID"), "32768");
    EXPECT_EQ(details()->detailsCursor().listIndex, "32768");
    EXPECT_EQ(selectedRow("SystemList"), 32767);
    press("CmdDown");
    // Down then Up lands back on event 32768 with no message, so the position did not wrap.
    press("CmdUp");
    EXPECT_EQ(field("lblEventID"), "32768");
    EXPECT_EQ(status(), "");
}

// Fields read from a host can be of any length: the window stays on a small
// screen, and a field cut short offers its whole text as its tooltip.
TEST_F(EventDetailsTest, LongFieldsKeepTheWindowOnASmallScreen)
{
    // Each of the three fields is over 150 characters, far wider than the screen the window must
    // fit.
    const QByteArray source = "Microsoft-Windows-" + QByteArray(150, 'S');
    const QByteArray user = "CORP\\" + QByteArray(150, 'u');
    const QByteArray computer = QByteArray(150, 'c') + ".corp.example";
    logStore.write(QStringLiteral("PC1"), "system", {"error|1/2/2024|t|" + source + "|7|" + user + "|" + computer + "|m"});
    startOnPc1();
    open("SystemList", 0);
    EXPECT_TRUE(test::fitsSmallScreen(details()));
    EXPECT_LE(details()->width(), 640);
    for (const auto& [name, text] : {std::pair{"lblSource", source}, {"lblUser", user}, {"lblComputer", computer}}) {
        // The three long fields are FittedLabels: text() keeps the whole value, and shownToolTip
        // returns it too.
        auto* label = details()->findChild<FittedLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QLatin1String(text)) << name;
        EXPECT_EQ(label->shownToolTip(), QLatin1String(text)) << name;
    }
}
