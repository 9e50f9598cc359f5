/*
 * Tests the Settings window reached through the main window: its up-down spinners, the four Save
 * buttons and what they write to the store, saves to a store file that cannot be written, the
 * schedule timer, the folder and file pickers, the window's width, and closing it during a test
 * mail. Widgets are found by object name inside form(), which asks the main window for its current
 * settings window. The fixture's prompts object supplies picker answers and records messages.
 * store().read gives "Not Found" for a key that was never written.
 */
#include "support/main_window_fixture.h"
#include "support/window_system.h"
#include "support/window_fit.h"
#include "up_down.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

using namespace corvatrix;
using corvatrix::test::MainWindowFixture;

namespace {

class SettingsWindowTest : public MainWindowFixture {
protected:
    // Lookups always go through form() so that they reach whichever settings window is loaded now;
    // a closed one is deleted.
    SettingsWindow* form() { return window->settingsWindow(); }
    template <typename T>
    T* field(const char* name)
    {
        // EXPECT_NE is used because gtest's ASSERT macros cannot be used in a function that
        // returns a value. A missing widget is reported by name and null is returned.
        T* w = form()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return field<QLineEdit>(name)->text(); }
    void click(const char* name) { field<QPushButton>(name)->click(); }
};

}  // namespace

TEST_F(SettingsWindowTest, SpinnersWrapAndStop)
{
    start();
    auto* hours = field<UpDown>("UpDown1");
    auto* minutes = field<UpDown>("UpDown3");
    auto* days = field<UpDown>("UpDown2");
    // Hours show two digits ("07") and wrap from 23 to 00 and back.
    hours->setValue(7);
    EXPECT_EQ(text("txtHour"), "07");
    hours->setValue(23);
    hours->stepUp();
    EXPECT_EQ(text("txtHour"), "00");
    EXPECT_EQ(hours->value(), 0);
    hours->stepDown();
    EXPECT_EQ(text("txtHour"), "23");
    EXPECT_EQ(hours->value(), 23);

    // Minutes wrap from 59 to 00 and back.
    minutes->setValue(59);
    minutes->stepUp();
    EXPECT_EQ(text("txtMin"), "00");
    minutes->stepDown();
    EXPECT_EQ(text("txtMin"), "59");

    // Days show no padding and stop at 0 and 20 instead of wrapping.
    days->setValue(5);
    EXPECT_EQ(text("txtretlog"), "5");
    days->setValue(0);
    days->stepDown();
    EXPECT_EQ(days->value(), 0);
    days->setValue(20);
    days->stepUp();
    EXPECT_EQ(days->value(), 20);
    EXPECT_EQ(text("txtretlog"), "20");
}

TEST_F(SettingsWindowTest, SavesStoreTheirTabAndSayItInTheStatusLine)
{
    start();
    field<QLineEdit>("txtLogPath")->setText(QStringLiteral("/srv/store/"));
    // The append option is stored as "append" under AuditOpt.
    field<QRadioButton>("optAppend")->setChecked(true);
    click("cmdAuditSave");
    EXPECT_EQ(form()->statusText(), "Audit Settings Saved....");
    EXPECT_EQ(store().read(QStringLiteral("LogPath")), "/srv/store/");
    EXPECT_EQ(store().read(QStringLiteral("AuditOpt")), "append");

    // Filling in a user name and password alone still leaves usealtcred at "false".
    field<QLineEdit>("TxtUsername")->setText(QStringLiteral("CORP\\auditor"));
    field<QLineEdit>("TxtPassword")->setText(QStringLiteral("pw"));
    click("Command2");
    EXPECT_EQ(form()->statusText(), "Credential Settings Saved....");
    EXPECT_EQ(store().read(QStringLiteral("usealtcred")), "false");

    // Mail: nothing at all unless the three boxes are filled.
    field<QLineEdit>("txtRecipient")->setText(QStringLiteral("ops@example.org"));
    field<QLineEdit>("txtSmtpServer")->setText(QStringLiteral("smtp.example.org"));
    // With only two of the three mail boxes filled, Command3 writes nothing. The status keeps the
    // earlier credential text and mailto stays unwritten.
    click("Command3");
    EXPECT_EQ(form()->statusText(), "Credential Settings Saved....");
    EXPECT_EQ(store().read(QStringLiteral("mailto")), "Not Found");
    field<QLineEdit>("txtSender")->setText(QStringLiteral("corvatrix@example.org"));
    click("Command3");
    EXPECT_EQ(form()->statusText(), "Email Settings Saved....");
    EXPECT_EQ(store().read(QStringLiteral("mailfrom")), "corvatrix@example.org");
}

TEST_F(SettingsWindowTest, SavesAndViewOptionsOverAReadOnlyStoreSayItAndLeaveTheFile)
{
    store().write(QStringLiteral("LogPath"), QStringLiteral("/stored/"));
    start();
    field<QLineEdit>("txtLogPath")->setText(QStringLiteral("/edited/"));
    field<QLineEdit>("txtRecipient")->setText(QStringLiteral("ops@example.org"));
    field<QLineEdit>("txtSmtpServer")->setText(QStringLiteral("smtp.example.org"));
    field<QLineEdit>("txtSender")->setText(QStringLiteral("corvatrix@example.org"));
    const QString refusal = QStringLiteral("Settings not saved: %1 is read-only").arg(settingsPath());
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup;
    // This removes the current-user bits, which depend on who runs the test, so only the owner,
    // group and other bits are compared with readOnly.
    const QFile::Permissions others = ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    // An unreadable file gives a marker rather than empty bytes, so it cannot pass as equal to an
    // empty file.
    auto fileBytes = [this] {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };

    const std::pair<const char*, const char*> saves[] = {
        {"cmdAuditSave", "Audit Settings Saved...."},
        {"Command2", "Credential Settings Saved...."},
        {"Command7", "Schedule Audit Settings Saved...."},
        {"Command3", "Email Settings Saved...."},
    };
    // Each button saves once with the file writable, which shows the normal status, and then again
    // with it read-only. The second save must show the refusal, leave the bytes as they were and
    // keep the permissions unchanged.
    for (const auto& [button, saved] : saves) {
        ASSERT_TRUE(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner));
        click(button);
        EXPECT_EQ(form()->statusText(), QLatin1String(saved));

        ASSERT_TRUE(QFile::setPermissions(settingsPath(), readOnly));
        const QByteArray before = fileBytes();
        click(button);
        EXPECT_EQ(form()->statusText(), refusal) << button;
        EXPECT_EQ(fileBytes(), before) << button;
        EXPECT_EQ(QFileInfo(settingsPath()).permissions() & others, readOnly) << button;
    }

    // A view option from the menu still applies; only storing it fails.
    window->setPanelText(1, QString());
    QAction* grid = menuItem(QStringLiteral("shogrid"));
    grid->trigger();
    EXPECT_TRUE(grid->isChecked());
    EXPECT_TRUE(window->findChild<QTableView*>(QStringLiteral("SystemList"))->showGrid());
    EXPECT_EQ(window->panelText(1), refusal);
    // The menu change was never stored, so the key still reads "Not Found".
    EXPECT_EQ(store().read(QStringLiteral("showgrid")), "Not Found");
    EXPECT_EQ(QFileInfo(settingsPath()).permissions() & others, readOnly);
}

// A store the file system no longer takes (here its folder has become a
// file, which stops root too): the Saves and a view option say so.
TEST_F(SettingsWindowTest, SavesThatCannotBeWrittenSayIt)
{
    store().write(QStringLiteral("LogPath"), QStringLiteral("/stored/"));
    start();
    field<QLineEdit>("txtRecipient")->setText(QStringLiteral("ops@example.org"));
    field<QLineEdit>("txtSmtpServer")->setText(QStringLiteral("smtp.example.org"));
    field<QLineEdit>("txtSender")->setText(QStringLiteral("corvatrix@example.org"));
    // The settings folder is replaced by a plain file with the same name.
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile inTheWay(folder);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString failure = QStringLiteral("Settings not saved: %1 cannot be written").arg(settingsPath());

    for (const char* button : {"cmdAuditSave", "Command2", "Command7", "Command3"}) {
        // Both the window's status label and panel 1 are cleared before each click, so the failure
        // text found afterwards came from that button.
        form()->findChild<QLabel*>(QStringLiteral("st1"))->clear();
        window->setPanelText(1, QString());
        click(button);
        EXPECT_EQ(form()->statusText(), failure) << button;
        EXPECT_EQ(window->panelText(1), failure) << button;
    }
    window->setPanelText(1, QString());
    menuItem(QStringLiteral("shogrid"))->trigger();
    EXPECT_EQ(window->panelText(1), failure);
    // Saving did not recreate the folder; the blocking file is still there.
    EXPECT_TRUE(QFileInfo(folder).isFile());
}

TEST_F(SettingsWindowTest, ScheduleSaveSwitchesTheTimer)
{
    start();
    // Panel 5's text survives a save that enables the schedule, and a save that disables it clears
    // the panel.
    window->setPanelText(5, QStringLiteral("12:00 scheduled"));
    // The hour is stored as typed ("7") and the minutes as "00", giving "7:00".
    field<QLineEdit>("txtHour")->setText(QStringLiteral("7"));
    field<QCheckBox>("chkEnableschedule")->setChecked(true);
    click("Command7");
    EXPECT_TRUE(window->autoAuditTimer()->isActive());
    EXPECT_EQ(store().read(QStringLiteral("enscheaudit")), "true");
    EXPECT_EQ(store().read(QStringLiteral("autoauditat")), "7:00");
    EXPECT_EQ(form()->statusText(), "Schedule Audit Settings Saved....");
    EXPECT_EQ(window->panelText(5), "12:00 scheduled");

    field<QCheckBox>("chkEnableschedule")->setChecked(false);
    click("Command7");
    EXPECT_FALSE(window->autoAuditTimer()->isActive());
    EXPECT_EQ(window->panelText(5), "");
    EXPECT_EQ(store().read(QStringLiteral("enscheaudit")), "false");
}

TEST_F(SettingsWindowTest, ClosingDiscardsEditsAndTheNextUseReloadsTheStore)
{
    store().write(QStringLiteral("LogPath"), QStringLiteral("/stored/"));
    start();
    menuItem(QStringLiteral("settings"))->trigger();
    QPointer<SettingsWindow> shown = form();
    EXPECT_TRUE(shown->isVisible());
    field<QLineEdit>("txtLogPath")->setText(QStringLiteral("/edited/"));
    EXPECT_EQ(window->liveSettings().txtLogPath, "/edited/");  // readers see edits at once
    // Closing deletes the window. Its unsaved edit is dropped, so the live settings go back to the
    // stored "/stored/".
    shown->close();
    flushDeletes();
    EXPECT_TRUE(shown.isNull());
    EXPECT_FALSE(window->settingsWindowLoaded());
    EXPECT_EQ(window->liveSettings().txtLogPath, "/stored/");
    // form() now loads a fresh, hidden window.
    EXPECT_FALSE(form()->isVisible());
}

TEST_F(SettingsWindowTest, TabsShowTheirFrames)
{
    start();
    // Tabs count from 1 and frames from 0: tab 3 shows SetFrame(2). The window is shown so that
    // isVisible reflects the selected page.
    EXPECT_EQ(form()->shownTab(), 1);
    form()->show();
    form()->selectTab(3);
    EXPECT_EQ(form()->shownTab(), 3);
    EXPECT_TRUE(field<QWidget>("SetFrame(2)")->isVisible());
    EXPECT_FALSE(field<QWidget>("SetFrame(0)")->isVisible());
}

TEST_F(SettingsWindowTest, PickersKeepTheirResultRules)
{
    start();
    // A chosen folder gets a trailing slash, except "/", which already ends in one. A cancelled
    // picker (nullopt) empties the box, and each picker's title is recorded in order.
    prompts.setNextFolder(QStringLiteral("/var/log/corvatrix"));
    click("cmdLogPathBrowse");
    EXPECT_EQ(text("txtLogPath"), "/var/log/corvatrix/");
    prompts.setNextFolder(QStringLiteral("/"));
    click("cmdArchiveBrowse");
    EXPECT_EQ(text("txtArchivePath"), "/");
    prompts.setNextFolder(std::nullopt);
    click("cmdLogPathBrowse");
    EXPECT_EQ(text("txtLogPath"), "");
    EXPECT_EQ(prompts.folderTitles,
              (QStringList{"Select the Log File Destination", "Select the Archive Path", "Select the Log File Destination"}));

    // A cancelled file picker also empties the box. The picker opens in the home folder and offers
    // two filters, "*.txt" first.
    field<QLineEdit>("txtHosts")->setText(QStringLiteral("/old/hosts.txt"));
    prompts.setNextFileName(std::nullopt);
    click("Command4");
    EXPECT_EQ(text("txtHosts"), "");
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].initialFolder, QDir::homePath());
    ASSERT_EQ(prompts.fileRequests[0].filters.size(), 2);
    EXPECT_EQ(prompts.fileRequests[0].filters[0].pattern, "*.txt");
    prompts.setNextFileName(QStringLiteral("/etc/corvatrix/hosts.txt"));
    click("Command4");
    EXPECT_EQ(text("txtHosts"), "/etc/corvatrix/hosts.txt");
}

// The status line and the test mail's status list take text from outside (a
// settings path, a mail server's answer): neither widens the window.
TEST_F(SettingsWindowTest, LongStatusTextsKeepTheWindowOnASmallScreen)
{
    start();
    // The window is shown and exposed so that its width is a real laid-out value before it is
    // recorded.
    form()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form()));
    form()->selectTab(4);
    const int width = form()->width();
    // A 200-character folder name makes both texts far wider than any screen.
    const QString path = QStringLiteral("/home/") + QString(200, u'd') + QStringLiteral("/corvatrix.ini");
    field<QLabel>("st1")->setText(QStringLiteral("Settings not saved: %1 is read-only").arg(path));
    field<QListWidget>("lstStatus")->addItem(
        QStringLiteral("Failed: 550 5.7.1 Client does not have permissions to send as this sender ") + path);
    EXPECT_TRUE(test::fitsSmallScreen(form()));
    EXPECT_EQ(form()->width(), width);
}

// The Settings window closed, from code or by the window system, while its
// test mail waits on a server that never answers: the mail stops, the window
// stays until its handler has ended and then goes, and no failure is shown.
TEST_F(SettingsWindowTest, ClosingDuringTheTestMailStopsItAndClosesAfterIt)
{
    // The test runs twice on the same main window, once closing from code and once through the
    // window system; start() runs only on the first pass.
    for (const bool windowSystem : {false, true}) {
        SCOPED_TRACE(windowSystem ? "window system" : "from code");
        QTcpServer silent;  // takes the connection, never greets
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        if (!window)
            start();
        menuItem(QStringLiteral("settings"))->trigger();
        QPointer<SettingsWindow> shown = form();
        field<QLineEdit>("txtSmtpServer")->setText(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        field<QLineEdit>("txtSender")->setText(QStringLiteral("corvatrix@corp.test"));
        field<QLineEdit>("txtRecipient")->setText(QStringLiteral("admin@corp.test"));
        bool closed = false;
        // With the window as context, Qt drops the connection if the window is deleted first.
        QObject::connect(&silent, &QTcpServer::newConnection, shown, [&] {
            if (windowSystem)
                test::requestClose(shown);
            else
                shown->close();
            // Pending deletes are forced here, so a window deleted while the mail handler is still
            // running would already be gone when the check below runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            closed = true;
        });
        // The click runs the test mail, which returns only after the close stops it; closed being
        // true shows that the close came during the mail.
        click("Command1");
        EXPECT_TRUE(closed);
        EXPECT_TRUE(shown) << "kept until the handler that waited for the mail has ended";
        EXPECT_TRUE(QTest::qWaitFor([&] {
            flushDeletes();
            return shown.isNull();
        }));
        EXPECT_TRUE(prompts.messages.empty());
        ASSERT_TRUE(window) << "the main window stays";
        settle();
    }
}
