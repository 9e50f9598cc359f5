/*
 * Runs the host list window against simulated hosts that serve event log records, and checks full,
 * custom and scheduled audits end to end: the per-host stored logs, report icons, panels, activity
 * log and the queries sent. The fixture starts three simulated hosts with the same eight records
 * around 12 May, served three to a page, plus an address for a host that is down, and points
 * SSL_CERT_FILE at the simulators' CA before the window starts. One test holds a transfer open to
 * check that the window thread keeps painting and firing timers and that a click made during an
 * audit is dropped. Parameterised tests close the window, or the reachability window, in mid-audit
 * and check that the host under way is abandoned, stored files stay as they were and no later host
 * starts.
 */
#include "host_test_support.h"

#include "sim_hosts.h"
#include "support/paint_watch.h"
#include "support/window_system.h"
#include "schedule_controller.h"
#include "store_paths.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

using namespace corvatrix;
using corvatrix::test::DownAddress;
using corvatrix::test::PaintWatch;
using corvatrix::test::ProbeRecorder;
using corvatrix::test::readBytes;
using corvatrix::test::SimHosts;
using corvatrix::test::writeBytes;

namespace {

// One record in the shape the simulator serves: log name, type, time written with its offset, a
// fixed source, code and computer, and no user.
QJsonObject record(const char* log, const char* type, const char* written, const QString& message)
{
    return {{"log", log},       {"type", type},         {"generated", written}, {"source", "Sim"},
            {"code", 7036},     {"user", QJsonValue()}, {"computer", "SIM"},    {"message", message}};
}

// Records around 12 May in the time zone of the test (UTC-7).
QJsonArray recordsOf(const QString& host)
{
    // Records sit on both sides of midnight at each end of 12 May local time. A one-day audit must
    // keep 00:00:00 and 23:59:59 of the 12th and drop 23:59:59 on the 11th and 00:00:00 on the
    // 13th.
    return {
        record("System", "Information", "2024-05-11T23:59:59-07:00", host + " system 11 May"),
        record("System", "Warning", "2024-05-12T00:00:00-07:00", host + " system 12 May first"),
        record("System", "Error", "2024-05-12T23:59:59-07:00", host + " system 12 May last"),
        record("System", "Information", "2024-05-13T00:00:00-07:00", host + " system 13 May"),
        record("Application", "Error", "2024-05-12T10:00:00-07:00", host + " application 12 May"),
        record("Security", "Audit Success", "2024-05-12T11:00:00-07:00", host + " security 12 May"),
        record("Security", "Audit Failure", "2024-05-13T09:00:00-07:00", host + " security 13 May"),
        record("Directory Service", "Information", "2024-05-12T12:00:00-07:00", host + " directory 12 May"),
    };
}

// The messages (last field) of a stored log, in file order.
QStringList messagesIn(const QString& path)
{
    QStringList out;
    const QByteArray bytes = readBytes(path);
    // readBytes gives this text for a file that does not exist; it is passed on so that
    // comparisons show it.
    if (bytes == "<missing>")
        return {"<missing>"};
    // Stored lines end in CR LF. Splitting at LF leaves the CR, which is checked and cut, and the
    // message is the eighth |-separated field and everything after it.
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r'));
        out.append(QString::fromUtf8(line.chopped(1)).section(u'|', 7));
    }
    return out;
}

class AuditIntegrationTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        HostWindowFixture::SetUp();
        // The suite is skipped, not failed, when the down address cannot be set up.
        if (!down.valid())
            CORVATRIX_NEED_UNMET("port 135 of a loopback address cannot be bound (needs root)");
        for (const char* name : {"alpha", "beta", "gamma"})
            sims.addHost(name, {{"records", recordsOf(name)}, {"pageSize", 3}});
        QString error;
        ASSERT_TRUE(sims.start(&error)) << error.toStdString();
        // Set before the window starts, so the simulators' certificates are checked against their
        // own CA.
        qputenv("SSL_CERT_FILE", sims.caFile().toLocal8Bit());
        startWithStore();
        hosts()->setProbe(ReachabilityWindow::kPort, 300);
    }
    void TearDown() override
    {
        HostWindowFixture::TearDown();
        qunsetenv("SSL_CERT_FILE");
    }
    QString address(const char* name) const { return sims.address(QLatin1String(name)); }
    QStringList activityLines() const
    {
        // The day's activity log, split at its CR LF line ends with empty pieces dropped.
        QStringList lines = QString::fromUtf8(readBytes(activityLogPath(logFolder(), QDate::currentDate())))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return lines;
    }
    QCheckBox* box(const char* name) const { return form4()->findChild<QCheckBox*>(QLatin1String(name)); }

    DownAddress down;
    SimHosts sims;
};

}  // namespace

TEST_F(AuditIntegrationTest, FullAuditOfAllHosts)
{
    const QString alpha = address("alpha");
    const QString beta = address("beta");
    addHosts({alpha, "\\\\" + beta, down.text()});
    window->toolbarButtonClick(7);  // "Run full audit for all listed hosts"

    // Both reachable hosts get the same icon and the down one gets another; the one failing host
    // makes the overall state Error.
    EXPECT_EQ(reportIcons(), (QList<int>{7, 7, 8}));
    EXPECT_EQ(statusTexts(), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(hosts()->auditStat(), AuditStat::Error);
    // A full audit asks for every record, with no time condition.
    EXPECT_EQ(sims.state("alpha").value("lastQuery").toString(), "SELECT * FROM Win32_NTLogEvent");

    for (const QString& host : {alpha, beta}) {
        const QString name = host == alpha ? QStringLiteral("alpha") : QStringLiteral("beta");
        // A full audit keeps every record of the log in file order, across all pages.
        EXPECT_EQ(messagesIn(dataFile(host, "system")),
                  (QStringList{name + " system 11 May", name + " system 12 May first",
                               name + " system 12 May last", name + " system 13 May"}));
        EXPECT_EQ(messagesIn(dataFile(host, "application")), QStringList{name + " application 12 May"});
        EXPECT_EQ(messagesIn(dataFile(host, "security")),
                  (QStringList{name + " security 12 May", name + " security 13 May"}));
    }
    // The listed "\\" went: no file carries it; the host that is down has none.
    const QStringList stored = QDir(logFolder() + "Data").entryList(QDir::Files, QDir::Name);
    // Three logs for each of the two reachable hosts; the directory service records get no file.
    EXPECT_EQ(stored.size(), 6) << stored.join(' ').toStdString();
    // By its whole name: the address 127.0.0.5 is a prefix of 127.0.0.51.
    EXPECT_FALSE(stored.join(' ').contains(down.text() + u'_'));

    const QStringList lines = activityLines();
    // Only the reachable hosts write an activity line.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(' ' + alpha + " Audit ok")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(' ' + beta + " Audit ok")) << lines[1].toStdString();
}

TEST_F(AuditIntegrationTest, CustomOneDayAuditOfSelectedHosts)
{
    // The -420 minute offset in the expected query is this -7 hours.
    ASSERT_EQ(QDateTime(QDate(2024, 5, 12), QTime(0, 0)).offsetFromUtc(), -7 * 3600)
        << "the records are laid out for TZ=XYZ7";
    const QString alpha = address("alpha");
    const QString beta = address("beta");
    const QString gamma = address("gamma");
    addHosts({alpha, gamma, down.text(), beta});
    // A stored application log for alpha must outlive an audit that leaves the application log
    // unticked.
    writeBytes(dataFile(alpha, "application"), "stored before\r\n");
    // Rows 0, 2 and 3 are alpha, the down host and beta; gamma in row 1 stays unselected.
    selectRows({0, 2, 3});

    trigger("custaudit");
    ASSERT_TRUE(form4());
    EXPECT_EQ(form4()->target(), "selected");
    box("ChkApp")->setChecked(false);
    box("chkSpecificDate")->click();
    auto* calendar = form4()->findChild<QCalendarWidget*>(QStringLiteral("MonthView1"));
    calendar->setSelectedDate(QDate(2024, 5, 12));
    // setSelectedDate does not emit clicked, so it is emitted by hand, as a user's click would.
    emit calendar->clicked(QDate(2024, 5, 12));
    EXPECT_EQ(form4()->summary(), "Perform audit for: 5/12/2024");
    form4()->findChild<QPushButton*>(QStringLiteral("Command1"))->click();

    // The host that is down is skipped without a mark; gamma was not selected.
    EXPECT_EQ(reportIcons(), (QList<int>{7, 0, 0, 7}));
    EXPECT_EQ(panel(4), "4/4");
    // The day becomes a half-open range in WMI time with the -420 minute offset: from midnight of
    // the 12th up to, but not including, midnight of the 13th.
    EXPECT_EQ(sims.state("alpha").value("lastQuery").toString(),
              "Select * from Win32_NTLogEvent Where TimeWritten >= '20240512000000.000000-420'"
              " and TimeWritten < '20240513000000.000000-420'");
    for (const QString& host : {alpha, beta}) {
        const QString name = host == alpha ? QStringLiteral("alpha") : QStringLiteral("beta");
        EXPECT_EQ(messagesIn(dataFile(host, "system")),
                  (QStringList{name + " system 12 May first", name + " system 12 May last"}));
        EXPECT_EQ(messagesIn(dataFile(host, "security")), QStringList{name + " security 12 May"});
    }
    EXPECT_EQ(readBytes(dataFile(alpha, "application")), "stored before\r\n");
    // An empty string, not the missing marker, so beta's unticked application log exists and is
    // empty.
    EXPECT_EQ(readBytes(dataFile(beta, "application")), "");
    EXPECT_FALSE(QFile::exists(dataFile(gamma, "system")));
    // One activity line each for alpha and beta.
    EXPECT_EQ(activityLines().size(), 2);

    // The dialog stays, hidden, with the logs as the user left them.
    ASSERT_TRUE(form4());
    EXPECT_FALSE(form4()->isVisible());
    trigger("custaudit");
    EXPECT_TRUE(form4()->isVisible());
    EXPECT_TRUE(box("ChkSys")->isChecked());
    EXPECT_FALSE(box("ChkApp")->isChecked());
    EXPECT_TRUE(box("ChkSec")->isChecked());
    EXPECT_FALSE(box("chkSpecificDate")->isChecked());  // every showing clears it
    form4()->close();
}


// While a host is slow to answer, the window thread paints and fires timers,
// and a command clicked meanwhile runs neither inside the audit nor after it.
TEST_F(AuditIntegrationTest, WindowKeepsWorkingWhileAHostIsSlow)
{
    const QString alpha = address("alpha");
    addHosts({alpha});
    // With holdPulls, alpha keeps its pulls waiting and counts them in heldPulls until released.
    ASSERT_TRUE(sims.set("alpha", {{"holdPulls", true}}));
    // Records whether panel 1 was painted showing this text, which proves the window thread
    // painted during the transfer.
    PaintWatch painted(child<QLabel>("st1Panel1"), QStringLiteral("Processing Host: ") + alpha);
    ProbeRecorder recorder(window, hostList());
    QWidget* fullAuditButton = child<QToolBar>("Toolbar1")->widgetForAction(child<QAction>("Toolbar1Button7"));
    ASSERT_TRUE(fullAuditButton);

    int scheduleTicksDuringTransfer = 0;
    bool transferHeld = false;
    QTimer* schedule = window->autoAuditTimer();
    // Adds one for each tick of the auto audit timer while the transfer is held; none may come.
    QObject::connect(schedule, &QTimer::timeout, window, [&] { scheduleTicksDuringTransfer += transferHeld; });
    schedule->start(5);

    bool clickedDuringTransfer = false;
    qsizetype probesAfterClick = -1;
    QTimer poll;  // a timer of the window thread, firing during the audit
    // The poll fires on the window thread while the audit waits, so its running at all shows the
    // event loop turns. It acts once a pull is held and the panel has been painted.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clickedDuringTransfer || sims.state("alpha").value("heldPulls").toInt() == 0)
            return;
        transferHeld = true;
        if (!painted.painted)
            return;  // not yet on screen: the next tick looks again
        // A click on the full audit button in mid-audit, with its events processed, must not start
        // a second probe.
        QTest::mouseClick(fullAuditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        probesAfterClick = qsizetype(recorder.probes.size());
        clickedDuringTransfer = true;
        transferHeld = false;
        // Releasing the held pulls lets the audit finish, so trigger returns.
        sims.set("alpha", {{"holdPulls", false}});
    });
    poll.start(10);

    trigger("runFullauditAllhost");
    // trigger returns only when the audit has ended; the poll fired inside it.
    poll.stop();
    EXPECT_TRUE(clickedDuringTransfer) << "the window thread ran its timer and painted during the transfer";
    EXPECT_EQ(probesAfterClick, 1) << "the click did not start an audit inside the audit";
    EXPECT_EQ(scheduleTicksDuringTransfer, 0);
    EXPECT_EQ(reportIcons(), (QList<int>{7}));
    EXPECT_EQ(messagesIn(dataFile(alpha, "application")), QStringList{"alpha application 12 May"});

    // The click made during the audit is dropped, not run once it has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.probes.size(), 1u);
    EXPECT_FALSE(hosts()->auditRunning());
    schedule->stop();
}

// A close request from the window system, in the middle of a full, custom or
// scheduled audit: the host under way is abandoned before any stored file is
// touched, no further host is started, and the window closes. The transfer
// never ends by itself (a held Pull, an endless enumeration), so the window
// can only close because the audit stopped.
struct CloseCase {
    const char* name;
    // Which audit runs.
    enum class Audit { Full, Custom, Scheduled } audit;
    // The point at which the close request comes.
    enum class Moment { HeldTransfer, EndlessEnumeration, ReachabilityWindow } moment;
};

// Makes gtest print a case by its name.
void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class AuditCloseTest : public AuditIntegrationTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AuditCloseTest, CloseRequestStopsTheAuditAndTheWindowCloses)
{
    const CloseCase c = GetParam();
    const QString alpha = address("alpha");
    const QString beta = address("beta");
    addHosts({alpha, beta});
    // A stored system log that must come out unchanged, since the abandoned host touches no file.
    writeBytes(dataFile(alpha, "system"), "stored before\r\n");
    // Records whatever the dates asked for, so that every audit pulls.
    QJsonObject behaviour;
    // With endless set, alpha returns records whatever dates are asked; holdPulls then makes the
    // pull wait, while pageSize 5 instead keeps the enumeration going page after page.
    if (c.moment == CloseCase::Moment::HeldTransfer)
        behaviour = {{"endless", true}, {"holdPulls", true}};
    if (c.moment == CloseCase::Moment::EndlessEnumeration)
        behaviour = {{"endless", true}, {"pageSize", 5}};
    // The reachability window case leaves alpha's behaviour as set up.
    ASSERT_TRUE(behaviour.isEmpty() || sims.set("alpha", behaviour));
    ProbeRecorder recorder(window, hostList());

    // True once the chosen moment has come: a pull is held, more than ten requests were made, or
    // the ConCheck window shows.
    auto reachedMoment = [&] {
        switch (c.moment) {
        case CloseCase::Moment::HeldTransfer:
            return sims.state("alpha").value("heldPulls").toInt() > 0;
        case CloseCase::Moment::EndlessEnumeration:
            return sims.state("alpha").value("requests").toArray().size() > 10;
        case CloseCase::Moment::ReachabilityWindow: {
            auto* check = window->findChild<QWidget*>(QStringLiteral("ConCheck"));
            return check && check->isVisible();
        }
        }
        return false;
    };
    bool requested = false;
    bool countedAsAudit = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // window is checked because it becomes null once the window is deleted; the close request
        // is sent only once.
        if (requested || !window || !reachedMoment())
            return;
        requested = true;
        // Recorded at the moment of the request, to prove it came during an audit.
        countedAsAudit = hosts()->auditRunning();
        test::requestClose(window);
    });
    poll.start(10);

    switch (c.audit) {
    case CloseCase::Audit::Full:
        menuItem(QStringLiteral("runFullauditAllhost"))->trigger();
        break;
    case CloseCase::Audit::Custom:
        trigger("runcustomforallhosts");
        ASSERT_TRUE(form4());
        form4()->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        break;
    case CloseCase::Audit::Scheduled: {
        // The scheduled audit reads its hosts from the list file named in the settings window.
        const QString hostList = dir.filePath(QStringLiteral("hosts.txt"));
        writeBytes(hostList, alpha.toLatin1() + "\r\n" + beta.toLatin1() + "\r\n");
        window->settingsWindow()->findChild<QLineEdit*>(QStringLiteral("txtHosts"))->setText(hostList);
        window->schedule()->AutoAudit();
        break;
    }
    }
    EXPECT_TRUE(requested);
    EXPECT_TRUE(countedAsAudit);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Deferred deletes are run on each try, so the window's deletion after it closes is seen.
        flushDeletes();
        return window.isNull();
    })) << "the window closes once the audit has stopped";
    poll.stop();

    // Only alpha was probed.
    EXPECT_EQ(recorder.hosts(), QStringList{alpha}) << "no host after the one under way";
    EXPECT_EQ(readBytes(dataFile(alpha, "system")), "stored before\r\n");
    // Alpha's other logs were never stored.
    for (const char* log : {"application", "security"})
        EXPECT_EQ(readBytes(dataFile(alpha, log)), "<missing>") << log;
    if (c.moment == CloseCase::Moment::ReachabilityWindow) {
        // Closing while the reachability window shows stops before any request reaches alpha.
        EXPECT_TRUE(sims.state("alpha").value("requests").toArray().isEmpty()) << "no audit started";
    } else {
        const QStringList lines = activityLines();
        ASSERT_EQ(lines.size(), 1);
        // Otherwise one activity line records alpha's audit as stopped by the closing.
        EXPECT_TRUE(lines[0].endsWith(' ' + alpha + " Audit Error --Stopped: Corvatrix is closing"))
            << lines[0].toStdString();
    }
    EXPECT_TRUE(sims.state("beta").value("requests").toArray().isEmpty());
    // Releases any pull still held.
    sims.set("alpha", {{"holdPulls", false}});
}

// Seven combinations of audit and moment; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    EachAuditAndMoment, AuditCloseTest,
    ::testing::Values(CloseCase{"FullDuringAHeldTransfer", CloseCase::Audit::Full, CloseCase::Moment::HeldTransfer},
                      CloseCase{"FullDuringAnEndlessEnumeration", CloseCase::Audit::Full,
                                CloseCase::Moment::EndlessEnumeration},
                      CloseCase{"FullWhileTheReachabilityWindowShows", CloseCase::Audit::Full,
                                CloseCase::Moment::ReachabilityWindow},
                      CloseCase{"CustomDuringAHeldTransfer", CloseCase::Audit::Custom,
                                CloseCase::Moment::HeldTransfer},
                      CloseCase{"CustomWhileTheReachabilityWindowShows", CloseCase::Audit::Custom,
                                CloseCase::Moment::ReachabilityWindow},
                      CloseCase{"ScheduledDuringAHeldTransfer", CloseCase::Audit::Scheduled,
                                CloseCase::Moment::HeldTransfer},
                      CloseCase{"ScheduledWhileTheReachabilityWindowShows", CloseCase::Audit::Scheduled,
                                CloseCase::Moment::ReachabilityWindow}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The "Checking Host" window closed by the window system while the second of
// three hosts is checked: the run stops there and the program goes on; panel
// 1 and the day's activity log (and the scheduled run's day log) say that the
// run stopped and how far it came.
class CheckWindowCloseTest : public AuditIntegrationTest,
                             public ::testing::WithParamInterface<CloseCase::Audit> {};

// Names an audit kind for printing and for instance names.
const char* auditName(CloseCase::Audit audit)
{
    switch (audit) {
    case CloseCase::Audit::Full: return "Full";
    case CloseCase::Audit::Custom: return "Custom";
    case CloseCase::Audit::Scheduled: return "Scheduled";
    }
    return "";
}

void PrintTo(CloseCase::Audit audit, std::ostream* out)
{
    *out << auditName(audit);
}

TEST_P(CheckWindowCloseTest, ClosingTheCheckingHostWindowStopsTheRunAndSaysSo)
{
    const QString alpha = address("alpha");
    const QString beta = address("beta");
    const QString gamma = address("gamma");
    addHosts({alpha, beta, gamma});
    ProbeRecorder recorder(window, hostList());
    bool requested = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (requested)
            return;
        // Looks for the ConCheck window showing beta, the second host, and asks the window system
        // to close it once.
        for (auto* check : window->findChildren<ReachabilityWindow*>(QStringLiteral("ConCheck"))) {
            if (check->isVisible() && check->hostName() == beta) {
                requested = true;
                test::requestClose(check);
            }
        }
    });
    poll.start(10);

    // Alpha done, beta stopped, gamma never started: 1 of 3.
    const QString stopped = QStringLiteral("Audit stopped: 1 of 3 hosts done");
    const QString hostList = dir.filePath(QStringLiteral("hosts.txt"));
    switch (GetParam()) {
    case CloseCase::Audit::Full:
        trigger("runFullauditAllhost");
        break;
    case CloseCase::Audit::Custom:
        trigger("runcustomforallhosts");
        ASSERT_TRUE(form4());
        form4()->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        // Panel 4 reads 2/3: the run stopped at the second host.
        EXPECT_EQ(panel(4), "2/3");
        break;
    case CloseCase::Audit::Scheduled:
        writeBytes(hostList, (alpha + "\r\n" + beta + "\r\n" + gamma + "\r\n").toLatin1());
        window->settingsWindow()->findChild<QLineEdit*>(QStringLiteral("txtHosts"))->setText(hostList);
        window->schedule()->AutoAudit();
        // A stopped scheduled run is not left busy.
        EXPECT_FALSE(window->schedule()->autoAuditBusy());
        // The scheduled run's day log has a block for alpha, with success, and one for beta, with
        // the stop message; gamma has none.
        EXPECT_EQ(QString::fromUtf8(readBytes(autoAuditDayLogPath(logFolder(), QDate::currentDate()))),
                  "#############\r\n \r\n" + alpha + "  - Ok: Audit Success\r\n" + "#############\r\n \r\n" + beta
                      + "  - Error: Audit Error - " + stopped + "\r\n");
        break;
    }
    poll.stop();
    settle();
    ASSERT_TRUE(requested);
    EXPECT_TRUE(window) << "the program goes on";
    // Gamma was never probed.
    EXPECT_EQ(recorder.hosts(), (QStringList{alpha, beta})) << "no host after the one checked";
    EXPECT_TRUE(sims.state("gamma").value("requests").toArray().isEmpty());
    EXPECT_EQ(panel(1), stopped);
    const QStringList lines = activityLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(' ' + alpha + " Audit ok")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(' ' + beta + " Audit Error --" + stopped)) << lines[1].toStdString();
    // No stop request is left standing after the run ends, so the next command is not cancelled at
    // once.
    EXPECT_FALSE(window->backgroundWork().stopRequested()) << "the next command runs";
}

INSTANTIATE_TEST_SUITE_P(EachAudit, CheckWindowCloseTest,
                         ::testing::Values(CloseCase::Audit::Full, CloseCase::Audit::Custom,
                                           CloseCase::Audit::Scheduled),
                         [](const ::testing::TestParamInfo<CloseCase::Audit>& info) {
                             return std::string(auditName(info.param));
                         });
