/*
 * Tests the alert-pattern and ignore lists of the main window, as seen through their widgets and
 * the two data files behind them. Each test writes files into the fixture's data folder before
 * start(), fills the text boxes and clicks buttons, then compares the list rows, the raw file
 * bytes, status panel 1 and any prompts. The bytes are compared exactly, so line endings and blank
 * lines are part of what is checked.
 */
#include "report_list.h"
#include "support/main_window_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace corvatrix;
using corvatrix::test::MainWindowFixture;

namespace {

// Helpers that reach the main window's widgets by object name through the fixture's child<T>.
class AlertIgnoreTest : public MainWindowFixture {
protected:
    // setText is used instead of simulated key presses, so the box needs no focus and no event
    // loop.
    void type(const char* box, const QString& text) const { child<QLineEdit>(box)->setText(text); }
    void click(const char* button) const { child<QPushButton>(button)->click(); }
};

}  // namespace

TEST_F(AlertIgnoreTest, ListsLoadAtStartUpInFileOrder)
{
    // The alert file holds an empty line and a line of two spaces. The expected rows keep "  " but
    // drop the empty line, so only truly empty lines are skipped on load, and the rows keep file
    // order.
    writeDataFile("alertpatterns.txt", "529\r\n\r\n  \r\n680\r\n");
    writeDataFile("ignorelist.txt", "7036\r\n");
    start();
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529", "  ", "680"}));
    EXPECT_EQ(listItems("IgnoreList"), (QStringList{"7036"}));
    EXPECT_EQ(child<ReportList>("AlertList")->horizontalHeaderItem(0)->text(), "Alert Pattern Strings");
    EXPECT_EQ(child<ReportList>("IgnoreList")->toolTip(), "Ignored event list (will not be shown in the view)");
}

// Adding the same text twice gives two rows, so nothing is de-duplicated. Each alert add writes
// its text plus a blank line ("529\r\n\r\n"), but an empty ignore box writes nothing at all, which
// is the difference the name refers to.
TEST_F(AlertIgnoreTest, AddAppendsAndEmptyBoxesDifferPerList)
{
    start();
    type("TxtAlert", QStringLiteral("529"));
    click("Command1");
    type("TxtAlert", QStringLiteral("529"));
    click("Command1");
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529", "529"}));
    EXPECT_EQ(child<QLineEdit>("TxtAlert")->text(), "");
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray("529\r\n\r\n529\r\n\r\n"));

    click("Command1");  // empty alert box: two empty lines, the list unchanged
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray("529\r\n\r\n529\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(listItems("AlertList").size(), 2);

    click("Command2");  // empty ignore box: nothing at all
    // The ignore file stays empty after the empty add, unlike the alert file above.
    EXPECT_EQ(dataFile("ignorelist.txt"), QByteArray());
    type("txtIgnore", QStringLiteral("7036"));
    click("Command2");
    EXPECT_EQ(listItems("IgnoreList"), (QStringList{"7036"}));
    EXPECT_EQ(window->panelText(1), "");
}

// Deleting matches without regard to case: "aBc" removes abc, ABC and Abc. The rewritten file is
// "529\r\n\r\n", the same text-plus-blank-line form that add writes, and the blank line of the
// source is gone.
TEST_F(AlertIgnoreTest, DeleteRemovesEveryEntryEqualIgnoringCase)
{
    writeDataFile("alertpatterns.txt", "abc\r\n529\r\nABC\r\n\r\nAbc\r\n");
    start();
    // Row 2 counts from zero and is "ABC"; clicking it copies its text into the box. The case is
    // then changed on purpose before the delete.
    child<ReportList>("AlertList")->rowClicked(2);
    EXPECT_EQ(child<QLineEdit>("TxtAlert")->text(), "ABC");
    type("TxtAlert", QStringLiteral("aBc"));
    click("Command6");
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529"}));
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray("529\r\n\r\n"));
    EXPECT_EQ(child<QLineEdit>("TxtAlert")->text(), "");

    // Deleting an entry that the empty ignore list does not hold still rewrites the file, which
    // leaves a single line break.
    type("txtIgnore", QStringLiteral("nothing"));
    click("Command8");
    EXPECT_EQ(dataFile("ignorelist.txt"), QByteArray("\r\n"));
}

// The file is deleted under the running window. The next add reports the change in panel 1,
// recreates the file empty and clears the list, and the typed entry is not written. No message box
// is shown.
TEST_F(AlertIgnoreTest, FileRemovedWhileRunningIsCreatedAndTheEntryLost)
{
    writeDataFile("alertpatterns.txt", "529\r\n");
    writeDataFile("ignorelist.txt", "1\r\n");
    start();
    QFile::remove(dataFolder() + QStringLiteral("/alertpatterns.txt"));
    type("TxtAlert", QStringLiteral("680"));
    click("Command1");
    EXPECT_EQ(window->panelText(1), "Alert Pattern file modified..");
    EXPECT_EQ(dataFile("alertpatterns.txt"), QByteArray());
    EXPECT_TRUE(listItems("AlertList").isEmpty());

    QFile::remove(dataFolder() + QStringLiteral("/ignorelist.txt"));
    type("txtIgnore", QStringLiteral("1"));
    click("Command8");
    EXPECT_EQ(window->panelText(1), "Ignore list modified..");
    EXPECT_TRUE(listItems("IgnoreList").isEmpty());
    EXPECT_TRUE(prompts.messages.empty());
}

// With the path turned into a folder, both delete (Command6) and add (Command1) show a prompt that
// names the file, and they leave the list and the typed text as they were.
TEST_F(AlertIgnoreTest, UnusableFileLeavesTheListAndTellsTheUser)
{
    writeDataFile("alertpatterns.txt", "529\r\n");
    start();
    // The file becomes a folder: it can be neither read nor written.
    const QString path = dataFolder() + QStringLiteral("/alertpatterns.txt");
    QFile::remove(path);
    QDir().mkdir(path);
    type("TxtAlert", QStringLiteral("680"));
    click("Command6");
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529"}));
    EXPECT_EQ(child<QLineEdit>("TxtAlert")->text(), "680") << "the typed text is kept";
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("alertpatterns.txt")));
    click("Command1");
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(listItems("AlertList"), (QStringList{"529"}));
}
