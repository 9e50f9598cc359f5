#include "host_test_support.h"

#include "fitted_label.h"
#include "host_text.h"
#include "reachability_window.h"
#include "store_paths.h"
#include "support/window_fit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace corvatrix;
using corvatrix::test::closedPort;
using corvatrix::test::ProbeRecorder;
using corvatrix::test::readBytes;

namespace {

constexpr int kShortDelayMs = 150;

class AuditWindowsTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        HostWindowFixture::SetUp();
        startWithStore();
        // Nothing answers: every probe is refused at once and decided by the timer.
        hosts()->setProbe(closedPort(), kShortDelayMs);
    }
    QCheckBox* box(const char* name) const { return form4()->findChild<QCheckBox*>(QLatin1String(name)); }
    QString label1() const { return form4()->findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
    QCalendarWidget* calendar() const { return form4()->findChild<QCalendarWidget*>(QStringLiteral("MonthView1")); }
    void clickOk() const { form4()->findChild<QPushButton*>(QStringLiteral("Command1"))->click(); }
};

}  // namespace

// The verdict is the timer's: a connection made at once, or refused at once,
// still leaves the window open until the delay has passed.
TEST_F(AuditWindowsTest, ReachabilityWindowDecidesByItsTimerOnly)
{
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    // A host that closes the connection as soon as it is made still answered.
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&closing, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = closing.nextPendingConnection())
            peer->close();
    });
    struct Case {
        quint16 port;
        const char* state;
        Reachability verdict;
    };
    for (const Case& c : {Case{listening.serverPort(), "connected", Reachability::HostOk},
                          Case{closing.serverPort(), "connected", Reachability::HostOk},
                          Case{closedPort(), "port down", Reachability::HostDown}}) {
        std::optional<Reachability> verdict;
        QPointer<ReachabilityWindow> check = new ReachabilityWindow(c.port, 2000, window);
        QObject::connect(check, &ReachabilityWindow::decided, [&](Reachability v) { verdict = v; });
        check->setHostName(QStringLiteral("127.0.0.1"));
        EXPECT_EQ(check->state(), "Trying");
        EXPECT_EQ(check->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Attempting");
        EXPECT_EQ(check->findChild<QLabel*>(QStringLiteral("Label2"))->text(), "Status:");
        EXPECT_EQ(check->findChild<QLabel*>(QStringLiteral("lblHostName"))->text(), "127.0.0.1");
        check->setWindowModality(Qt::ApplicationModal);
        check->show();

        EXPECT_TRUE(QTest::qWaitFor([&] { return !check || check->state() == QLatin1String(c.state); }));
        ASSERT_TRUE(check);
        EXPECT_FALSE(verdict);
        check->close();  // neither the close box nor Escape ends it early
        QTest::keyClick(check, Qt::Key_Escape);
        ASSERT_TRUE(check);
        EXPECT_TRUE(check->isVisible());
        EXPECT_FALSE(verdict);

        EXPECT_TRUE(QTest::qWaitFor([&] { return check.isNull(); }, 10000));
        EXPECT_EQ(verdict, c.verdict);
    }
}

// A host list can name a host of any length: the window that probes it stays
// on a small screen and offers the whole name as the tooltip.
TEST_F(AuditWindowsTest, ReachabilityWindowKeepsALongHostNameInside)
{
    const QString host = QString(300, u'h') + QStringLiteral(".corp.example");
    QPointer<ReachabilityWindow> check = new ReachabilityWindow(closedPort(), 60000, window);
    check->setHostName(host);
    check->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(check));
    EXPECT_TRUE(test::fitsSmallScreen(check));
    EXPECT_LE(check->width(), 640);
    EXPECT_EQ(check->hostName(), host);
    auto* label = check->findChild<FittedLabel*>(QStringLiteral("lblHostName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->shownToolTip(), host);
    delete check;
}

TEST_F(AuditWindowsTest, FullAuditsWithNothingToDoProbeNothing)
{
    ProbeRecorder recorder(window, hostList());
    trigger("runFullauditAllhost");
    addHosts({"A", "B"});
    trigger("fullaudit");  // none selected
    EXPECT_TRUE(recorder.probes.empty());
    EXPECT_FALSE(hosts()->lastReachability());
    EXPECT_EQ(reportIcons(), (QList<int>{0, 0}));
}

// The probe goes to the name without its "\\"; a host that answers on the
// port but not over WS-Management is audited, fails and is marked 8; one that
// does not answer is marked 8 without an audit. Hosts not selected are left.
TEST_F(AuditWindowsTest, FullAuditOfSelectedHostsMarksEachOutcome)
{
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    hosts()->setProbe(listening.serverPort(), kShortDelayMs);
    addHosts({"skipped", "\\\\127.0.0.1", "also skipped", "no.such.host.invalid"});
    selectRows({1, 3});
    ProbeRecorder recorder(window, hostList());
    trigger("fullaudit");

    EXPECT_EQ(recorder.hosts(), (QStringList{"127.0.0.1", "no.such.host.invalid"}));
    EXPECT_EQ(reportIcons(), (QList<int>{0, 8, 0, 8}));
    EXPECT_EQ(statusTexts(), (QStringList{"-", "-", "-", "-"}));
    EXPECT_EQ(hosts()->auditStat(), AuditStat::Error);
    EXPECT_EQ(hosts()->lastReachability(), Reachability::HostDown);
    // Only the reachable host was audited, under its name without "\\".
    const QByteArray activity = readBytes(activityLogPath(logFolder(), QDate::currentDate()));
    EXPECT_EQ(activity.count("Audit Error --"), 1) << activity.toStdString();
    EXPECT_TRUE(activity.contains(" 127.0.0.1 Audit Error --")) << activity.toStdString();
    // A failed audit makes no file.
    EXPECT_EQ(QDir(logFolder() + "Data").entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(panel(1).endsWith(" - Audit error")) << panel(1).toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AuditWindowsTest, CustomAuditTargetsAndActivation)
{
    EXPECT_TRUE(hosts()->specificDateFlag());  // set while the dialog does not exist
    trigger("custaudit");                      // empty list: nothing
    EXPECT_EQ(form4(), nullptr);

    addHosts({"A", "B", "C"});
    selectRows({1});
    trigger("custaudit");
    ASSERT_TRUE(form4());
    EXPECT_EQ(form4()->target(), "B");
    EXPECT_EQ(form4()->windowTitle(), "Custom Audit");
    EXPECT_TRUE(form4()->isVisible());
    EXPECT_EQ(form4()->windowModality(), Qt::ApplicationModal);

    // Each showing: today, from then on, the box cleared.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar()->selectedDate(), today);
    EXPECT_EQ(calendar()->monthShown(), today.month());
    EXPECT_FALSE(box("chkSpecificDate")->isChecked());
    EXPECT_FALSE(hosts()->specificDateFlag());
    EXPECT_EQ(label1(), "Perform audit from: " + auditDateText(today) + " onwards");
    for (const char* name : {"ChkSys", "ChkApp", "ChkSec"})
        EXPECT_TRUE(box(name)->isChecked()) << name;

    box("chkSpecificDate")->click();
    EXPECT_EQ(label1(), "Perform audit for: " + auditDateText(today));
    const QDate may12(2024, 5, 12);
    calendar()->setSelectedDate(may12);
    emit calendar()->clicked(may12);
    EXPECT_EQ(label1(), "Perform audit for: 5/12/2024");
    box("chkSpecificDate")->click();
    EXPECT_EQ(label1(), "Perform audit from: 5/12/2024 onwards");

    // No log ticked: the message, and the dialog stays.
    for (const char* name : {"ChkSys", "ChkApp", "ChkSec"})
        box(name)->setChecked(false);
    ProbeRecorder recorder(window, hostList());
    clickOk();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "select atleast one log to audit");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_TRUE(form4()->isVisible());
    EXPECT_TRUE(recorder.probes.empty());

    // Closing ends the dialog with its state.
    form4()->close();
    flushDeletes();
    EXPECT_EQ(form4(), nullptr);
    selectRows({0, 2});
    trigger("custaudit");
    EXPECT_EQ(form4()->target(), "selected");
    EXPECT_TRUE(box("ChkApp")->isChecked());
    form4()->close();
    window->toolbarButtonClick(8);
    EXPECT_EQ(form4()->target(), "all");
    form4()->close();
}

// Unreachable hosts: probed with their text as listed, skipped without a
// mark; panel 4 steps through the positions; the dialog's state stays after
// the selected hosts and goes after all hosts and after one host.
TEST_F(AuditWindowsTest, CustomAuditStepsAndLifecycle)
{
    addHosts({"H1", "\\\\H2", "H3", "H4", "H5"});
    selectRows({1, 3, 4});
    ProbeRecorder recorder(window, hostList());
    trigger("custaudit");
    box("ChkApp")->setChecked(false);
    // A command reaching the window during the audit does not start inside it.
    QTimer::singleShot(0, window, [this] { menuItem(QStringLiteral("runFullauditAllhost"))->trigger(); });
    clickOk();

    EXPECT_EQ(recorder.hosts(), (QStringList{"\\\\H2", "H4", "H5"}));
    EXPECT_EQ(recorder.panels(), (QStringList{"2/5", "4/5", "5/5"}));
    EXPECT_EQ(reportIcons(), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(hosts()->auditStat()) << "unreachable hosts leave the outcome of the last audit";
    EXPECT_FALSE(QFile::exists(activityLogPath(logFolder(), QDate::currentDate())));
    ASSERT_TRUE(form4());
    EXPECT_FALSE(form4()->isVisible());

    trigger("custaudit");
    EXPECT_FALSE(box("ChkApp")->isChecked());
    EXPECT_TRUE(box("ChkSys")->isChecked());
    EXPECT_FALSE(box("chkSpecificDate")->isChecked());

    // All hosts: each selected in turn, and the dialog ends.
    recorder.probes.clear();
    hostList()->clearSelection();
    window->toolbarButtonClick(8);
    clickOk();
    EXPECT_EQ(recorder.panels(), (QStringList{"1/5", "2/5", "3/5", "4/5", "5/5"}));
    EXPECT_EQ(recorder.probes.back().selectedRows, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(hostList()->selectedCount(), 5);
    flushDeletes();
    EXPECT_EQ(form4(), nullptr);
    EXPECT_TRUE(hosts()->specificDateFlag());

    trigger("runcustomforallhosts");
    EXPECT_TRUE(box("ChkApp")->isChecked());
    form4()->close();

    // One host: position 0 over the count, then the dialog ends.
    recorder.probes.clear();
    selectRows({2});
    trigger("custaudit");
    clickOk();
    EXPECT_EQ(recorder.hosts(), (QStringList{"H3"}));
    EXPECT_EQ(recorder.panels(), (QStringList{"0/5"}));
    EXPECT_EQ(panel(4), "0/5");
    flushDeletes();
    EXPECT_EQ(form4(), nullptr);
}
