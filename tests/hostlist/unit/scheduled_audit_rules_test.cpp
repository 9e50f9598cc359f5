// The rules of the scheduled audit: when it falls due, from which day, the
// day log's lines and the alert scan.

#include "scheduled_audit.h"
#include "store_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

#include <unistd.h>

using namespace corvatrix;

// The hour and minute box texts are turned into one time text, and the clock's hour and minute are
// compared with it as text, so seconds never matter: 9:30:59 is still due for "09"/"30", while
// 9:31:00 is not.
TEST(ScheduledAudit, FallsDueOnlyOnTheExactClockText)
{
    struct Case {
        const char* hour;
        const char* minute;
        QTime now;
        bool due;
    };
    const Case cases[] = {
        {"09", "30", QTime(9, 30, 0), true},   {"09", "30", QTime(9, 30, 59), true},
        {"09", "30", QTime(9, 31, 0), false},  {"09", "30", QTime(9, 29, 59), false},
        {"9", "30", QTime(9, 30, 0), false},   // an hour typed with one digit never matches
        {"24", "00", QTime(0, 0, 0), false},   {"23", "60", QTime(23, 59, 0), false},
        {"00", "00", QTime(0, 0, 30), true},
    };
    for (const Case& c : cases) {
        const QString at = scheduleTime(QLatin1String(c.hour), QLatin1String(c.minute));
        EXPECT_EQ(scheduleFallsDue(c.now, at), c.due) << at.toStdString() << " at " << c.now.toString().toStdString();
    }
    // The tick text pads the current hour and minute to two digits (7:05:40 gives "07:05"), drops
    // the seconds and repeats the schedule text exactly as given, after two spaces.
    EXPECT_EQ(scheduleTickText(QTime(7, 5, 40), QStringLiteral("9:30")), "07:05 -  AutoAudit @: 9:30");
    // The audit day pads month and day to two digits: 7 March gives "03/07/2026".
    EXPECT_EQ(autoAuditDay(QDate(2026, 3, 7)), "03/07/2026");
}

// The start day is today's day number minus the days-back number, with the month padded and the
// day not. When the result is below 1 or past the month's last day, it falls back to today: 10 − 3
// = 7 gives "03/7/2026", 10 − 12 = −2 gives today, and 27 − (−5) = 32 gives today.
TEST(ScheduledAudit, StartDayIsDaysBackWithinTheMonth)
{
    struct Case {
        QDate today;
        const char* daysBack;
        const char* start;
    };
    const Case cases[] = {
        {QDate(2026, 3, 10), "3", "03/7/2026"},
        {QDate(2026, 3, 10), "10", "03/10/2026"},  // the day would be 0: today
        {QDate(2026, 3, 10), "12", "03/10/2026"},
        {QDate(2026, 3, 10), "0", "03/10/2026"},
        {QDate(2026, 3, 10), "2.5", "03/8/2026"},   // halves go to the even number
        {QDate(2026, 3, 10), "3.5", "03/6/2026"},
        {QDate(2026, 3, 10), " 4 days", "03/6/2026"},
        {QDate(2026, 3, 10), "abc", "03/10/2026"},
        {QDate(2026, 11, 1), "0", "11/1/2026"},
        {QDate(2026, 12, 31), "30", "12/1/2026"},
        {QDate(2026, 2, 27), "-5", "02/27/2026"},   // never a day after the month's last
    };
    for (const Case& c : cases)
        EXPECT_EQ(autoAuditStartDate(c.today, QLatin1String(c.daysBack)), c.start)
            << c.today.toString().toStdString() << " with " << c.daysBack;
}

// Codes match whatever their letter case ("ab12" finds "AB12"), and the host's file is found under
// any letter case ("srv1" for SRV1). A line needs at least seven fields. Extra bars after the
// seventh are allowed. The second Sys line has code 8, so it gives nothing.
TEST(ScheduledAudit, AlertScanGivesALinePerMatchingEntry)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    auto write = [&](LogKind kind, const QByteArray& bytes, const char* host = "SRV1") {
        const QString path = hostLogFilePath(logFolder, QLatin1String(host), kind);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(LogKind::System, "error|5/12/2024|10:00:00|Disk|7|N/A|SRV1|bad\r\n"
                           "error|5/12/2024|10:00:01|Disk|8|N/A|SRV1|other\r\n"
                           "error|5/12/2024|10:00:02|Disk|7\r\n");  // fewer than seven fields
    // Stored from Windows: the name in other letters, the text in Windows-1252.
    write(LogKind::Security, "audit failure|5/13/2024|11:00:00|Sec|AB12|N/A|SRV1\x96" "DC|m|with|bars\r\n",
          "srv1");
    const AlertScan scan = scanStoredAlerts(logFolder, QStringLiteral("SRV1"),
                                            {QStringLiteral("7"), QStringLiteral("ab12"), QStringLiteral("7")});
    EXPECT_TRUE(scan.hit);
    // A Sec line has one more space before ">>Host" than a Sys line.
    EXPECT_EQ(scan.lines, (QStringList{
                              "Sys Event 5/12/2024 10:00:00  >>Event:7  >>Host: SRV1",
                              "Sys Event 5/12/2024 10:00:00  >>Event:7  >>Host: SRV1",  // the code stands twice
                              QString::fromUtf16(u"Sec Event 5/13/2024 11:00:00  >>Event:AB12   >>Host: SRV1\u2013DC"),
                          }));
    // A code that nowhere matches gives no hit, and neither does a host with no stored files.
    EXPECT_FALSE(scanStoredAlerts(logFolder, QStringLiteral("SRV1"), {QStringLiteral("9")}).hit);
    EXPECT_FALSE(scanStoredAlerts(logFolder, QStringLiteral("NONE"), {QStringLiteral("7")}).hit);
}

// A stop (the window closing) ends the scan between two blocks of a file: the
// hits found by then are not given as the host's.
TEST(ScheduledAudit, AStoppedAlertScanGivesNoLines)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    const QString path = hostLogFilePath(logFolder, QStringLiteral("SRV1"), LogKind::System);
    QDir().mkpath(QFileInfo(path).path());
    QByteArray bytes;
    // This builds 3 << 20 (3,145,728) bytes of one matching line repeated, so the file is big
    // enough to give the stop a point between blocks.
    while (bytes.size() < 3 << 20)
        bytes += "error|5/12/2024|10:00:00|Disk|7|N/A|SRV1|bad\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    std::atomic<bool> stop{false};
    // With the flag still false, the scan runs to its end. This shows that passing a flag does not
    // stop a scan by itself.
    EXPECT_FALSE(scanStoredAlerts(logFolder, QStringLiteral("SRV1"), {QStringLiteral("7")}, &stop).stopped);
    // The flag is set before the call, so the scan stops after hits have already been found, and
    // none of them may come back.
    stop = true;
    const AlertScan scan = scanStoredAlerts(logFolder, QStringLiteral("SRV1"), {QStringLiteral("7")}, &stop);
    EXPECT_TRUE(scan.stopped);
    EXPECT_FALSE(scan.hit);
    EXPECT_TRUE(scan.lines.isEmpty());
}

TEST(ScheduledAudit, DayLogIsWrittenAnewWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("13-12-2026_AutoAudit.log"));
    // Each pass opens the log again and writes it from the start, so SECOND's lines replace
    // FIRST's instead of following them.
    for (const char* host : {"FIRST", "SECOND"}) {
        AutoAuditDayLog log(path);
        ASSERT_TRUE(log.open());
        log.line(QStringLiteral("#############"));
        log.line(QStringLiteral(" "));
        log.line(hostDownLine(QLatin1String(host)));
        log.close();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "#############\r\n \r\nSECOND  - Error: Host Down or Remote Port Blocked\r\n");
    // An error line puts " - Error: Audit Error - " between the host and the message, and keeps
    // the message as given.
    EXPECT_EQ(auditErrorLine(QStringLiteral("H"), QStringLiteral("x - Audit error")), "H  - Error: Audit Error - x - Audit error");
    EXPECT_EQ(auditSuccessLine(QStringLiteral("H")), "H  - Ok: Audit Success");
    // The last two path parts show that the day log goes in a Logs folder, named day-month-year
    // with two digits each: 3 December gives "03-12-2026".
    EXPECT_EQ(autoAuditDayLogPath(QStringLiteral("/s/"), QDate(2026, 12, 3)).section(u'/', -2),
              "Logs/03-12-2026_AutoAudit.log");
}

// A link at the day log's name, symbolic or hard, is refused: the file it
// points to, outside the store, is neither emptied nor written.
TEST(ScheduledAudit, DayLogRefusesALinkInItsPlace)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("precious.txt"));
    const QString path = dir.filePath(QStringLiteral("13-12-2026_AutoAudit.log"));
    struct Case {
        const char* name;
        bool symbolic;
        const char* reason;
    };
    const Case cases[] = {
        {"symbolic", true, "it is a link, not a file"},
        {"hard", false, "it is a hard link, not a file of its own"},
        {"dangling", true, "it is a link, not a file"},
    };
    for (const Case& c : cases) {
        // Both paths are cleared before each case, so no link or target is left over from the case
        // before. In the dangling case the target is then never written, so the link points at
        // nothing.
        QFile::remove(path);
        QFile::remove(outside);
        if (std::string_view(c.name) != "dangling") {
            QFile file(outside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious\r\n");
        }
        // QFile::link makes a symbolic link. ::link makes a hard link to the same file as the
        // target.
        ASSERT_TRUE(c.symbolic ? QFile::link(outside, path)
                               : ::link(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()) == 0)
            << c.name;
        AutoAuditDayLog log(path);
        EXPECT_FALSE(log.open()) << c.name;
        EXPECT_EQ(log.errorString(), c.reason) << c.name;
        QFile target(outside);
        // A refused open must not make a file where a dangling link points.
        if (std::string_view(c.name) == "dangling") {
            EXPECT_FALSE(target.exists()) << "nothing is made where a dangling link points";
        } else {
            ASSERT_TRUE(target.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(target.readAll(), "precious\r\n") << c.name;
        }
    }
}
