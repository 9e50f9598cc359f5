/*
 * Tests for the pieces that turn Windows event records into pipe-separated audit log lines and
 * that lay out the log store on disk. EventRecordWriter renders a record with the writer's
 * locale's date and time formats, and the DMTF helpers read and write WMI timestamp text.
 * parseAuditMode reads the audit mode, and auditQuery turns it into the WQL query with
 * local-midnight bounds. The store-path functions name folders and per-host files and reuse
 * whatever letter case is already on disk.
 */
#include "audit_engine.h"
#include "event_record.h"
#include "store_paths.h"
#include "wmi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace corvatrix {
namespace {

// Builds a record whose fields differ only in message and user; an empty user is written as "N/A"
// in the line.
EventRecord record(const QString& message, const QString& user = {})
{
    // The "+120" offset is never applied: every expected line shows 14:30:05, the clock value in
    // the text.
    return {QStringLiteral("Information"), QStringLiteral("20240512143005.123456+120"),
            QStringLiteral("Service Control Manager"), QStringLiteral("7036"), user,
            QStringLiteral("HOST1"), message};
}

struct LocaleCase {
    QLocale locale;
    const char16_t* dateFormat;
    const char16_t* timeFormat;
    const char16_t* dateAndTime;  // the line's Date|Time for 12 May 2024 14:30:05
};

// The user field is written as given, backslash included, with no escaping.
TEST(EventRecordLine, FieldsInOrderWithTheLocalesFormats)
{
    EventRecordWriter us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.line(record(QStringLiteral("started"), QStringLiteral("CORP\\admin"))),
              u"Information|5/12/2024|2:30:05 PM|Service Control Manager|7036|CORP\\admin|HOST1|started");

    // Day first where the locale puts it first; four-digit years; no time
    // zone; numeric ISO dates where no language was chosen.
    const LocaleCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), u"M/d/yyyy", u"h:mm:ss AP", u"5/12/2024|2:30:05 PM"},
        {QLocale(QLocale::German, QLocale::Germany), u"dd.MM.yyyy", u"HH:mm:ss", u"12.05.2024|14:30:05"},
        {QLocale::c(), u"yyyy-MM-dd", u"HH:mm:ss", u"2024-05-12|14:30:05"},
        {QLocale(QStringLiteral("C.UTF-8")), u"yyyy-MM-dd", u"HH:mm:ss", u"2024-05-12|14:30:05"},
        {QLocale(QStringLiteral("POSIX")), u"yyyy-MM-dd", u"HH:mm:ss", u"2024-05-12|14:30:05"},
    };
    // Each locale is checked twice, through its format strings and through a whole line, so that a
    // wrong format and a wrong assembly of the line fail apart.
    for (const LocaleCase& c : cases) {
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(recordDateFormat(c.locale), QString::fromUtf16(c.dateFormat)) << name;
        EXPECT_EQ(recordTimeFormat(c.locale), QString::fromUtf16(c.timeFormat)) << name;
        EventRecordWriter writer(c.locale);
        EXPECT_EQ(writer.line(record(QStringLiteral("x"))),
                  QStringLiteral("Information|") + QString::fromUtf16(c.dateAndTime)
                      + QStringLiteral("|Service Control Manager|7036|N/A|HOST1|x"))
            << name;
    }
    // Korean keeps the locale's own separators and dots but still gets a four-digit year.
    EXPECT_EQ(recordDateFormat(QLocale(QLocale::Korean, QLocale::SouthKorea)), u"yyyy. M. d.");
}

TEST(EventRecordLine, MessageAndUserRules)
{
    // Only a CR LF pair becomes "~"; in "a\r\r\nb" the first CR has no LF after it, so it stays
    // and only the pair after it is replaced.
    const std::pair<const char16_t*, const char16_t*> messages[] = {
        {u"a\r\nb", u"a~b"},
        {u"a\r\n\r\nb\r\n", u"a~~b~"},
        {u"a\nb", u"a\nb"},        // lone LF kept
        {u"a\rb", u"a\rb"},        // lone CR kept
        {u"a\r\r\nb", u"a\r~b"},
        {u"x|y|z", u"x|y|z"},      // not escaped
        {u"", u""},
    };
    EventRecordWriter writer(QLocale::c());
    for (const auto& [in, out] : messages) {
        const QString line = writer.line(record(QString::fromUtf16(in)));
        EXPECT_EQ(line, QStringLiteral("Information|2024-05-12|14:30:05|Service Control Manager|7036|N/A|HOST1|")
                            + QString::fromUtf16(out));
    }
    // append encodes the line as UTF-8 and ends it with CR LF.
    QByteArray bytes;
    ASSERT_TRUE(writer.append(bytes, record(QStringLiteral("é"))));
    EXPECT_TRUE(bytes.endsWith("|\xc3\xa9\r\n"));
}

TEST(EventRecordLine, UnreadableTimeGeneratedWritesNothing)
{
    EventRecordWriter writer(QLocale::c());
    // The cases are empty text, text too short, a 30 February, a 24:60 clock and ISO text. Each
    // must fail and leave the buffer's earlier bytes as they were.
    for (const char* time : {"", "2024051", "20240230143005.000000+000", "20240512246000.000000+000",
                             "2024-05-12T14:30:05Z"}) {
        EventRecord r = record(QStringLiteral("x"));
        r.timeGenerated = QString::fromLatin1(time);
        QByteArray out("kept");
        EXPECT_FALSE(writer.append(out, r)) << time;
        EXPECT_EQ(out, "kept");
    }
}

TEST(WmiDates, ClockValuesOfDmtfText)
{
    EXPECT_EQ(WMIDateToDate(u"20240512143005.000000+060"), QDate(2024, 5, 12));
    EXPECT_EQ(WMIDateToTime(u"20240512143005.000000+060"), QTime(14, 30, 5));
    // The offset is ignored: no time-zone conversion.
    EXPECT_EQ(WMIDateToTime(u"20240512000000.000000-720"), QTime(0, 0, 0));
    EXPECT_FALSE(WMIDateToDate(u"2024-5-12"));
    EXPECT_FALSE(WMIDateToTime(u"20240512"));
    // A minute of 61 is rejected, so the clock value is range-checked and not only parsed.
    EXPECT_FALSE(WMIDateToTime(u"20240512236100.000000+000"));
}

TEST(WmiDates, DmtfTextCarriesTheOffsetInMinutes)
{
    const QDate day(2024, 5, 12);
    // QTimeZone takes seconds and the DMTF text shows minutes: 3600 s is +060, 19800 s is +330,
    // -25200 s is -420.
    EXPECT_EQ(dmtfDateTime(QDateTime(day, QTime(0, 0), QTimeZone(3600))),
              u"20240512000000.000000+060");
    EXPECT_EQ(dmtfDateTime(QDateTime(day, QTime(23, 59, 58, 250), QTimeZone(19800))),
              u"20240512235958.250000+330");
    EXPECT_EQ(dmtfDateTime(QDateTime(day, QTime(0, 0), QTimeZone(-25200))),
              u"20240512000000.000000-420");
    // With the second argument false, a zone-less QDateTime is written with a +000 offset.
    SWbemDateTime utc;
    utc.SetVarDate(QDateTime(day, QTime(0, 0)), false);
    EXPECT_EQ(utc.Value(), u"20240512000000.000000+000");
}

TEST(AuditModeText, FullOrMonthDayYear)
{
    // Only the exact lowercase "full" selects the full audit; "Full" and "FULL" are rejected
    // below.
    EXPECT_TRUE(parseAuditMode(QStringLiteral("full"))->full);
    const std::pair<const char*, QDate> dates[] = {
        {"5/12/2024", QDate(2024, 5, 12)},   // 12 May, whatever the locale
        {"05/12/2024", QDate(2024, 5, 12)},
        {"12/5/2024", QDate(2024, 12, 5)},
        {"2/29/2024", QDate(2024, 2, 29)},
        {"5/12/24", QDate(2024, 5, 12)},
    };
    // The date is always read month first, and a two-digit year such as "24" maps to 2024.
    for (const auto& [text, date] : dates) {
        const auto mode = parseAuditMode(QString::fromLatin1(text));
        ASSERT_TRUE(mode) << text;
        EXPECT_FALSE(mode->full);
        EXPECT_EQ(mode->date, date) << text;
    }
    // Anything beyond M/D/Y is rejected: a leading space, a trailing clock, a fourth part or a
    // three-digit year.
    for (const char* bad : {"Full", "FULL", "", "13/1/2024", "2/30/2023", "5-12-2024", "5/12",
                            "5/12/2024/1", " 5/12/2024", "5/12/2024 10:00", "a/b/c", "5/12/202"})
        EXPECT_FALSE(parseAuditMode(QString::fromLatin1(bad))) << bad;
}

TEST(AuditModeText, QueriesWithLocalMidnightBounds)
{
    // The unit tests run with TZ set to US Pacific rules (see CMakeLists.txt);
    // 10 March 2024 is the day daylight saving time starts there.
    if (qgetenv("TZ") != "PST8PDT,M3.2.0,M11.1.0")
        GTEST_SKIP() << "needs the test time zone";
    EXPECT_EQ(auditQuery(*parseAuditMode(QStringLiteral("full")), true),
              u"SELECT * FROM Win32_NTLogEvent");
    // Midnight on 10 March is still standard time (-480 minutes), while midnight on 11 March is
    // daylight time (-420). The upper bound therefore carries a different offset from the lower
    // one.
    const AuditMode day = *parseAuditMode(QStringLiteral("3/10/2024"));
    // Passing false leaves out the upper bound and queries everything written since the day began.
    EXPECT_EQ(auditQuery(day, false),
              u"Select * from Win32_NTLogEvent Where TimeWritten >= '20240310000000.000000-480'");
    EXPECT_EQ(auditQuery(day, true),
              u"Select * from Win32_NTLogEvent Where TimeWritten >= '20240310000000.000000-480' "
              u"and TimeWritten < '20240311000000.000000-420'");
}

TEST(StorePaths, FoldersFilesAndStamps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // With no folder on disk yet, the default spelling "Data" is used.
    EXPECT_EQ(dataFolderPath(root), root + QStringLiteral("/Data"));
    // A store copied from a case-insensitive disk keeps its spelling.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("data")));
    EXPECT_EQ(dataFolderPath(root), root + QStringLiteral("/data"));
    EXPECT_EQ(ensureStoreFolder(root, kDataFolderName), root + QStringLiteral("/data"));
    // A trailing slash on the root still gives a single separator.
    EXPECT_EQ(ensureStoreFolder(root + u'/', kLogsFolderName), root + QStringLiteral("/Logs"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Logs")).isDir());
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/Data")).exists());

    EXPECT_EQ(hostLogFilePath(root, QStringLiteral("SRV01"), LogKind::Application),
              root + QStringLiteral("/data/SRV01_application.log"));
    // The activity log is named day-month-year with a four-digit year, while the archive folder
    // below uses a two-digit year plus hour and minute.
    EXPECT_EQ(activityLogPath(root, QDate(2024, 5, 2)), root + QStringLiteral("/Logs/02-05-2024.log"));
    EXPECT_EQ(logArchiveFolderPath(root, QStringLiteral("SRV01"), QDateTime(QDate(2024, 5, 2), QTime(9, 7))),
              root + QStringLiteral("/Archive/SRV01_02-05-24-09-07"));
}

// A store copied from a disk that ignores letter case names a host's files
// in any case; the exact name comes first, then the first in name order.
TEST(StorePaths, AHostsLogFileIsFoundInAnyLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const QString data = root + QStringLiteral("/data/");  // the folder in another case too
    ASSERT_TRUE(QDir().mkpath(data));
    auto make = [&](const char* name) {
        QFile file(data + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    };
    // Strips the data folder prefix so that expectations name only the file.
    auto stored = [&](const char* host) {
        const QString path = storedHostLogFilePath(root, QLatin1String(host), LogKind::System);
        return path.startsWith(data) ? path.mid(data.size()) : path;
    };

    // With no match on disk, the name a new file gets is the host as given plus the lowercase
    // kind.
    EXPECT_EQ(stored("CHARLIE"), "CHARLIE_system.log") << "none yet: the name a new file gets";
    make("charlie_SYSTEM.LOG");
    make("charlie_application.log");
    make("xcharlie_system.log");
    // "xcharlie" names another host, and the application file is another kind, so neither is
    // taken.
    EXPECT_EQ(stored("CHARLIE"), "charlie_SYSTEM.LOG");
    make("Charlie_System.log");
    // Among case-insensitive matches the first in name order wins: "C" sorts before "c".
    EXPECT_EQ(stored("CHARLIE"), "Charlie_System.log");
    make("CHARLIE_system.log");
    // An exact spelling beats every other match.
    EXPECT_EQ(stored("CHARLIE"), "CHARLIE_system.log");
    EXPECT_EQ(storedHostLogFilePath(root, QStringLiteral("charlie"), LogKind::Application),
              data + QStringLiteral("charlie_application.log"));
    EXPECT_EQ(storedHostLogFilePath(root, QStringLiteral("CHARLIE"), LogKind::Security),
              data + QStringLiteral("CHARLIE_security.log"));

    // A folder is no host's file; a link in another case is the host's entry.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("delta_SYSTEM.LOG")));
    // A directory with a matching name is skipped, so the default name comes back.
    EXPECT_EQ(stored("DELTA"), "DELTA_system.log");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), data + QStringLiteral("echo_SYSTEM.LOG")));
    // A symlink is taken by its own name, even though its target does not exist.
    EXPECT_EQ(stored("ECHO"), "echo_SYSTEM.LOG");
}

TEST(StorePaths, HostTextsThatCouldLeaveTheStore)
{
    // Dot names, any slash and an embedded NUL are rejected, while a backslash and names that only
    // start with dots pass.
    for (const QString& bad : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("../x"), QStringLiteral("/etc"), QStringLiteral("a") + QChar(0)})
        EXPECT_FALSE(isSafeHostText(bad)) << bad.toStdString();
    // An empty host names "_system.log" and the like, inside the folder.
    for (const QString& good : {QString(), QStringLiteral("SRV01"), QStringLiteral("srv01.corp.example"),
                                QStringLiteral("..x"), QStringLiteral("a\\b"), QStringLiteral("127.0.0.5")})
        EXPECT_TRUE(isSafeHostText(good)) << good.toStdString();
}

}  // namespace
}  // namespace corvatrix
