// The scheduled audit against simulated Windows hosts and a real SMTP server
// on loopback, its clock given by the test; and the Settings window's test mail.

#include "host_test_support.h"

#include "schedule_controller.h"
#include "sim_hosts.h"
#include "smtp_server.h"
#include "event_record.h"
#include "store_paths.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace corvatrix;
using corvatrix::test::DownAddress;
using corvatrix::test::readBytes;
using corvatrix::test::SimHosts;
using corvatrix::test::SmtpServer;
using corvatrix::test::writeBytes;

namespace {

// Builds one simulated event record. The user field is a JSON null, while source and message stay
// fixed.
QJsonObject record(const char* log, const char* type, const char* written, int code, const char* computer)
{
    return {{"log", log},   {"type", type},         {"generated", written}, {"source", "Sim"},
            {"code", code}, {"user", QJsonValue()}, {"computer", computer}, {"message", "m"}};
}

// 12 May 2024 in the test's time zone (UTC-7), and a day before.
const QDate kRunDay(2024, 5, 12);

// Each test gets one simulated host, alpha, plus the refusing loopback address. Tests that mail
// call startSchedule before ticking.
class ScheduleIntegrationTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        HostWindowFixture::SetUp();
        // Without a bound address, the down host in the host list could not be made to refuse, so
        // the fixture reports the unmet need with its reason.
        if (!down.valid())
            CORVATRIX_NEED_UNMET("port 135 of a loopback address cannot be bound (needs root)");
        // Two records fall on the run day (codes 41 and 529) and one on the day before (7036), so
        // the date window of the run's query decides which records are seen.
        sims.addHost("alpha", {{"records", QJsonArray{
                                               record("System", "Error", "2024-05-12T08:00:00-07:00", 41, "ALPHA"),
                                               record("Security", "Audit Failure", "2024-05-12T09:00:00-07:00", 529, "ALPHA-DC"),
                                               record("System", "Information", "2024-05-11T09:00:00-07:00", 7036, "ALPHA"),
                                           }}});
        QString error;
        ASSERT_TRUE(sims.start(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        HostWindowFixture::TearDown();
        // Runs after the base teardown, so the bundle path set by startSchedule does not reach
        // later tests in the same process.
        qunsetenv("SSL_CERT_FILE");
    }

    // Starts the mail server, trusts both test CAs, and starts the window with
    // the schedule's settings: the minute of `at`, the host-list file, mail.
    void startSchedule(SmtpServer& smtp, bool mail = true, const QList<SmtpServer*>& others = {})
    {
        QString error;
        // The bundle starts with the simulator's CA and gains each server's CA where it has one;
        // servers started without TLS have an empty caFile().
        QByteArray trusted = readBytes(sims.caFile());
        for (SmtpServer* server : QList<SmtpServer*>{&smtp} + others) {
            ASSERT_TRUE(server->start(&error)) << error.toStdString();
            if (!server->caFile().isEmpty())
                trusted += readBytes(server->caFile());
        }
        const QString cas = dir.filePath(QStringLiteral("cas.pem"));
        writeBytes(cas, trusted);
        // Set before the window starts, so its TLS connections to the simulator and the mail
        // servers check against the combined bundle.
        qputenv("SSL_CERT_FILE", cas.toLocal8Bit());
        // The lambda reads now at each call, so tickAt decides the time the window sees.
        clock = [this] { return now; };
        startWithStore();
        hosts()->setProbe(ReachabilityWindow::kPort, 300);
        hostListFile = dir.filePath(QStringLiteral("hosts.txt"));
        // Alpha first, then the refusing address, each ending in CRLF, so the day log holds two
        // sections in that order.
        writeBytes(hostListFile, sims.address("alpha").toLatin1() + "\r\n" + down.text().toLatin1() + "\r\n");
        SettingsWindow* s = window->settingsWindow();
        auto set = [s](const char* name, const QString& text) { s->findChild<QLineEdit*>(QLatin1String(name))->setText(text); };
        set("txtHour", QStringLiteral("06"));
        set("txtMin", QStringLiteral("15"));
        set("txtretlog", QStringLiteral("0"));
        set("txtHosts", hostListFile);
        set("txtRecipient", QStringLiteral("admin@corp.test"));
        set("txtSender", QStringLiteral("corvatrix@corp.test"));
        set("txtSmtpServer", smtp.address());
        set("TxtUsername", QStringLiteral("mailer"));
        set("TxtPassword", QStringLiteral("s3cret"));
        // Check6 decides whether a run mails at all; the second test clears it after start to show
        // that the day log is still written.
        s->findChild<QCheckBox*>(QStringLiteral("Check6"))->setChecked(mail);
    }
    // Ticks at a moment of a day.
    void tickAt(const QDate& day, const QTime& time)
    {
        // now is set before the tick, so the schedule reads this exact moment through the clock.
        now = QDateTime(day, time);
        window->schedule()->tick();
    }
    QString dayLog(const QDate& day) const
    {
        // A missing day log reads as the marker text, so a comparison fails with that text shown.
        return QString::fromUtf8(readBytes(autoAuditDayLogPath(logFolder(), day)));
    }

    DownAddress down;
    SimHosts sims;
    QDateTime now;
    QString hostListFile;
};

}  // namespace

TEST_F(ScheduleIntegrationTest, ARunAuditsTheListWritesTheDayLogAndMailsTheAlert)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    // 529 is listed twice, and the expected day log below carries the 529 record twice.
    writeDataFile("alertpatterns.txt", "529\r\n41\r\n529\r\n");
    window->LoadAlertPatterns();

    // 06:14:58 is before the scheduled minute, so panel 5 shows the current minute beside the
    // scheduled one and nothing runs.
    tickAt(kRunDay, QTime(6, 14, 58));  // not yet
    EXPECT_EQ(panel(5), "06:14 -  AutoAudit @: 06:15");
    EXPECT_TRUE(window->schedule()->lastAutoAuditDate().isEmpty());
    // 06:15:01 falls inside the scheduled minute. The checks below follow directly, with no
    // waiting.
    tickAt(kRunDay, QTime(6, 15, 1));

    const QString alpha = sims.address("alpha");
    // The stored Date and Time fields, in the formats of the user's locale.
    const QLocale locale;
    // Example: stored(8) is the run day and 08:00 written with the locale's record date and time
    // formats, joined by one space.
    auto stored = [&](int hour) {
        return locale.toString(kRunDay, recordDateFormat(locale)) + u' '
            + locale.toString(QTime(hour, 0), recordTimeFormat(locale));
    };
    // The 7036 record is absent: it is dated the day before and is not in the pattern list. The
    // refusing host gets its own section with the error line.
    EXPECT_EQ(dayLog(kRunDay), QStringLiteral("#############\r\n \r\n") + alpha + "  - Ok: Audit Success\r\n"
                                   + "Sys Event " + stored(8) + "  >>Event:41  >>Host: ALPHA\r\n"
                                   + "Sec Event " + stored(9) + "  >>Event:529   >>Host: ALPHA-DC\r\n"
                                   + "Sec Event " + stored(9) + "  >>Event:529   >>Host: ALPHA-DC\r\n"
                                   + "#############\r\n \r\n"
                                   + down.text() + "  - Error: Host Down or Remote Port Blocked\r\n");
    // Only the records written on the start day were audited.
    EXPECT_EQ(sims.state("alpha").value("lastQuery").toString(),
              "Select * from Win32_NTLogEvent Where TimeWritten >= '20240512000000.000000-420'"
              " and TimeWritten < '20240513000000.000000-420'");
    // The last run date is kept as month/day/year text.
    EXPECT_EQ(window->schedule()->lastAutoAuditDate(), "05/12/2024");
    EXPECT_TRUE(panel(1).startsWith(u"Auto Audit Finished At ")) << panel(1).toStdString();
    EXPECT_EQ(panel(5), "");

    QList<test::ReceivedMail> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1);
    const test::ReceivedMail& mail = mails[0];
    EXPECT_EQ(mail.subject, "Corvatrix-Pattern Match Alert");
    EXPECT_FALSE(mail.tls.isEmpty()) << "STARTTLS was used";
    EXPECT_EQ(mail.authUser, "mailer") << "the alert mail logs on as the test mail does, where asked";
    EXPECT_TRUE(mail.text.startsWith(u"Corvatrix Auto Audit Report. Message Sent at : ")) << mail.text.toStdString();
    EXPECT_TRUE(mail.text.endsWith(u"\r\n\r\n\r\nhttp://updates.test")) << mail.text.toStdString();
    ASSERT_EQ(mail.attachments.size(), 1);
    // The attachment name puts the day first, unlike lastAutoAuditDate, and its bytes equal the
    // day log on disk.
    EXPECT_EQ(mail.attachments[0].fileName, "12-05-2024_AutoAudit.log");
    EXPECT_EQ(mail.attachments[0].data, readBytes(autoAuditDayLogPath(logFolder(), kRunDay)));

    // Later ticks of the same minute do nothing; the next day's minute runs again.
    tickAt(kRunDay, QTime(6, 15, 4));
    tickAt(kRunDay, QTime(6, 15, 58));
    EXPECT_EQ(smtp.messages().size(), 1);
    // 13 May 06:15:00 differs from the stored date 05/12/2024, so this tick runs and sends the
    // second mail.
    tickAt(kRunDay.addDays(1), QTime(6, 15, 0));
    EXPECT_EQ(smtp.messages().size(), 2);
    EXPECT_EQ(window->schedule()->lastAutoAuditDate(), "05/13/2024");
}

TEST_F(ScheduleIntegrationTest, NoHitsMailsNoAlertsAndAClearedBoxMailsNothing)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    // No alert patterns are loaded here, so the run finds no hits and the one mail carries the
    // no-alerts subject.
    tickAt(kRunDay, QTime(6, 15));
    QList<test::ReceivedMail> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].subject, "Corvatrix-No Alerts");

    // The box is cleared after start; the next day's run still writes its log but sends no mail.
    window->settingsWindow()->findChild<QCheckBox*>(QStringLiteral("Check6"))->setChecked(false);
    tickAt(kRunDay.addDays(1), QTime(6, 15));
    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_TRUE(dayLog(kRunDay.addDays(1)).contains(u"  - Ok: Audit Success")) << "the day log stays";
}

// A store brought from Windows holds the host's file in other letters, its
// text in Windows-1252: the run appends to that file and finds the alert code
// stored there earlier.
TEST_F(ScheduleIntegrationTest, TheScanReadsTheHostsFileInAnyLetterCase)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    // Append mode makes the run add to the stored host file instead of replacing it.
    window->settingsWindow()->findChild<QRadioButton*>(QStringLiteral("optAppend"))->setChecked(true);
    const QString alpha = sims.address("alpha");
    // The file name uses upper-case letters, unlike the name hostLogFilePath builds, so the run
    // has to match it regardless of case.
    const QString stored = logFolder() + QStringLiteral("Data/") + alpha + QStringLiteral("_SYSTEM.LOG");
    // The computer field holds non-ASCII bytes in Windows-1252; the expected line below shows how
    // they read back.
    writeBytes(stored, "error|5/1/2024|08:00:00|Sec|4625|N/A|K\xf6ln\x96" "DC|m\r\n");
    writeDataFile("alertpatterns.txt", "4625\r\n");
    window->LoadAlertPatterns();
    tickAt(kRunDay, QTime(6, 15));

    EXPECT_TRUE(dayLog(kRunDay).contains(alpha + QStringLiteral("  - Ok: Audit Success\r\n")
                                         + QString::fromUtf16(u"Sys Event 5/1/2024 08:00:00  >>Event:4625  >>Host: "
                                                              u"K\u00f6ln\u2013DC\r\n")))
        << dayLog(kRunDay).toStdString();
    const QList<test::ReceivedMail> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].subject, "Corvatrix-Pattern Match Alert");
    // "|41|" is the code of alpha's run-day System record, so finding it here shows the run
    // appended to this file.
    EXPECT_TRUE(readBytes(stored).contains("|41|")) << "the day's records went into the same file";
    // No second file was created under the name that hostLogFilePath builds.
    EXPECT_FALSE(QFile::exists(hostLogFilePath(logFolder(), alpha, LogKind::System)));
}

// Host lists and alert lists written on Linux (`echo 10.0.0.5 > hosts.txt`) or
// by Windows PowerShell (UTF-16 with its mark) name one host a line, and the
// alert codes in them are found.
TEST_F(ScheduleIntegrationTest, HandWrittenListsAreReadLineByLine)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    // The second day's run finds the first day's records still stored.
    window->settingsWindow()->findChild<QRadioButton*>(QStringLiteral("optAppend"))->setChecked(true);
    const QString alpha = sims.address("alpha");
    // A line ending in CRLF, encoded below as UTF-16.
    const QString powershell = alpha + QStringLiteral("\r\n");
    // Day 0 uses a bare LF ending. Day 1 uses the FF FE mark followed by the string's UTF-16 code
    // units, two bytes each.
    const QByteArray hostLists[] = {
        alpha.toLatin1() + "\n",
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(powershell.utf16()), powershell.size() * 2),
    };
    // Day 0's list has an LF separator and no final line end; day 1 uses a lone CR and then CRLF.
    // Day 0 expects 529 and day 1 expects 41.
    const QByteArray alertLists[] = {"7036\n529", "7036\r41\r\n"};
    for (int day = 0; day < 2; ++day) {
        writeBytes(hostListFile, hostLists[day]);
        writeDataFile("alertpatterns.txt", alertLists[day]);
        window->LoadAlertPatterns();
        tickAt(kRunDay.addDays(day), QTime(6, 15));
        const QString log = dayLog(kRunDay.addDays(day));
        EXPECT_TRUE(log.startsWith(QStringLiteral("#############\r\n \r\n") + alpha + "  - Ok: Audit Success\r\n"))
            << log.toStdString();
        // Exactly one section shows the list gave one host, with no empty host from a trailing
        // line end or the mark.
        EXPECT_EQ(log.count(QStringLiteral("#############")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(day == 0 ? QStringLiteral(">>Event:529") : QStringLiteral(">>Event:41")))
            << log.toStdString();
        const QList<test::ReceivedMail> mails = smtp.messages();
        // Mails collect on the same server across both days, so after day d there are d + 1.
        ASSERT_EQ(mails.size(), day + 1);
        EXPECT_EQ(mails.last().subject, "Corvatrix-Pattern Match Alert");
    }
}

TEST_F(ScheduleIntegrationTest, AMissingHostListIsToldAndTheNextDayRuns)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    // Removed after start, so the run finds the Settings path naming no file.
    QFile::remove(hostListFile);
    tickAt(kRunDay, QTime(6, 15));
    EXPECT_EQ(panel(1), "Empty Hosts File or No Host File Selected");
    // Busy is cleared after this failure, so the next day's tick can still run.
    EXPECT_FALSE(window->schedule()->autoAuditBusy());
    EXPECT_TRUE(smtp.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(autoAuditDayLogPath(logFolder(), kRunDay)));

    // A bare CRLF is one empty host name, so its section begins with two spaces and the down
    // error.
    writeBytes(hostListFile, "\r\n");  // an empty line: an empty host, down
    tickAt(kRunDay.addDays(1), QTime(6, 15));
    EXPECT_EQ(dayLog(kRunDay.addDays(1)), "#############\r\n \r\n  - Error: Host Down or Remote Port Blocked\r\n");
    EXPECT_EQ(smtp.messages().size(), 1);
}

// A link at the day log's name is refused: the run says it cannot write the
// day log, audits and mails nothing, and the file the link points to stays.
TEST_F(ScheduleIntegrationTest, ADayLogThatIsALinkIsNotWritten)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    const QString outside = dir.filePath(QStringLiteral("precious.txt"));
    writeBytes(outside, "precious\r\n");
    const QString path = autoAuditDayLogPath(logFolder(), kRunDay);
    QDir().mkpath(QFileInfo(path).path());
    // Creates a symbolic link at the day log's path pointing at a file outside the store.
    ASSERT_TRUE(QFile::link(outside, path));
    tickAt(kRunDay, QTime(6, 15));
    EXPECT_EQ(panel(1), QStringLiteral("Cannot write %1: it is a link, not a file").arg(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(window->schedule()->autoAuditBusy());
    EXPECT_EQ(readBytes(outside), "precious\r\n");
    EXPECT_TRUE(smtp.messages().isEmpty());
    // Zero requests show the run stopped before contacting any host.
    EXPECT_EQ(sims.state("alpha").value("requests").toArray().size(), 0);
}

// A mail that cannot go says why in the Part's box.
TEST_F(ScheduleIntegrationTest, AFailedAlertMailIsTold)
{
    // The server expects the password "other" while Settings sends "s3cret", so the logon is
    // refused.
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("other")});
    startSchedule(smtp);
    QFile::remove(hostListFile);
    // An empty host list, unlike a missing one, still lets the run finish and try to mail.
    writeBytes(hostListFile, "");
    tickAt(kRunDay, QTime(6, 15));
    // The failed mail raises exactly one message box.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        u"Your attempt to send mail failed for the following reason(s): \r\nThe mail server"))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.contains(u"refused the user name or password"));
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Critical);
    EXPECT_TRUE(panel(1).startsWith(u"Auto Audit Finished At "));
}

// Settings' Test Settings: the status lines as they come, then the outcome.
TEST_F(ScheduleIntegrationTest, TestSettingsSendsTheTestMail)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    SettingsWindow* settings = window->settingsWindow();
    auto* status = settings->findChild<QListWidget*>(QStringLiteral("lstStatus"));
    // A leftover line, to show that the list is emptied before the new status lines are added.
    status->addItem(QStringLiteral("old line"));
    settings->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QStringList lines;
    for (int i = 0; i < status->count(); ++i)
        lines.append(status->item(i)->text());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_NE(lines.first(), "old line") << "emptied first";
    EXPECT_TRUE(lines.first().startsWith(u"Connecting to 127.0.0.1:"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Message sent")));
    EXPECT_EQ(lines.last(), "Mail Sent Successfully!");
    // The password is never written into the status lines.
    EXPECT_FALSE(lines.join(u'\n').contains(u"s3cret"));
    EXPECT_EQ(status->currentRow(), -1);
    EXPECT_EQ(settings->statusText(), "");
    const QList<test::ReceivedMail> mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].subject, "Corvatrix");
    EXPECT_TRUE(mails[0].text.startsWith(u"Email settings Check. Sent at : "));
    EXPECT_TRUE(mails[0].attachments.isEmpty());

    // A wrong password.
    settings->findChild<QLineEdit*>(QStringLiteral("TxtPassword"))->setText(QStringLiteral("wrong"));
    settings->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(u"refused the user name or password"));
}

// A user name is set (for the hosts; Use Alternate Credentials unticked):
// the alert mail and the test mail give it only to a server that asks for a
// logon, and only inside TLS.
TEST_F(ScheduleIntegrationTest, BothMailsLogOnOnlyWhereAskedAndOnlyInsideTls)
{
    SmtpServer relay;
    // tls, user and password are set per server; a server given no user does not ask for a logon.
    SmtpServer tlsRelay({.tls = true});
    SmtpServer logon({.tls = true, .user = QStringLiteral("mailer"), .password = QStringLiteral("s3cret")});
    SmtpServer clearLogon({.user = QStringLiteral("mailer"), .password = QStringLiteral("s3cret")});
    // logon starts the window; the others are started too, so their CAs are in the bundle and each
    // case can switch to them.
    startSchedule(logon, true, {&relay, &tlsRelay, &clearLogon});
    // An empty host list keeps each run short while still sending the run's mail.
    writeBytes(hostListFile, "");
    SettingsWindow* settings = window->settingsWindow();
    settings->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
    struct Case {
        const char* name;
        SmtpServer* server;
        bool tls;
        bool loggedOn;
        bool refused;
    };
    const Case cases[] = {
        {"relay without TLS or logon", &relay, false, false, false},
        {"relay with TLS, no logon", &tlsRelay, true, false, false},
        {"TLS and a logon required", &logon, true, true, false},
        {"a logon wanted without TLS", &clearLogon, false, false, true},
    };
    // The day moves on each case, because a second tick on the same day would not run again.
    QDate day = kRunDay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        settings->findChild<QLineEdit*>(QStringLiteral("txtSmtpServer"))->setText(c.server->address());
        tickAt(day, QTime(6, 15));
        day = day.addDays(1);
        settings->findChild<QPushButton*>(QStringLiteral("Command1"))->click();

        const QList<test::ReceivedMail> mails = c.server->messages();
        // Any AUTH attempt must arrive inside TLS, whatever the case.
        for (const test::AuthAttempt& attempt : c.server->authAttempts())
            EXPECT_TRUE(attempt.tls) << "AUTH outside TLS";
        // A server that asks for a logon without offering STARTTLS gets neither mail, and no
        // credentials are sent to it; both sends raise a box.
        if (c.refused) {
            EXPECT_TRUE(mails.isEmpty());
            EXPECT_TRUE(c.server->authAttempts().isEmpty());
            ASSERT_EQ(prompts.messages.size(), 2u) << "the alert mail's box and the test mail's";
            for (const auto& message : prompts.messages) {
                EXPECT_TRUE(message.text.contains(u"wants a logon but offers no encrypted connection (STARTTLS)"))
                    << message.text.toStdString();
            }
            continue;
        }
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0].text.toStdString();
        // Two mails in order: the run's no-alerts mail with its day log, then the test mail.
        ASSERT_EQ(mails.size(), 2);
        EXPECT_EQ(mails[0].subject, "Corvatrix-No Alerts");
        EXPECT_EQ(mails[0].attachments.size(), 1);
        EXPECT_EQ(mails[1].subject, "Corvatrix");
        for (const test::ReceivedMail& mail : mails) {
            EXPECT_EQ(mail.tls.isEmpty(), !c.tls) << mail.subject.toStdString();
            EXPECT_EQ(mail.authUser, c.loggedOn ? QStringLiteral("mailer") : QString()) << mail.subject.toStdString();
        }
    }
}

// The minute falls due while a full audit is under way: the run starts once
// that audit has ended, not inside it.
TEST_F(ScheduleIntegrationTest, ARunDueDuringAnAuditStartsWhenItEnds)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp);
    addHosts({sims.address("alpha")});
    // Holding pulls keeps the full audit waiting on alpha; a non-zero heldPulls shows that the
    // audit is under way.
    ASSERT_TRUE(sims.set("alpha", {{"holdPulls", true}}));
    bool tickedDuringAudit = false;
    QString dateDuringAudit = QStringLiteral("unread");
    QTimer poll;
    // The poll runs while the audit is under way. It ticks once inside the scheduled minute, reads
    // the date, then releases the held pulls.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tickedDuringAudit || sims.state("alpha").value("heldPulls").toInt() == 0)
            return;
        tickAt(kRunDay, QTime(6, 15, 10));
        dateDuringAudit = window->schedule()->lastAutoAuditDate();
        tickedDuringAudit = true;
        sims.set("alpha", {{"holdPulls", false}});
    });
    poll.start(10);
    // The audit runs inside this call, and the poll's timer fires during it.
    trigger("runFullauditAllhost");
    poll.stop();
    ASSERT_TRUE(tickedDuringAudit);
    EXPECT_EQ(dateDuringAudit, "") << "no run inside the audit";
    // The run deferred past the audit is waited for, up to 60 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window->schedule()->lastAutoAuditDate() == QLatin1String("05/12/2024")
            && !window->schedule()->autoAuditBusy();
    }, 60000));
    EXPECT_TRUE(dayLog(kRunDay).contains(u"  - Ok: Audit Success"));
    EXPECT_EQ(smtp.messages().size(), 1);
}

// Ticks of tmrAutoAudit held back during a full audit keep the clock in
// panel 5 going, the one in the scheduled minute too; none starts a run
// inside the audit, which starts once the audit has ended.
TEST_F(ScheduleIntegrationTest, HeldTicksKeepTheClockGoingDuringAnAudit)
{
    SmtpServer smtp({true, QStringLiteral("mailer"), QStringLiteral("s3cret")});
    startSchedule(smtp, false);
    addHosts({sims.address("alpha")});
    ASSERT_TRUE(sims.set("alpha", {{"holdPulls", true}}));
    // The schedule's timer, found by object name, so real timer events can be sent to it.
    auto* timer = window->findChild<QTimer*>(QStringLiteral("tmrAutoAudit"));
    ASSERT_TRUE(timer);
    QStringList clock;
    QStringList datesDuringAudit;
    bool released = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (released || sims.state("alpha").value("heldPulls").toInt() == 0)
            return;
        // Three moments, 06:13, 06:14 and one inside the scheduled minute 06:15; panel 5 is read
        // after each tick.
        for (const QTime& moment : {QTime(6, 13, 5), QTime(6, 14, 40), QTime(6, 15, 10)}) {
            now = QDateTime(kRunDay, moment);
            // As the window system delivers a tick.
            QTimerEvent tick(timer->timerId());
            QCoreApplication::sendEvent(timer, &tick);
            clock.append(panel(5));
            datesDuringAudit.append(window->schedule()->lastAutoAuditDate());
        }
        released = true;
        sims.set("alpha", {{"holdPulls", false}});
    });
    poll.start(10);
    trigger("runFullauditAllhost");
    poll.stop();
    ASSERT_TRUE(released);
    EXPECT_EQ(clock, (QStringList{"06:13 -  AutoAudit @: 06:15", "06:14 -  AutoAudit @: 06:15",
                                  "06:15 -  AutoAudit @: 06:15"}));
    // All three reads stay empty: none of the ticks started a run during the audit.
    EXPECT_EQ(datesDuringAudit, QStringList(3, QString())) << "no run inside the audit";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window->schedule()->lastAutoAuditDate() == QLatin1String("05/12/2024")
            && !window->schedule()->autoAuditBusy();
    }, 60000));
    EXPECT_TRUE(dayLog(kRunDay).contains(u"  - Ok: Audit Success"));
}
