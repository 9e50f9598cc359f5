#include "audit_engine.h"
#include "recording_services.h"
#include "sim_hosts.h"
#include "store_paths.h"
#include "support/machine_needs.h"
#include "wsman_client.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace corvatrix {
namespace {

using test::SimHosts;

const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 7, 30));

// The lines of alpha.json as the store keeps them (US formats).
const QByteArray kSystemLines =
    "Information|5/12/2024|2:30:05 PM|Service Control Manager|7036|N/A|ALPHA|"
    "The Windows Time service entered the running state.~It keeps the clock.\r\n"
    "Warning|5/13/2024|12:00:00 AM|Time-Service|36|N/A|ALPHA|A lone\rcarriage return\r\n";
const QByteArray kApplicationLines =
    "Error|5/12/2024|9:05:00 AM|Application Error|1000|CORP\\jdoe|ALPHA|"
    "Faulting application name: app|x.exe\nsecond line after a lone LF\r\n"
    "Informationen|5/13/2024|8:00:00 AM|MsiInstaller|11707|CORP\\admin|ALPHA|"
    "Gr\xc3\xb6\xc3\x9f" "e ge\xc3\xa4ndert \xe2\x80\x93 Produkt installiert.\r\n";
const QByteArray kSecurityLines =
    "Audit Success|5/12/2024|11:59:59 PM|Microsoft-Windows-Security-Auditing|4624|N/A|ALPHA|"
    "An account was successfully logged on.~~Subject: <none> & more\r\n";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList entries(const QString& folder)
{
    // Hidden entries too: a staging file left behind would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class AuditTest : public ::testing::Test {
protected:
    void start()
    {
        QString error;
        ASSERT_TRUE(hosts.start(&error)) << error.toStdString();
        qputenv("SSL_CERT_FILE", hosts.caFile().toLocal8Bit());
        locator = std::make_unique<WsmanLocator>();
        engine = std::make_unique<AuditEngine>(*locator, panels, progress, &view);
        engine->setClock([] { return kNow; });
        engine->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        settings.logFolder = store.path() + QStringLiteral("/logs/");
        settings.archiveFolder = store.path() + QStringLiteral("/archive/");
    }
    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

    QString host(const QString& name = QStringLiteral("alpha")) const { return hosts.address(name); }
    QString file(const QString& hostText, LogKind kind) const
    {
        return hostLogFilePath(settings.logFolder, hostText, kind);
    }
    void prefill(const QString& hostText)
    {
        writeFile(file(hostText, LogKind::System), "old system\r\n");
        writeFile(file(hostText, LogKind::Application), "old application\r\n");
        writeFile(file(hostText, LogKind::Security), "old security\r\n");
    }
    QList<QByteArray> activityLines() const
    {
        QList<QByteArray> lines = readFile(activityLogPath(settings.logFolder, kNow.date())).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    AuditStat audit(const QString& hostText, const QString& mode, bool system = true,
                    bool application = true, bool security = true, bool oneDay = true)
    {
        return engine->AuditHost(settings, hostText, mode, system, application, security, oneDay);
    }
    QString lastQuery(const QString& name = QStringLiteral("alpha"))
    {
        return hosts.state(name).value("lastQuery").toString();
    }

    QTemporaryDir store;
    SimHosts hosts;
    test::RecordingPanels panels;
    test::RecordingProgress progress;
    test::RecordingView view;
    std::unique_ptr<WsmanLocator> locator;
    std::unique_ptr<AuditEngine> engine;
    AuditSettings settings;
};

QString alphaRecords() { return test::simHostFixtureDir() + QStringLiteral("/records/alpha.json"); }

TEST_F(AuditTest, FullAuditWritesTheThreeFilesInTheRecordFormat)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}, {"pageSize", 2}});
    start();
    const QString h = host();
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    EXPECT_EQ(auditStatText(engine->lastStat()), u"ok");
    EXPECT_EQ(lastQuery(), u"SELECT * FROM Win32_NTLogEvent");

    EXPECT_EQ(readFile(file(h, LogKind::System)), kSystemLines);
    EXPECT_EQ(readFile(file(h, LogKind::Application)), kApplicationLines);
    EXPECT_EQ(readFile(file(h, LogKind::Security)), kSecurityLines);
    EXPECT_EQ(entries(settings.logFolder), QStringList({"Data", "Logs"}));
    EXPECT_EQ(entries(settings.archiveFolder), QStringList({"Archive"}));
    EXPECT_TRUE(entries(settings.archiveFolder + QStringLiteral("Archive")).isEmpty());

    const auto lines = activityLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), ("5/20/2024 9:07:30 AM " + h + " Audit ok\r").toUtf8());

    // Six records (one of another log) in both passes.
    EXPECT_EQ(panels.history[1], QStringList({"Attempting connection to host: " + h,
                                              "Processing Host: " + h, QString()}));
    QStringList panel3;
    for (int i = 1; i <= 6; ++i)
        panel3 << QStringLiteral(" Reading log file : %1").arg(i);
    for (int i = 1; i <= 6; ++i)
        panel3 << QStringLiteral(" processing record : %1/6").arg(i);
    panel3 << QString() << QString();
    EXPECT_EQ(panels.history[3], panel3);
    EXPECT_EQ(progress.maximum, 6);
    EXPECT_EQ(progress.values, QList<int>({0, 1, 2, 3, 4, 5, 0}));
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(progress.visibility, QList<bool>({true, false}));
    EXPECT_EQ(view.clears, 1);
    EXPECT_FALSE(view.busy);
}

struct OptionCase {
    AuditOption option;
    QByteArray system;  // the system file after a System-only audit
};

TEST_F(AuditTest, AuditOptionsTouchOnlyTheChosenLogs)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    const OptionCase cases[] = {
        {AuditOption::Overwrite, kSystemLines},
        {AuditOption::Append, "old system\r\n" + kSystemLines},
        {AuditOption::Move, kSystemLines},
    };
    for (const OptionCase& c : cases) {
        prefill(h);
        settings.option = c.option;
        ASSERT_EQ(audit(h, QStringLiteral("full"), true, false, false), AuditStat::Ok)
            << engine->lastError().toStdString();
        EXPECT_EQ(readFile(file(h, LogKind::System)), c.system) << int(c.option);
        EXPECT_EQ(readFile(file(h, LogKind::Application)), "old application\r\n");
        EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n");
    }
    // Move archived the system file alone, as it stood, in one stamp folder.
    const QString archive = settings.archiveFolder + QStringLiteral("Archive");
    ASSERT_EQ(entries(archive), QStringList({h + QStringLiteral("_20-05-24-09-07")}));
    const QString stamp = archive + QChar(u'/') + h + QStringLiteral("_20-05-24-09-07");
    EXPECT_EQ(entries(stamp), QStringList({h + QStringLiteral("_system.log")}));
    EXPECT_EQ(readFile(stamp + QChar(u'/') + h + QStringLiteral("_system.log")), "old system\r\n");
    EXPECT_EQ(activityLines().size(), 3);
}

TEST_F(AuditTest, MoveCopiesEveryChosenFileAndReusesTheMinutesFolder)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    settings.option = AuditOption::Move;
    writeFile(file(h, LogKind::System), "old system\r\n");  // the other two are missing
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok);
    const QString stamp = settings.archiveFolder + QStringLiteral("Archive/") + h + QStringLiteral("_20-05-24-09-07/");
    EXPECT_EQ(entries(stamp), QStringList({h + QStringLiteral("_application.log"), h + QStringLiteral("_security.log"), h + QStringLiteral("_system.log")}));
    EXPECT_EQ(readFile(stamp + h + QStringLiteral("_system.log")), "old system\r\n");
    EXPECT_EQ(readFile(stamp + h + QStringLiteral("_application.log")), "");  // created empty, then copied

    // A second move in the same minute replaces the copies in the same folder.
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok);
    EXPECT_EQ(entries(settings.archiveFolder + QStringLiteral("Archive")).size(), 1);
    EXPECT_EQ(readFile(stamp + h + QStringLiteral("_system.log")), kSystemLines);
    EXPECT_EQ(readFile(file(h, LogKind::System)), kSystemLines);
}

TEST_F(AuditTest, ZeroRecordsLeaveTheStoredFilesAsTheyWere)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    prefill(h);
    settings.option = AuditOption::Overwrite;
    ASSERT_EQ(audit(h, QStringLiteral("1/1/2001")), AuditStat::Ok);
    EXPECT_EQ(panels.texts[1], u"Zero records");
    EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n");
    EXPECT_EQ(readFile(file(h, LogKind::Application)), "old application\r\n");
    EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n");
    ASSERT_EQ(activityLines().size(), 1);
    EXPECT_TRUE(activityLines().first().endsWith(" Audit ok - Zero Records Returned From The Client\r"));
    EXPECT_FALSE(progress.visible);
}

QJsonObject writtenAt(const QString& when, const QString& message)
{
    return {{"log", "System"}, {"type", "Information"}, {"generated", when}, {"source", "Test"},
            {"code", 1}, {"user", QJsonValue::Null}, {"computer", "ALPHA"}, {"message", message}};
}

TEST_F(AuditTest, DateModesAskForLocalMidnightBounds)
{
    // The tests run at UTC-7; the host's records carry their own offsets.
    if (qgetenv("TZ") != "XYZ7")
        GTEST_SKIP() << "needs the test time zone";
    const QJsonArray records{
        writtenAt("2024-05-11T23:59:59-07:00", "before"),
        writtenAt("2024-05-12T06:59:59Z", "before, in UTC"),
        writtenAt("2024-05-12T00:00:00-07:00", "first"),
        writtenAt("2024-05-13T08:59:59+02:00", "last"),
        writtenAt("2024-05-13T00:00:00-07:00", "next day"),
    };
    hosts.addHost("alpha", {{"records", records}});
    start();
    const QString h = host();
    const auto messages = [&] {
        QStringList out;
        for (const QByteArray& line : readFile(file(h, LogKind::System)).split('\n'))
            if (!line.isEmpty())
                out << QString::fromUtf8(line.split('|').last()).chopped(1);
        return out;
    };

    // One day: 12 May from local midnight up to, not including, the next.
    ASSERT_EQ(audit(h, QStringLiteral("5/12/2024")), AuditStat::Ok) << engine->lastError().toStdString();
    EXPECT_EQ(lastQuery(), u"Select * from Win32_NTLogEvent Where TimeWritten >= '20240512000000.000000-420' "
                           u"and TimeWritten < '20240513000000.000000-420'");
    EXPECT_EQ(messages(), QStringList({"first", "last"}));

    // From a date on.
    ASSERT_EQ(audit(h, QStringLiteral("05/12/2024"), true, true, true, false), AuditStat::Ok);
    EXPECT_EQ(lastQuery(), u"Select * from Win32_NTLogEvent Where TimeWritten >= '20240512000000.000000-420'");
    EXPECT_EQ(messages(), QStringList({"first", "last", "next day"}));
}

struct FailureCase {
    const char* name;
    QJsonObject behaviour;
    const char* mode;
    bool wrongPassword;
    const char* descriptionPart;
};

TEST_F(AuditTest, FailuresLeaveTheStoreAsItWasAndLogOneLine)
{
    const FailureCase cases[] = {
        {"refused", {{"refuse", true}}, "full", false, "connect"},
        {"credentials", {{"user", "CORP\\auditor"}, {"password", "right"}}, "full", true, "Access is denied"},
        {"fault", {{"enumerateFault", "CannotProcessFilter"}}, "full", false, "could not process the filter"},
        {"dropped", {{"dropAt", 2}, {"pageSize", 1}}, "full", false, ""},
        {"mode", {}, "Full", false, "\"Full\""},
    };
    for (const FailureCase& c : cases) {
        QJsonObject behaviour = c.behaviour;
        behaviour.insert("records", alphaRecords());
        hosts.addHost(c.name, behaviour);
    }
    start();
    settings.option = AuditOption::Move;
    settings.useAlternateCredentials = true;
    settings.user = QStringLiteral("CORP\\auditor");
    int lines = 0;
    for (const FailureCase& c : cases) {
        const QString h = host(c.name);
        prefill(h);
        settings.password = c.wrongPassword ? QStringLiteral("wrong") : QStringLiteral("right");
        EXPECT_EQ(audit(h, QString::fromLatin1(c.mode)), AuditStat::Error) << c.name;
        EXPECT_EQ(auditStatText(engine->lastStat()), u"error");
        const QString description = engine->lastError();
        EXPECT_FALSE(description.isEmpty()) << c.name;
        EXPECT_TRUE(description.contains(QLatin1StringView(c.descriptionPart))) << c.name << ": "
                                                                                 << description.toStdString();
        EXPECT_EQ(panels.texts[1], description + QStringLiteral(" - Audit error")) << c.name;
        EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n") << c.name;
        EXPECT_EQ(readFile(file(h, LogKind::Application)), "old application\r\n") << c.name;
        EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n") << c.name;
        EXPECT_TRUE(entries(settings.archiveFolder + QStringLiteral("Archive")).isEmpty()) << c.name;
        const auto log = activityLines();
        ASSERT_EQ(log.size(), ++lines) << c.name;
        EXPECT_EQ(log.last(), ("5/20/2024 9:07:30 AM " + h + " Audit Error --" + description + "\r").toUtf8());
        EXPECT_FALSE(progress.visible);
        EXPECT_TRUE(panels.texts[3].isEmpty());
        EXPECT_FALSE(view.busy);
    }
}

TEST_F(AuditTest, AFailureWhileWritingLeavesEveryFileAsItWas)
{
    QJsonArray records{writtenAt("2024-05-12T10:00:00-07:00", "good")};
    QJsonObject bad = writtenAt("2024-05-12T11:00:00-07:00", "bad");
    bad.insert("generated", "not a date");
    bad.insert("written", "2024-05-12T11:00:00-07:00");
    records.append(bad);
    hosts.addHost("alpha", {{"records", records}});
    start();
    const QString h = host();
    const std::pair<AuditOption, QByteArray> cases[] = {
        {AuditOption::Append, "old system\r\n"},
        {AuditOption::Overwrite, "old system\r\n"},
        {AuditOption::Move, "old system\r\n"},
    };
    for (const auto& [option, expected] : cases) {
        prefill(h);
        settings.option = option;
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
        EXPECT_TRUE(engine->lastError().contains(u"not a date")) << engine->lastError().toStdString();
        EXPECT_EQ(readFile(file(h, LogKind::System)), expected) << int(option);
        EXPECT_EQ(entries(settings.logFolder + QStringLiteral("Data")).size(), 3) << "no file left beside";
    }
}

TEST_F(AuditTest, HostTextsThatCouldLeaveTheStoreAreRefused)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString refused[] = {QStringLiteral("../outside"), QStringLiteral(".."),  QStringLiteral("a/b"),
                               QStringLiteral(""),           QStringLiteral("a|b"), QStringLiteral("line\r\nbreak"),
                               QStringLiteral("*"),          QStringLiteral("..\\x"), QString(QChar(0)) + u'x'};
    for (const QString& h : refused) {
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << h.toStdString();
        EXPECT_TRUE(activityLines().last().contains(" Audit Error --"));
    }
    // One line per audit: line breaks and NUL of a host text are written visibly.
    const QList<QByteArray> lines = activityLines();
    ASSERT_EQ(lines.size(), qsizetype(std::size(refused)));
    EXPECT_TRUE(lines[5].contains("line\\r\\nbreak")) << lines[5].toStdString();
    EXPECT_TRUE(lines[8].contains("\\0x")) << lines[8].toStdString();
    EXPECT_FALSE(readFile(activityLogPath(settings.logFolder, kNow.date())).contains('\0'));
    EXPECT_TRUE(entries(settings.logFolder + QStringLiteral("Data")).isEmpty());
    EXPECT_EQ(entries(settings.logFolder), QStringList({"Data", "Logs"}));
    EXPECT_EQ(entries(store.path()), QStringList({"archive", "logs"}));
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), 0);
}

// A link in place of a host's file is never followed: the file it points to
// keeps its content, whatever the audit option.
TEST_F(AuditTest, ALinkInTheStoreIsRefusedNotFollowed)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("precious.txt"));
    writeFile(outside, "precious\r\n");
    for (const AuditOption option : {AuditOption::Append, AuditOption::Overwrite, AuditOption::Move}) {
        settings.option = option;
        writeFile(file(h, LogKind::Application), "");
        QFile::remove(file(h, LogKind::System));
        ASSERT_TRUE(QFile::link(outside, file(h, LogKind::System)));
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << int(option);
        EXPECT_TRUE(engine->lastError().endsWith(u"is a link, not a file")) << engine->lastError().toStdString();
        EXPECT_EQ(readFile(outside), "precious\r\n") << int(option);
        EXPECT_TRUE(QFileInfo(file(h, LogKind::System)).isSymLink());
    }
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), 0) << "refused before the host is asked";
}

// A host's text that is far too long for a status panel or a log line is cut
// there; the stored files are not touched by that.
TEST_F(AuditTest, HugeFaultTextsAreCutInThePanelAndTheActivityLog)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString hugeMode = QStringLiteral("5/12/") + QString(100000, u'9');
    EXPECT_EQ(audit(host(), hugeMode), AuditStat::Error);
    EXPECT_LT(panels.texts[1].size(), 2100);
    EXPECT_TRUE(panels.texts[1].endsWith(u"\u2026 - Audit error")) << panels.texts[1].left(80).toStdString();
    const QList<QByteArray> lines = activityLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines[0].size(), 2300);
}

// A disk of `total` bytes holding the files of the store's Data folder, the
// staging file too: it has no name while it is written, so it is found among
// the files this process has open.
DiskSpaceProbe smallDisk(const QString& dataFolder, qint64 total)
{
    return [dataFolder, total](const QString&) {
        std::map<ino_t, qint64> sizes;
        auto count = [&](const QString& path) {
            struct stat status {};
            if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode))
                sizes[status.st_ino] = status.st_size;
        };
        for (const QString& name : QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            count(dataFolder + u'/' + name);
        const QString fds = QStringLiteral("/proc/self/fd");
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
            const QString path = fds + u'/' + fd;
            if (QFileInfo(path).symLinkTarget().startsWith(dataFolder))
                count(path);
        }
        qint64 used = 0;
        for (const auto& entry : sizes)
            used += entry.second;
        return DiskSpace{total - used, total};
    };
}

// A host that never ends its answer is stopped before the disk fills, and
// the store stays as it was.
TEST_F(AuditTest, AHostThatNeverEndsIsStoppedBeforeTheDiskFills)
{
    hosts.addHost("alpha", {{"endless", true}, {"pageSize", 500}});
    start();
    const QString h = host();
    prefill(h);
    const QString data = settings.logFolder + QStringLiteral("Data");
    engine->setDiskSpaceProbe(smallDisk(data, 2 << 20));
    EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
    EXPECT_TRUE(engine->lastError().startsWith(u"Not enough free space")) << engine->lastError().toStdString();
    EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n");
    EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n");
    EXPECT_EQ(entries(data).size(), 3) << "the staged answer is gone: " << entries(data).join(' ').toStdString();
    EXPECT_TRUE(activityLines().last().contains(" Audit Error --Not enough free space"));
}

// With room for the staged answer but not for the stored records, the audit
// is refused before a file is touched.
TEST_F(AuditTest, NoRoomForTheRecordsIsToldBeforeWriting)
{
    hosts.addHost("alpha", {{"generate", 3000}, {"pageSize", 500}});
    start();
    const QString h = host();
    prefill(h);
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");
    // About 1 MB of answer: the disk has room for it, not for it twice.
    engine->setDiskSpaceProbe(smallDisk(data, 3 << 19));
    EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
    EXPECT_TRUE(engine->lastError().startsWith(u"Not enough free space")) << engine->lastError().toStdString();
    EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n");
    EXPECT_EQ(entries(data).size(), 3);
}

// A file system of its own, small enough to fill in a test (mounting needs root).
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        QByteArray path = QDir::tempPath().toLocal8Bit() + "/corvatrix-small-XXXXXX";
        if (!::mkdtemp(path.data())) {
            error_ = std::strerror(errno);
            return;
        }
        path_ = QString::fromLocal8Bit(path);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        if (!path_.isEmpty())
            QDir(path_).removeRecursively();
    }
    bool mounted() const { return mounted_; }
    std::string error() const { return error_; }
    QString path() const { return path_; }
    // Grows a filler file until only `room` bytes are left free.
    void leave(qint64 room) const
    {
        QFile filler(path_ + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (diskSpaceOf(path_).available > room && filler.write(block) == block.size()) {
        }
    }

private:
    QString path_;
    bool mounted_ = false;
    std::string error_;
};

// The disk fills up in the middle of an append: every host file stays byte
// for byte as it was, and the error says the system's own reason.
TEST_F(AuditTest, ADiskThatFillsDuringAnAppendLeavesEveryFileAsItWas)
{
    SmallFileSystem disk(4 << 20);
    if (!disk.mounted())
        CORVATRIX_NEED_UNMET("a small file system cannot be mounted here (needs root): " + disk.error());
    hosts.addHost("alpha", {{"generate", 2000}, {"pageSize", 500}});
    start();
    settings.logFolder = disk.path() + QStringLiteral("/logs/");
    settings.option = AuditOption::Append;
    const QString h = host();
    prefill(h);
    const QByteArray before[] = {readFile(file(h, LogKind::System)), readFile(file(h, LogKind::Application)),
                                 readFile(file(h, LogKind::Security))};
    // When the answer is staged (about 540 KB), room is left for it but not
    // for the records too; the space is not told, so nothing is refused ahead.
    bool filled = false;
    engine->setDiskSpaceProbe([&](const QString&) {
        if (!filled)
            disk.leave(700 << 10);
        filled = true;
        return DiskSpace{};
    });
    EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
    EXPECT_TRUE(engine->lastError().endsWith(u"No space left on device")) << engine->lastError().toStdString();
    EXPECT_EQ(readFile(file(h, LogKind::System)), before[0]);
    EXPECT_EQ(readFile(file(h, LogKind::Application)), before[1]);
    EXPECT_EQ(readFile(file(h, LogKind::Security)), before[2]);
    EXPECT_EQ(entries(settings.logFolder + QStringLiteral("Data")).size(), 3);

    // With no room at all even the activity line (of a new day's log) is
    // lost: panel 1 says so.
    disk.leave(0);
    engine->setClock([] { return kNow.addDays(1); });
    EXPECT_EQ(audit(QStringLiteral("a|b"), QStringLiteral("full")), AuditStat::Error);
    EXPECT_TRUE(panels.texts[1].contains(u"The activity log was not written")) << panels.texts[1].toStdString();
    EXPECT_TRUE(panels.texts[1].contains(u"No space left on device")) << panels.texts[1].toStdString();
}

}  // namespace
}  // namespace corvatrix

