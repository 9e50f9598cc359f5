/*
 * Drives the host list's commands through the main window: loading names from text files and from
 * the store's Data folder, adding by the Add Host dialog, exporting, removing rows, deleting each
 * host's event log files, and mouse presses on the list. Most tests queue a file name or an answer
 * on the fixture's prompts and then check what was asked, the host and status texts and panels 1
 * and 4. The immutable-file helper uses Linux inode flags to make one log file impossible to
 * delete, so the test can check that the failure is reported.
 */
#include "host_test_support.h"

#include "add_host_dialog.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace corvatrix;
using corvatrix::test::readBytes;
using corvatrix::test::writeBytes;

namespace {

class HostListTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        HostWindowFixture::SetUp();
        startWithStore();
    }
    // MyMenu is the list's popup menu, found by object name.
    QMenu* myMenu() const { return child<QMenu>("MyMenu"); }
    // The centre of the row's first-column cell, in viewport coordinates, used as the point for
    // mouse presses.
    QPoint rowCentre(int row) const
    {
        return hostList()->visualRect(hostList()->model()->index(row, 0)).center();
    }
};

// Marks a file immutable, so that not even root can delete it, while it lives.
class ImmutableFile {
public:
    // The flag is set at once, and on failure errno is kept, so unsupported() and error() can tell
    // why afterwards.
    explicit ImmutableFile(const QString& path) : path_(QFile::encodeName(path))
    {
        on_ = set(true);
        error_ = on_ ? 0 : errno;
    }
    // The flag is cleared only if this object set it, so a failed set leaves the file as it was.
    ~ImmutableFile()
    {
        if (on_)
            set(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool on() const { return on_; }
    bool unsupported() const { return test::fileSystemLacksFlag(error_); }
    QString error() const { return QString::fromLocal8Bit(std::strerror(error_)); }

private:
    // Reads the current inode flags and writes them back with only FS_IMMUTABLE_FL changed. It
    // returns false if the open or either ioctl fails.
    bool set(bool immutable) const
    {
        const int fd = ::open(path_.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // If GETFLAGS fails, done is false, and the && below skips SETFLAGS, so flags never
        // written with the default 0.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        // errno is saved before close() can overwrite it, so the caller sees the error of the
        // ioctl.
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    QByteArray path_;
    bool on_ = false;
    int error_ = 0;
};

// The filter list expected in both the load and the export file dialogs.
const QList<FileFilter> kTextFilters{{"Text File (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};

}  // namespace

TEST_F(HostListTest, LoadFromHostListFile)
{
    const QString file = dir.filePath(QStringLiteral("hosts.txt"));
    // A blank line is skipped, the leading blank of " srv2" is kept, the duplicate srv1 is kept,
    // and the last line loads without a line end; each name is upper-cased.
    writeBytes(file, "srv1\r\n\r\n srv2\r\nsrv1");
    addHosts({"OLD"});
    prompts.setNextFileName(file);
    window->toolbarButtonClick(2);  // the toolbar's "Load hosts from list"

    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].initialFolder, QDir::homePath());  // for "c:\"
    EXPECT_EQ(prompts.fileRequests[0].filters, kTextFilters);
    EXPECT_EQ(prompts.fileRequests[0].title, "");
    EXPECT_EQ(hostTexts(), (QStringList{"SRV1", " SRV2", "SRV1"}));
    EXPECT_EQ(statusTexts(), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(panel(4), "3 hosts");

    // Cancel keeps the list and still shows its count.
    hostList()->selectRow(0);
    // Removing leaves the count at "3 hosts"; the cancelled load that follows keeps the list but
    // recounts it as "2 hosts".
    trigger("removehost");
    EXPECT_EQ(panel(4), "3 hosts");
    prompts.setNextFileName(std::nullopt);
    trigger("loadfrmlist");
    EXPECT_EQ(hostTexts(), (QStringList{" SRV2", "SRV1"}));
    EXPECT_EQ(panel(4), "2 hosts");

    // A typed name of a file that is not there: the list is emptied, the
    // command ends and says so.
    const QString missing = dir.filePath(QStringLiteral("nothere.txt"));
    prompts.setNextFileName(missing);
    trigger("loadfrmlist");
    // A missing file still empties the list first; panel 1 then names the path, and the busy
    // cursor is restored.
    EXPECT_TRUE(hostTexts().isEmpty());
    EXPECT_EQ(panel(4), "0 hosts");
    EXPECT_TRUE(panel(1).contains(missing)) << panel(1).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A list written on Linux, or by Windows PowerShell (UTF-16 with its mark),
// loads one host a line and is exported with Windows line ends.
TEST_F(HostListTest, HandWrittenListsLoadOneHostALine)
{
    const QString file = dir.filePath(QStringLiteral("hosts.txt"));
    const QString powershell = QStringLiteral("\uFEFFdc01\r\nws-17\r\n");
    // The third entry holds the string's UTF-16 code units in host byte order, the byte-order mark
    // first.
    const QByteArray lists[] = {
        "dc01\nws-17\n",
        "dc01\r\nws-17",
        QByteArray(reinterpret_cast<const char*>(powershell.utf16()), powershell.size() * 2),
    };
    for (const QByteArray& bytes : lists) {
        writeBytes(file, bytes);
        prompts.setNextFileName(file);
        trigger("loadfrmlist");
        EXPECT_EQ(hostTexts(), (QStringList{"DC01", "WS-17"})) << bytes.toHex().toStdString();
        EXPECT_EQ(panel(4), "2 hosts");
    }
    const QString chosen = dir.filePath(QStringLiteral("out"));
    prompts.setNextFileName(chosen);
    trigger("exporthostlist");
    // ".txt" is appended to the chosen name, and every line, the last included, ends in CRLF.
    EXPECT_EQ(readBytes(chosen + ".txt"), "DC01\r\nWS-17\r\n");
}

TEST_F(HostListTest, LoadPreAuditedHostsFromTheStore)
{
    trigger("loadpreaudited");
    EXPECT_EQ(panel(4), "0 hosts");  // no data folder yet

    const QString data = logFolder() + QStringLiteral("Data/");
    writeBytes(data + "host1_system.log", "x\r\n");
    writeBytes(data + "HOST1_application.log", "x\r\n");  // the same host, another case
    writeBytes(data + "host2_security.log", "x\r\n");
    writeBytes(data + "host3_system.log", "");           // empty: not audited into
    writeBytes(data + "loose.log", "x\r\n");
    addHosts({"OLD"});
    window->toolbarButtonClick(3);
    // Names are the file names up to "_": HOST1 and host1 count as one host, the empty host3 file
    // is skipped, and loose.log, having no "_", stays whole; unlike loaded lists, names are not
    // upper-cased.
    EXPECT_EQ(hostTexts(), (QStringList{"HOST1", "host2", "loose.log"}));
    EXPECT_EQ(statusTexts(), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(panel(4), "3 hosts");
}

TEST_F(HostListTest, AddHostDialogEnterAddsEvenAnEmptyNameAddDoesNot)
{
    // The count is set by hand: adding through the dialog leaves it unchanged.
    window->setPanelText(4, QStringLiteral("7 hosts"));
    trigger("addhostmanually");
    auto* form6 = child<AddHostDialog>("Form6");
    ASSERT_TRUE(form6);
    EXPECT_TRUE(form6->isVisible());
    EXPECT_EQ(form6->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(form6->windowTitle(), "Add Host");
    EXPECT_FALSE(form6->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto* box = form6->findChild<QLineEdit*>(QStringLiteral("AddHost"));
    auto* add = form6->findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_TRUE(box && add);
    EXPECT_EQ(add->text(), "Add");

    // Return adds the text upper-cased with its leading blank and empties the box; Enter on an
    // empty box adds an empty host, Add on an empty box adds nothing, and Shift+Return still adds.
    QTest::keyClicks(box, QStringLiteral(" web7"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "");
    QTest::keyClick(box, Qt::Key_Enter);  // empty box: an item with an empty name
    add->click();                         // empty box: nothing
    QTest::keyClicks(box, QStringLiteral("db1"));
    add->click();
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(hostTexts(), (QStringList{" WEB7", "", "DB1", "X"}));
    EXPECT_EQ(statusTexts(), (QStringList{"-", "-", "-", "-"}));
    EXPECT_EQ(panel(4), "7 hosts");

    // Closing discards the dialog; the next opening starts empty.
    QTest::keyClicks(box, QStringLiteral("left over"));
    // Closing deletes the dialog, so after flushDeletes none is found, and the next opening builds
    // a new dialog with an empty box.
    form6->close();
    flushDeletes();
    EXPECT_EQ(window->findChild<AddHostDialog*>(), nullptr);
    trigger("addhostmanually");
    EXPECT_EQ(child<QLineEdit>("AddHost")->text(), "");
    child<AddHostDialog>("Form6")->close();
}

TEST_F(HostListTest, ExportNamesAndOutcomes)
{
    // An empty list asks for no file and only shows the hint.
    trigger("exporthostlist");
    EXPECT_EQ(panel(1), "Populate the hosts for exporting...");
    EXPECT_TRUE(prompts.fileRequests.empty());

    addHosts({"SRV1", " SRV2", ""});
    const QString chosen = dir.filePath(QStringLiteral("out"));
    prompts.setNextFileName(chosen);
    window->toolbarButtonClick(5);
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].title, "Save to..");
    EXPECT_TRUE(prompts.fileRequests[0].save) << "the dialog's button says Save";
    EXPECT_EQ(prompts.fileRequests[0].filters, kTextFilters);
    // An empty host is written as an empty line.
    EXPECT_EQ(readBytes(chosen + ".txt"), "SRV1\r\n SRV2\r\n\r\n");
    EXPECT_EQ(panel(1), "Hosts list exported...");

    prompts.setNextFileName(chosen + ".txt");  // gets a second ".txt"
    trigger("exporthostlist");
    EXPECT_EQ(readBytes(chosen + ".txt.txt"), "SRV1\r\n SRV2\r\n\r\n");

    prompts.setNextFileName(std::nullopt);
    trigger("exporthostlist");
    // A cancelled save clears panel 1.
    EXPECT_EQ(panel(1), "");

    // A path that cannot be written is not reported as exported.
    prompts.setNextFileName(dir.filePath(QStringLiteral("no/such/folder/list")));
    trigger("exporthostlist");
    EXPECT_NE(panel(1), "Hosts list exported...");
    EXPECT_TRUE(panel(1).startsWith("Hosts list not exported")) << panel(1).toStdString();
}

TEST_F(HostListTest, RemoveSelectedHostsLeavesTheCount)
{
    const QString file = dir.filePath(QStringLiteral("five.txt"));
    writeBytes(file, "a\r\nb\r\nc\r\nd\r\ne\r\n");
    prompts.setNextFileName(file);
    trigger("loadfrmlist");
    selectRows({1, 3});
    // Removing rows 1 and 3 keeps the panel at "5 hosts".
    trigger("removehost");
    EXPECT_EQ(hostTexts(), (QStringList{"A", "C", "E"}));
    EXPECT_EQ(panel(4), "5 hosts");
    trigger("removehost");  // nothing selected now
    EXPECT_EQ(hostTexts().size(), 3);
}

TEST_F(HostListTest, DeleteEventLogsAsksFirst)
{
    for (const char* log : {"system", "application", "security"}) {
        writeBytes(dataFile("SRV1", log), "x\r\n");
        writeBytes(dataFile("SRV3", log), "x\r\n");
    }
    writeBytes(dataFile("SRV2", "system"), "x\r\n");
    // Read-only permission does not keep SRV1's system log from being deleted.
    QFile::setPermissions(dataFile("SRV1", "system"), QFileDevice::ReadOwner);  // read-only too
    addHosts({"SRV1", "SRV2", "SRV3"});
    selectRows({0, 1});
    window->setPanelText(1, QStringLiteral("before"));

    // With "No", no file is touched and panel 1 keeps "before".
    prompts.setNextAnswer(Prompts::Answer::No);
    trigger("dellogs");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Are you sure want to delete the logs of the selected hosts?");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(prompts.messages[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_TRUE(QFile::exists(dataFile("SRV1", "system")));
    EXPECT_EQ(panel(1), "before");

    prompts.setNextAnswer(Prompts::Answer::Yes);
    trigger("dellogs");
    for (const char* log : {"system", "application", "security"}) {
        EXPECT_FALSE(QFile::exists(dataFile("SRV1", log))) << log;
        EXPECT_TRUE(QFile::exists(dataFile("SRV3", log))) << log;
    }
    EXPECT_FALSE(QFile::exists(dataFile("SRV2", "system")));
    // Panel 1 shows the last outcome: SRV2 has a system log but neither of its other two logs.
    EXPECT_EQ(panel(1), "Log not found..");  // SRV2 has no security log
    EXPECT_EQ(hostTexts(), (QStringList{"SRV1", "SRV2", "SRV3"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    selectRows({2});
    trigger("dellogs");
    // A host whose three logs all exist is reported by name.
    EXPECT_EQ(panel(1), "Deleted logs of Host SRV3");

    // Nothing selected: nothing deleted, the panel as it was.
    writeBytes(dataFile("SRV1", "system"), "x\r\n");
    window->setPanelText(1, QStringLiteral("kept"));
    hostList()->clearSelection();
    trigger("dellogs");
    EXPECT_TRUE(QFile::exists(dataFile("SRV1", "system")));
    EXPECT_EQ(panel(1), "kept");
}

TEST_F(HostListTest, DeleteEventLogsTellsAFileThatStays)
{
    for (const char* log : {"system", "application", "security"})
        writeBytes(dataFile("SRV1", log), "x\r\n");
    writeBytes(dataFile("SRV2", "system"), "x\r\n");
    const ImmutableFile stuck(dataFile("SRV1", "system"));
    // A file system without the flag skips the test; any other failure to set it means the process
    // lacks the capability.
    if (!stuck.on() && stuck.unsupported())
        GTEST_SKIP() << "this file system cannot make a file immutable: " << stuck.error().toStdString();
    if (!stuck.on())
        CORVATRIX_NEED_UNMET("making a file immutable needs root (CAP_LINUX_IMMUTABLE): " +
                             stuck.error().toStdString());
    addHosts({"SRV1", "SRV2"});
    selectRows({0, 1});
    trigger("dellogs");

    EXPECT_TRUE(QFile::exists(dataFile("SRV1", "system")));
    EXPECT_FALSE(QFile::exists(dataFile("SRV1", "application")));
    EXPECT_FALSE(QFile::exists(dataFile("SRV1", "security")));
    EXPECT_FALSE(QFile::exists(dataFile("SRV2", "system")));
    // The later outcomes do not hide it.
    EXPECT_TRUE(panel(1).startsWith("Cannot delete " + QDir::toNativeSeparators(dataFile("SRV1", "system"))))
        << panel(1).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(HostListTest, DeleteEventLogsKeepsFilesOutsideTheStore)
{
    const QString outside = logFolder() + QStringLiteral("x_system.log");
    writeBytes(outside, "precious\r\n");
    // With the store's naming, "../x" would point to Data/../x_system.log, which is the file
    // outside the Data folder; the command must leave it and report no log.
    addHosts({"../x"});
    selectRows({0});
    trigger("dellogs");
    EXPECT_EQ(readBytes(outside), "precious\r\n");
    EXPECT_EQ(panel(1), "Log not found..");
}

TEST_F(HostListTest, MouseDownHintAndPopupMenu)
{
    QWidget* viewport = hostList()->viewport();
    // On an empty list both buttons show the hint, and the right button opens no menu.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(panel(1), "List Empty. Enumerate or Load hosts");
    window->setPanelText(1, QString());
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(panel(1), "List Empty. Enumerate or Load hosts");
    EXPECT_FALSE(myMenu()->isVisible());

    addHosts({"A", "B", "C"});
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(0));
    EXPECT_EQ(panel(1), "");
    EXPECT_FALSE(myMenu()->isVisible());

    QAction* graph = menuItem(QStringLiteral("graphicalview"));
    struct Case {
        QList<int> selected;
        bool graphEnabled;
    };
    // A right press on a selected row keeps a multiple selection, and "View Graph" is enabled only
    // when exactly one row is selected.
    for (const Case& c : {Case{{0, 2}, false}, Case{{1}, true}, Case{{0, 1, 2}, false}}) {
        selectRows(c.selected);
        window->setPanelText(1, QStringLiteral("old"));
        QTest::mouseClick(viewport, Qt::RightButton, {}, rowCentre(c.selected.first()));
        EXPECT_EQ(hostList()->selectedRowsInOrder(), c.selected);
        EXPECT_TRUE(myMenu()->isVisible());
        EXPECT_EQ(graph->isEnabled(), c.graphEnabled) << c.selected.size();
        EXPECT_EQ(panel(1), "");
        myMenu()->hide();
    }
    // None selected: a right press beside the rows, "View Graph" enabled.
    graph->setEnabled(false);
    hostList()->clearSelection();
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, viewport->height() - 5));
    EXPECT_EQ(hostList()->selectedCount(), 0);
    EXPECT_TRUE(graph->isEnabled());
    EXPECT_TRUE(myMenu()->isVisible());
    myMenu()->hide();
}
