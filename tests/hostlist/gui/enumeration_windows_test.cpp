// Enumerate Network (Form7) and Enumerate ADS (frmADS) over stand-ins for the
// network's browse lists and the directory.

#include "host_test_support.h"

#include "active_directory_window.h"
#include "enumerate_network_window.h"
#include "fitted_label.h"
#include "support/window_fit.h"
#include "support/window_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace corvatrix;

namespace {

class EnumerationWindowsTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        // The fixture's own SetUp runs first; startWithStore then gives every test in this file a
        // store to work against.
        HostWindowFixture::SetUp();
        startWithStore();
    }
    // Opens Form7 and waits until its domain list has been asked for.
    EnumerateNetworkWindow* openNetwork()
    {
        // The count is taken before the trigger, so the wait below needs a domain request made by
        // this opening and not one left from an earlier opening.
        const int calls = browser.workgroupCalls;
        trigger("enumLan");
        // Form7 is looked up by object name among the main window's children. EXPECT_TRUE only
        // reports a missing one, so the null check keeps the calls below from running on null, and
        // callers must ASSERT on the result.
        auto* form7 = window->findChild<EnumerateNetworkWindow*>(QStringLiteral("Form7"));
        EXPECT_TRUE(form7);
        if (form7) {
            EXPECT_TRUE(form7->isModal());
            EXPECT_EQ(form7->windowTitle(), "Enumerate Network...");
            // Waits for the domain request and for the busy cursor to be gone, so the caller gets
            // a window whose domain list has been filled and whose override cursor has been
            // restored.
            EXPECT_TRUE(QTest::qWaitFor([&] { return browser.workgroupCalls > calls && QApplication::overrideCursor() == nullptr; }));
        }
        return form7;
    }
    ActiveDirectoryWindow* openDirectory()
    {
        // Unlike openNetwork this waits for nothing: the directory is first asked when Command1 or
        // Command2 is clicked.
        trigger("enumads");
        auto* ads = window->findChild<ActiveDirectoryWindow*>(QStringLiteral("frmADS"));
        EXPECT_TRUE(ads);
        return ads;
    }
    // Texts in row order; an empty list gives an empty QStringList.
    static QStringList items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    // Finds a child by object name and type; it gives null when the name is missing or the child
    // is of another type.
    template <typename T>
    static T* in(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
};

}  // namespace

TEST_F(EnumerationWindowsTest, NetworkListsTheDomainsAndReplacesTheHostsByTheTickedOnesServers)
{
    // Each answer reads as {succeeded, names, description}. GONE has no entry in serverLists and
    // EMPTY has an empty one, which lets the click below show that neither adds a host.
    browser.workgroupList = {true, {"CORP", "LAB", "EMPTY", "GONE"}, {}};
    browser.serverLists.insert("CORP", {true, {"DC01", "srv2"}, {}});
    browser.serverLists.insert("EMPTY", {true, {}, {}});
    browser.serverLists.insert("LAB", {true, {"LAB1"}, {}});
    addHosts({"OLD"});
    window->setPanelText(1, QStringLiteral("old message"));
    EnumerateNetworkWindow* form7 = openNetwork();
    ASSERT_TRUE(form7);
    auto* domains = in<QListWidget>(form7, "ListView1");
    EXPECT_EQ(items(domains), (QStringList{"CORP", "LAB", "EMPTY", "GONE"}));
    EXPECT_EQ(form7->statusText(), "");

    // Rows 0, 2 and 3 are ticked, so LAB is never asked, as the expected order CORP, EMPTY, GONE
    // shows.
    for (int row : {0, 2, 3})
        domains->item(row)->setCheckState(Qt::Checked);
    in<QPushButton>(form7, "Command1")->click();
    EXPECT_EQ(browser.asked, (QStringList{"CORP", "EMPTY", "GONE"}));
    EXPECT_EQ(hostTexts(), (QStringList{"DC01", "srv2"})) << "names as delivered; a domain without a list adds nothing";
    EXPECT_EQ(statusTexts(), (QStringList{"", ""}));
    // The "old message" set before opening is cleared by the enumeration.
    EXPECT_EQ(panel(1), "");
    // Unlike the other commands, enumeration rewrites the count panel: two servers give "2 hosts".
    EXPECT_EQ(panel(4), "2 hosts");
    EXPECT_EQ(form7->statusText(), "Enumeration complete..");
    EXPECT_TRUE(prompts.messages.empty());

    // Nothing ticked: the host list ends empty.
    for (int row = 0; row < domains->count(); ++row)
        domains->item(row)->setCheckState(Qt::Unchecked);
    // With no domain ticked the list is still replaced, this time by nothing, and the panel shows
    // "0 hosts".
    in<QPushButton>(form7, "Command1")->click();
    EXPECT_TRUE(hostTexts().isEmpty());
    EXPECT_EQ(panel(4), "0 hosts");
    EXPECT_EQ(form7->statusText(), "Enumeration complete..");
    form7->close();
}

TEST_F(EnumerationWindowsTest, NetworkWithoutDomainsSaysSo)
{
    // No list at all: the critical box, then "Enumeration error..".
    browser.workgroupList = {false, {}, QStringLiteral("No master browser answered on this network")};
    addHosts({"KEPT"});
    EnumerateNetworkWindow* form7 = openNetwork();
    ASSERT_TRUE(form7);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The description is wrapped as "Error: " + description + ". Please retry..".
    EXPECT_EQ(prompts.messages[0].text, "Error: No master browser answered on this network. Please retry..");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Critical);
    EXPECT_EQ(form7->statusText(), "Enumeration error..");
    // With no domains listed, Command1 only sets "list empty..." and leaves the host list as it
    // was.
    in<QPushButton>(form7, "Command1")->click();
    EXPECT_EQ(form7->statusText(), "list empty...");
    EXPECT_EQ(hostTexts(), QStringList{"KEPT"});
    form7->close();
    // The closed Form7 is deleted here, so the lookup below can find only the newly opened window.
    flushDeletes();

    // A list without a name: no box, the same status. The toolbar's first
    // button opens the window as the menu item does.
    browser.workgroupList = {true, {}, {}};
    const int calls = browser.workgroupCalls;
    window->toolbarButtonClick(1);
    form7 = window->findChild<EnumerateNetworkWindow*>(QStringLiteral("Form7"));
    ASSERT_TRUE(form7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.workgroupCalls > calls; }));
    ASSERT_TRUE(form7);
    // The message count stays at one: a list that succeeds but holds no name gives the error
    // status without a box.
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(form7->statusText(), "Enumeration error..");
    form7->close();
}

TEST_F(EnumerationWindowsTest, DirectoryListsContainersAndObjectsAndAddsThemAsHosts)
{
    ActiveDirectoryWindow* ads = openDirectory();
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->windowTitle(), "Enumerate ADS");
    in<QLineEdit>(ads, "txtDC1")->setText(QStringLiteral("corp "));
    in<QLineEdit>(ads, "txtDC2")->setText(QStringLiteral("example"));
    // Each click on Command1 uses the next answer. A pair gives a name from whichever field is
    // filled, and a pair with both fields empty gives none, so the first answer yields Computers
    // and Servers and the second yields Computers again.
    directory.answers = {
        {{{"Computers", ""}, {"", "Servers"}, {"", ""}}, true, {}},
        {{{"Computers", ""}}, true, {}},
    };
    auto* combo = in<QComboBox>(ads, "Combo1");
    in<QPushButton>(ads, "Command1")->click();
    // The combo is not cleared between clicks, so the second read appends to the first.
    in<QPushButton>(ads, "Command1")->click();  // pressed twice: the names twice
    EXPECT_EQ(directory.paths, (QStringList{"LDAP:// DC=corp , DC=example", "LDAP:// DC=corp , DC=example"}));
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names.append(combo->itemText(i));
    EXPECT_EQ(names, (QStringList{"Computers", "Servers", "Computers"}));
    EXPECT_EQ(ads->statusText(), "");
    EXPECT_FALSE(directory.logons[0]) << "no alternate credentials: no logon";

    // No option chosen.
    auto* objects = in<QListWidget>(ads, "ListView1");
    // A stale item shows that Command2 empties the object list before it checks the options, even
    // when no option is chosen.
    objects->addItem(QStringLiteral("stale"));
    in<QPushButton>(ads, "Command2")->click();
    EXPECT_EQ(ads->statusText(), "Please choose if this selection is either an OU or an Container in the realm");
    EXPECT_EQ(objects->count(), 0);

    combo->setCurrentText(QStringLiteral("Computers"));
    in<QRadioButton>(ads, "optCont")->setChecked(true);
    // Objects are named only by the first field: {"", "x"} adds nothing, unlike the combo, which
    // takes the second field too.
    directory.answers = {{{{"WS001", ""}, {"", "x"}, {"ws002", ""}}, true, {}}};
    in<QPushButton>(ads, "Command2")->click();
    EXPECT_EQ(directory.paths.last(), "LDAP://CN=Computers, DC=corp , DC=example");
    EXPECT_EQ(items(objects), (QStringList{"WS001", "ws002"}));
    EXPECT_EQ(ads->statusText(), "2 objects found");

    in<QRadioButton>(ads, "optOU")->setChecked(true);
    combo->setCurrentText(QStringLiteral("Servers"));
    directory.answers = {{{}, true, {}}};
    in<QPushButton>(ads, "Command2")->click();
    EXPECT_EQ(directory.paths.last(), "LDAP://OU=Servers, DC=corp , DC=example");
    EXPECT_EQ(ads->statusText(), "0 objects found");

    // Adding twice appends twice, in upper case, with an empty status; the count stays.
    directory.answers = {{{{"WS001", ""}, {"ws002", ""}}, true, {}}};
    in<QRadioButton>(ads, "optCont")->setChecked(true);
    in<QPushButton>(ads, "Command2")->click();
    addHosts({"EXISTING"});
    // The count panel is set by hand: Command3 appends hosts without updating it.
    window->setPanelText(4, QStringLiteral("1 hosts"));
    in<QPushButton>(ads, "Command3")->click();
    in<QPushButton>(ads, "Command3")->click();
    EXPECT_EQ(hostTexts(), (QStringList{"EXISTING", "WS001", "WS002", "WS001", "WS002"}));
    EXPECT_EQ(statusTexts().mid(1), (QStringList{"", "", "", ""}));
    EXPECT_EQ(panel(4), "1 hosts");
    ads->close();
}

TEST_F(EnumerationWindowsTest, DirectoryFailuresShowTheirDescriptionAndKeepWhatWasListed)
{
    // Ticking Check1 and filling the user name and password in the settings window makes the
    // directory calls log on with those credentials, as logons[0] shows below.
    window->settingsWindow()->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    window->settingsWindow()->findChild<QLineEdit*>(QStringLiteral("TxtUsername"))->setText(QStringLiteral("CORP\\admin"));
    window->settingsWindow()->findChild<QLineEdit*>(QStringLiteral("TxtPassword"))->setText(QStringLiteral("pw"));
    ActiveDirectoryWindow* ads = openDirectory();
    ASSERT_TRUE(ads);
    directory.answers = {{{{"Computers", ""}}, false, QStringLiteral("Automation error: Can't contact LDAP server")}};
    in<QPushButton>(ads, "Command1")->click();
    // The "Automation error: " prefix is replaced by "Error..: ", whereas the Command2 failure
    // below shows its description unchanged.
    EXPECT_EQ(ads->statusText(), "Error..: Can't contact LDAP server");
    EXPECT_EQ(in<QComboBox>(ads, "Combo1")->count(), 1) << "what was read before the failure stays";
    ASSERT_TRUE(directory.logons[0]);
    EXPECT_EQ(directory.logons[0]->user, "CORP\\admin");

    in<QRadioButton>(ads, "optCont")->setChecked(true);
    directory.answers = {{{{"WS001", ""}}, false, QStringLiteral("No such object")}};
    in<QPushButton>(ads, "Command2")->click();
    EXPECT_EQ(ads->statusText(), "No such object");
    // The object listed before the failure stays, and the busy cursor is restored after it.
    EXPECT_EQ(in<QListWidget>(ads, "ListView1")->count(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ads->close();
}

// A long status text (a refused logon's reason, a path without a blank) never
// widens a window: it wraps, the rest is cut short and read from the tooltip.
TEST_F(EnumerationWindowsTest, LongStatusTextsKeepTheWindowsOnASmallScreen)
{
    const QString refused = QStringLiteral(
        "The logon as \"CORP\\auditor\" to the directory server ldaps://dc01.branch-office.corp.example:636 failed: "
        "Invalid credentials (49); 80090308: LdapErr: DSID-0C09044E, comment: AcceptSecurityContext error, data "
        "52e, v4563. The account name or the password is wrong, or the account may not log on to the directory "
        "from this computer; ask the domain's administrator to check the account, then try again.");
    const QString unbroken = QStringLiteral("ldaps://") + QString(300, u'x') + QStringLiteral(".corp.example");

    ActiveDirectoryWindow* ads = openDirectory();
    ASSERT_TRUE(ads);
    // The width is taken once the window fits, so each long status below can be checked against
    // it.
    ASSERT_TRUE(test::fitsSmallScreen(ads));
    const int width = ads->width();
    auto* st1 = in<FittedLabel>(ads, "st1");
    ASSERT_TRUE(st1);
    // The first reason wraps at its blanks; the second has no blank to break at, so only eliding
    // can keep it inside.
    for (const QString& reason : {refused, unbroken}) {
        directory.answers = {{{}, false, reason}};
        in<QPushButton>(ads, "Command1")->click();
        EXPECT_EQ(ads->statusText(), reason) << "the whole text stays the status";
        EXPECT_TRUE(test::fitsSmallScreen(ads));
        EXPECT_EQ(ads->width(), width);
        EXPECT_TRUE(st1->isElided());
        EXPECT_EQ(st1->shownToolTip(), reason);
    }
    // A short one shows whole, on one line, without a tooltip.
    directory.answers = {{{}, false, QStringLiteral("No such object")}};
    in<QPushButton>(ads, "Command1")->click();
    // The layout is settled first, so the label's height already reflects the short text when it
    // is compared with its one-line hint.
    test::settleLayout(ads);
    EXPECT_FALSE(st1->isElided());
    EXPECT_EQ(st1->shownToolTip(), "");
    EXPECT_EQ(st1->height(), st1->minimumSizeHint().height());
    ads->close();

    browser.workgroupList = {true, {"CORP"}, {}};
    EnumerateNetworkWindow* form7 = openNetwork();
    ASSERT_TRUE(form7);
    // Form7's st1 is a plain QLabel here, given a name without a blank; the window must still stay
    // within 300 pixels.
    in<QLabel>(form7, "st1")->setText(QStringLiteral("Enumerating ") + unbroken);
    EXPECT_TRUE(test::fitsSmallScreen(form7));
    EXPECT_LE(form7->width(), 300);
    form7->close();
}

// Form7 and frmADS closed or deleted from code while their work runs: each
// goes only once its work has ended, and the code after the work runs on a
// live window.
TEST_F(EnumerationWindowsTest, AWindowClosedDuringItsWorkGoesOnlyOnceItHasEnded)
{
    // deleteLater chooses between deleteLater() and close() as the way the window is ended while
    // its work is held.
    struct Case {
        const char* name;
        bool directoryWindow;
        bool deleteLater;
    };
    const Case cases[] = {{"Form7 closed", false, false},
                          {"Form7 deleted", false, true},
                          {"frmADS closed", true, false},
                          {"frmADS deleted", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        browser.workgroupList = {true, {"CORP"}, {}};
        directory.answers = {{{{"Computers", ""}}, true, {}}};
        // These flags are shared between the hold, which runs inside the work, and the GUI
        // thread's timer, hence atomic.
        std::atomic<bool> working{false};
        std::atomic<bool> released{false};
        // The hold marks the work as under way and then keeps it there until the timer has tried
        // to end the window.
        auto hold = [&] {
            working = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        browser.during = hold;
        directory.during = hold;
        QPointer<QDialog> dialog;
        QTimer poll;  // inside the window's wait for its work
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The timer acts once: only after the work has started and before the work has been
            // released.
            if (!working || released)
                return;
            if (c.deleteLater)
                dialog->deleteLater();
            else
                dialog->close();
            // Deferred deletes are forced at once, so a window that did not postpone its own
            // deletion would be gone before the work ends; then the work is let go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            released = true;
        });
        poll.start(5);
        if (c.directoryWindow) {
            dialog = openDirectory();
            ASSERT_TRUE(dialog);
            in<QPushButton>(dialog, "Command1")->click();
            // The QPointer is still set after the click has returned, which shows the window
            // outlived the code that ran after its work.
            ASSERT_TRUE(dialog) << "still there when its handler goes on after the work";
            EXPECT_EQ(in<QComboBox>(dialog, "Combo1")->count(), 1);
        } else {
            // Form7 asks for its domain list as soon as it opens, so the hold already runs during
            // opening; the menu item is used directly because openNetwork would wait for the
            // request.
            menuItem(QStringLiteral("enumLan"))->trigger();
            dialog = window->findChild<EnumerateNetworkWindow*>(QStringLiteral("Form7"));
            ASSERT_TRUE(dialog);
        }
        // Deferred deletes are flushed on every poll until the window has really gone.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
        EXPECT_TRUE(released);
        // The hooks are reset so that the next case and settle() run without a hold.
        browser.during = nullptr;
        directory.during = nullptr;
        settle();
    }
}

// Enumerate Workgroup over three ticked domains, Form7 closed by the window
// system while the first domain is asked: no further domain is asked, and
// the host list keeps what it held. (The main window cannot be closed
// meanwhile: the modal Form7 blocks it.)
TEST_F(EnumerationWindowsTest, ACloseDuringEnumerationStopsBeforeTheNextDomainAndKeepsTheHosts)
{
    browser.workgroupList = {true, {"CORP", "LAB", "DEV"}, {}};
    for (const char* domain : {"CORP", "LAB", "DEV"})
        browser.serverLists.insert(domain, {true, {QStringLiteral("%1-SRV").arg(domain)}, {}});
    addHosts({"OLD"});
    window->setPanelText(4, QStringLiteral("1 hosts"));
    QPointer<EnumerateNetworkWindow> form7 = openNetwork();
    ASSERT_TRUE(form7);
    auto* domains = in<QListWidget>(form7, "ListView1");
    for (int row = 0; row < domains->count(); ++row)
        domains->item(row)->setCheckState(Qt::Checked);

    // The first domain's answer waits until the close has stopped the work.
    std::atomic<bool> asking{false};
    std::atomic<bool> released{false};
    browser.during = [&] {
        asking = true;
        // Blocks the work, through C++20 atomic wait, until released becomes true and notify_all
        // wakes it.
        released.wait(false);
    };
    bool sent = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!asking || released)
            return;
        // The first tick asks the window system to close Form7. Later ticks release the work only
        // once backgroundWork reports that a stop was requested, so the close is seen before the
        // first domain's answer returns.
        if (!sent) {
            test::requestClose(form7);
            sent = true;
        } else if (window->backgroundWork().stopRequested()) {
            released = true;
            released.notify_all();
        }
    });
    poll.start(5);
    // The click returns only after the enumeration has ended, and the timer fires meanwhile; after
    // the click the timer and the hook are cleared.
    in<QPushButton>(form7, "Command1")->click();
    poll.stop();
    browser.during = nullptr;

    EXPECT_TRUE(released);
    // CORP alone is asked, and neither its server nor the count reaches the host list.
    EXPECT_EQ(browser.asked, QStringList{"CORP"}) << "no domain after the one under way";
    EXPECT_EQ(hostTexts(), QStringList{"OLD"});
    EXPECT_EQ(panel(4), "1 hosts");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        flushDeletes();
        return form7.isNull();
    }));
    settle();
}
