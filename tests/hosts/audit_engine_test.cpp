#include "audit_engine.h"
#include "hosts/audit_child_process.h"
#include "posix_file.h"
#include "recording_services.h"
#include "sim_hosts.h"
#include "staging_file.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_repair.h"
#include "store_write_journal.h"
#include "support/machine_needs.h"
#include "wsman_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // A file outside the store for a link to point to: it must stay as it is.
    QString preciousFileOutside()
    {
        const QString path = outsideStore.filePath(QStringLiteral("precious.txt"));
        writeFile(path, "precious\r\n");
        return path;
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
    QTemporaryDir outsideStore;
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

// Sets the store's sync calls aside for one test: each is told to `synced`
// (the file's inode and path), and fails with EIO where `fails` says.
class SyncWatch {
public:
    struct Synced {
        ino_t inode;
        QString path;
    };
    SyncWatch()
    {
        setSyncHook([this](int fd) {
            struct stat status {};
            ::fstat(fd, &status);
            const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            synced.push_back({status.st_ino, path});
            return fails && fails(path) ? EIO : 0;
        });
    }
    ~SyncWatch() { setSyncHook({}); }
    bool syncedInode(const QString& path) const
    {
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return false;
        return std::any_of(synced.begin(), synced.end(), [&](const Synced& s) { return s.inode == status.st_ino; });
    }
    bool syncedPath(const QString& path) const
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return std::any_of(synced.begin(), synced.end(), [&](const Synced& s) { return s.path == canonical; });
    }

    std::vector<Synced> synced;
    std::function<bool(const QString& path)> fails;
};

// A move's archive copies, their folder and a new folder's name in Archive
// reach the disk before the originals are replaced: a sync that fails stops
// the audit with the system's reason, the originals as they were.
TEST_F(AuditTest, MoveSyncsTheArchiveCopiesBeforeReplacingTheOriginals)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    settings.option = AuditOption::Move;
    const QString archive = settings.archiveFolder + QStringLiteral("Archive");
    const QString stamp = archive + u'/' + h + QStringLiteral("_20-05-24-09-07");
    SyncWatch syncs;

    prefill(h);
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    for (const LogKind kind : kLogKinds) {
        const QString copy = stamp + u'/' + hostLogFileName(h, kind);
        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_TRUE(syncs.syncedInode(copy)) << copy.toStdString();
    }
    EXPECT_TRUE(syncs.syncedPath(stamp));
    EXPECT_TRUE(syncs.syncedPath(archive)) << "the new folder's name";

    struct Failure {
        const char* what;
        std::function<bool(const QString&)> fails;
        QString error;
    };
    const QString canonicalStamp = QFileInfo(stamp).canonicalFilePath();
    const Failure failures[] = {
        {"a copy", [&](const QString& path) { return path.startsWith(canonicalStamp + u'/'); },
         QStringLiteral("Cannot copy ") + file(h, LogKind::System) + QStringLiteral(": Input/output error")},
        {"the copies' folder", [&](const QString& path) { return path == canonicalStamp; },
         QStringLiteral("Cannot write ") + stamp + QStringLiteral(": Input/output error")},
    };
    for (const Failure& f : failures) {
        prefill(h);
        syncs.fails = f.fails;
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << f.what;
        EXPECT_EQ(engine->lastError(), f.error) << f.what;
        EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n") << f.what;
        EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n") << f.what;
        syncs.fails = {};
    }
}

// Forwards every connection to one simulated host, whatever host text the
// audit was given: a name with letters for a host that has only an address.
class OneHostLocator : public WmiLocator {
public:
    OneHostLocator(WmiLocator& locator, QString address) : locator_(locator), address_(std::move(address)) {}
    std::unique_ptr<WmiServices> ConnectServer(const QString&, const QString& nameSpace,
                                               const std::optional<WmiCredentials>& credentials,
                                               QString* error) override
    {
        return locator_.ConnectServer(address_, nameSpace, credentials, error);
    }

private:
    WmiLocator& locator_;
    QString address_;
};

// Keeps the store's journal as it stands when the first record is written.
class JournalAtFirstRecord : public test::RecordingProgress {
public:
    explicit JournalAtFirstRecord(QString dataFolder) : data_(std::move(dataFolder)) {}
    void setProgressValue(int v) override
    {
        if (journal.isEmpty())
            journal = readFile(storeWriteJournalPath(data_));
        RecordingProgress::setProgressValue(v);
    }
    QByteArray journal;

private:
    QString data_;
};

// Another writer makes the host's file in other letters while the answer
// is read. The audit appends to that file and its journal names it, so that
// a crash midway is undone on the file the records went into.
TEST_F(AuditTest, TheJournalNamesTheFileTheAppendGoesInto)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString other = data + QStringLiteral("/CHARLIE_system.log");

    OneHostLocator charlie(*locator, host());
    JournalAtFirstRecord watch(data);
    AuditEngine charlieAudit(charlie, panels, watch, &view);
    charlieAudit.setClock([] { return kNow; });
    charlieAudit.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Looked at while the answer is staged, before the store is locked.
    charlieAudit.setDiskSpaceProbe([&](const QString&) {
        if (!QFileInfo::exists(other)) {
            StoreLock otherWriter(data);
            QString error;
            EXPECT_TRUE(otherWriter.tryLock(&error)) << error.toStdString();
            writeFile(other, "other\r\n");
        }
        return DiskSpace{};
    });
    ASSERT_EQ(charlieAudit.AuditHost(settings, QStringLiteral("charlie"), QStringLiteral("full"), true, true, true,
                                     false),
              AuditStat::Ok)
        << charlieAudit.lastError().toStdString();

    EXPECT_EQ(readFile(other), "other\r\n" + kSystemLines);
    EXPECT_EQ(entries(data), QStringList({"CHARLIE_system.log", "charlie_application.log", "charlie_security.log"}));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &status), 0);
    EXPECT_TRUE(watch.journal.contains("\r\nappended 7 " + QByteArray::number(quint64(status.st_ino))
                                       + " CHARLIE_system.log\r\n"))
        << watch.journal.toStdString();

    // Killed right there, the audit is undone on that file.
    writeFile(storeWriteJournalPath(data), watch.journal);
    QString error;
    ASSERT_TRUE(undoUnfinishedStoreWrite(data, &error)) << error.toStdString();
    EXPECT_EQ(readFile(other), "other\r\n");
    EXPECT_EQ(entries(data), QStringList({"CHARLIE_system.log"}));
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
        {"refused", {{"refuse", true}}, "full", false, "Nothing answers on the HTTPS port 5986 of 127.0.0."},
        {"credentials", {{"user", "CORP\\auditor"}, {"password", "right"}}, "full", true, "Access is denied"},
        {"fault", {{"enumerateFault", "CannotProcessFilter"}}, "full", false, "could not process the filter"},
        {"dropped", {{"dropAt", 2}, {"pageSize", 1}}, "full", false, "The host cut its answer short"},
        {"unanswered", {{"noAnswer", true}}, "full", false, "The host closed the connection without answering"},
        {"denied", {{"enumerateFault", "AccessDenied"}}, "full", false, "Access is denied"},
        {"untrusted", {{"certName", "other.example"}}, "full", false, "not trusted"},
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
    const QString data = settings.logFolder + QStringLiteral("Data");
    for (const FailureCase& c : cases) {
        const QString h = host(c.name);
        settings.password = c.wrongPassword ? QStringLiteral("wrong") : QStringLiteral("right");
        // A host with no stored logs gets none, not even empty ones.
        EXPECT_EQ(audit(h, QString::fromLatin1(c.mode)), AuditStat::Error) << c.name;
        EXPECT_EQ(entries(data), QStringList()) << c.name;
        ++lines;

        prefill(h);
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
        for (const LogKind kind : kLogKinds)
            QFile::remove(file(h, kind));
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
    const QString data = settings.logFolder + QStringLiteral("Data");
    for (const auto& [option, expected] : cases) {
        settings.option = option;
        // Files the audit made for a host that had none go again.
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
        EXPECT_EQ(entries(data), QStringList()) << int(option);

        prefill(h);
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
        EXPECT_TRUE(engine->lastError().contains(u"not a date")) << engine->lastError().toStdString();
        EXPECT_EQ(readFile(file(h, LogKind::System)), expected) << int(option);
        EXPECT_EQ(entries(data).size(), 3) << "no file left beside";
        for (const LogKind kind : kLogKinds)
            QFile::remove(file(h, kind));
    }
}

TEST_F(AuditTest, HostTextsThatCouldLeaveTheStoreAreRefused)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString refused[] = {QStringLiteral("../outside"), QStringLiteral(".."),  QStringLiteral("a/b"),
                               QStringLiteral(""),           QStringLiteral("a|b"), QStringLiteral("line\r\nbreak"),
                               QStringLiteral("*"),          QStringLiteral("..\\x"), QString(QChar(0)) + u'x',
                               QStringLiteral("esc\x1b[2Jx"), QStringLiteral("tab\tx"), QStringLiteral("nel\u0085x")};
    for (const QString& h : refused) {
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << h.toStdString();
        EXPECT_TRUE(activityLines().last().contains(" Audit Error --"));
    }
    // One line per audit: the control characters of a host text are written
    // visibly, so none reaches the log but the line ends.
    const QList<QByteArray> lines = activityLines();
    ASSERT_EQ(lines.size(), qsizetype(std::size(refused)));
    EXPECT_TRUE(lines[5].contains("line\\r\\nbreak")) << lines[5].toStdString();
    EXPECT_TRUE(lines[8].contains("\\0x")) << lines[8].toStdString();
    EXPECT_TRUE(lines[9].contains("esc\\x1b[2Jx")) << lines[9].toStdString();
    EXPECT_TRUE(lines[10].contains("tab\\tx")) << lines[10].toStdString();
    EXPECT_TRUE(lines[11].contains("nel\\x85x")) << lines[11].toStdString();
    for (const QByteArray& line : lines) {
        for (const QChar c : QString::fromUtf8(line.chopped(1)))
            EXPECT_NE(c.category(), QChar::Other_Control) << line.toStdString();
    }
    EXPECT_TRUE(entries(settings.logFolder + QStringLiteral("Data")).isEmpty());
    EXPECT_EQ(entries(settings.logFolder), QStringList({"Data", "Logs"}));
    EXPECT_EQ(entries(store.path()), QStringList({"archive", "logs"}));
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), 0);
}

// A link of either kind in place of a host's file.
enum class Link { Symbolic, Hard };

bool linkInPlace(Link kind, const QString& target, const QString& entry)
{
    QFile::remove(entry);
    if (kind == Link::Symbolic)
        return QFile::link(target, entry);
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(entry).constData()) == 0;
}

QString linkRefusal(Link kind)
{
    return kind == Link::Symbolic ? QStringLiteral("is a link, not a file")
                                  : QStringLiteral("is a hard link, not a file of its own");
}

const AuditOption kOptions[] = {AuditOption::Append, AuditOption::Overwrite, AuditOption::Move};

std::string linkCaseName(Link kind, AuditOption option)
{
    return (kind == Link::Symbolic ? "symbolic, option " : "hard, option ") + std::to_string(int(option));
}

// A link in place of a host's file is never followed: the file it points to
// keeps its content, whatever the audit option. A hard link (the file has
// another name) is refused the same way.
TEST_F(AuditTest, ALinkInTheStoreIsRefusedNotFollowed)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    const QString outside = preciousFileOutside();
    for (const Link kind : {Link::Symbolic, Link::Hard}) {
        for (const AuditOption option : kOptions) {
            const std::string what = linkCaseName(kind, option);
            settings.option = option;
            writeFile(file(h, LogKind::Application), "");
            ASSERT_TRUE(linkInPlace(kind, outside, file(h, LogKind::System))) << what;
            EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << what;
            EXPECT_TRUE(engine->lastError().endsWith(linkRefusal(kind))) << engine->lastError().toStdString();
            EXPECT_EQ(readFile(outside), "precious\r\n") << what;
            EXPECT_EQ(QFileInfo(file(h, LogKind::System)).isSymLink(), kind == Link::Symbolic) << what;
        }
    }
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), 0) << "refused before the host is asked";
    EXPECT_TRUE(entries(settings.archiveFolder + QStringLiteral("Archive")).isEmpty());
}

// The day's activity log is the store's own file too: a link at its name is
// an audit error, and every audit leaves the file it points to as it was.
TEST_F(AuditTest, ALinkInPlaceOfTheActivityLogIsRefused)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    const QString outside = preciousFileOutside();
    const QString activity = activityLogPath(settings.logFolder, kNow.date());
    QDir().mkpath(QFileInfo(activity).path());
    for (const Link kind : {Link::Symbolic, Link::Hard}) {
        const std::string what = kind == Link::Symbolic ? "symbolic" : "hard";
        ASSERT_TRUE(linkInPlace(kind, outside, activity)) << what;
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << what;
        EXPECT_EQ(engine->lastError(),
                  QStringLiteral("Cannot open %1: it ").arg(QDir::toNativeSeparators(activity)) + linkRefusal(kind))
            << what;
        EXPECT_EQ(panels.texts[1], engine->lastError() + QStringLiteral(" - Audit error")) << what;
        EXPECT_EQ(readFile(outside), "precious\r\n") << what;
        EXPECT_EQ(QFileInfo(activity).isSymLink(), kind == Link::Symbolic) << what;
    }
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), 0) << "refused before the host is asked";
    EXPECT_TRUE(entries(settings.logFolder + QStringLiteral("Data")).isEmpty());
}

// A link put in place of a host's file while the host's answer is read is
// refused too: nothing is written into, or copied from, the file it points to.
TEST_F(AuditTest, ALinkPutInPlaceDuringTheFetchIsRefused)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    const QString outside = preciousFileOutside();
    for (const Link kind : {Link::Symbolic, Link::Hard}) {
        for (const AuditOption option : kOptions) {
            const std::string what = linkCaseName(kind, option);
            QFile::remove(file(h, LogKind::System));  // never write through the last case's link
            prefill(h);
            settings.option = option;
            bool swapped = false;
            engine->setDiskSpaceProbe([&](const QString&) {
                if (!swapped)
                    swapped = linkInPlace(kind, outside, file(h, LogKind::System));
                return DiskSpace{};
            });
            EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << what;
            ASSERT_TRUE(swapped) << what;
            EXPECT_TRUE(engine->lastError().endsWith(linkRefusal(kind))) << engine->lastError().toStdString();
            EXPECT_EQ(readFile(outside), "precious\r\n") << what;
            EXPECT_EQ(readFile(file(h, LogKind::Application)), "old application\r\n") << what;
            EXPECT_EQ(readFile(file(h, LogKind::Security)), "old security\r\n") << what;
            EXPECT_TRUE(entries(settings.archiveFolder + QStringLiteral("Archive")).isEmpty()) << what;
        }
    }
}

// The archive folder's name is known to the minute: one put there ahead as
// a link, or a link in place of a copy, is an audit error, and the stored
// files stay as they were.
TEST_F(AuditTest, MoveRefusesALinkInItsArchiveFolder)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    settings.option = AuditOption::Move;
    const QString archive = settings.archiveFolder + QStringLiteral("Archive/");
    const QString stamp = archive + h + QStringLiteral("_20-05-24-09-07");
    const QString copyName = h + QStringLiteral("_system.log");
    struct Case {
        const char* name;
        bool folderIsLink;  // else the system copy in the folder is
        const char* refusal;
    };
    const Case cases[] = {
        {"folder", true, "is a link, not a folder"},
        {"copy", false, "is a link, not a file"},
    };
    for (const Case& c : cases) {
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(copyName);
        writeFile(outside, "precious\r\n");
        QFile::remove(stamp);  // the last case's link, never what it points to
        QDir(stamp).removeRecursively();
        QDir().mkpath(archive);
        if (c.folderIsLink) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), stamp));
        } else {
            QDir().mkpath(stamp);
            ASSERT_TRUE(QFile::link(outside, stamp + u'/' + copyName));
        }
        prefill(h);
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error) << c.name;
        EXPECT_TRUE(engine->lastError().endsWith(QLatin1StringView(c.refusal)))
            << c.name << ": " << engine->lastError().toStdString();
        EXPECT_EQ(entries(elsewhere.path()), QStringList({copyName})) << c.name;
        EXPECT_EQ(readFile(outside), "precious\r\n") << c.name;
        EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n") << c.name;
        EXPECT_TRUE(activityLines().last().contains(" Audit Error --")) << c.name;
    }
}

// The archive and log folders are the user's: their Archive, Data and Logs
// folders may be links to another disk, and are used through them.
TEST_F(AuditTest, TheStoreFoldersMayBeLinks)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    QTemporaryDir otherDisk;
    for (const char* folder : {"data", "archive", "logs"})
        QDir().mkpath(otherDisk.filePath(QLatin1String(folder)));
    QDir().mkpath(settings.logFolder);
    QDir().mkpath(settings.archiveFolder);
    ASSERT_TRUE(QFile::link(otherDisk.filePath(QStringLiteral("data")), settings.logFolder + QStringLiteral("Data")));
    ASSERT_TRUE(QFile::link(otherDisk.filePath(QStringLiteral("logs")), settings.logFolder + QStringLiteral("Logs")));
    ASSERT_TRUE(QFile::link(otherDisk.filePath(QStringLiteral("archive")),
                            settings.archiveFolder + QStringLiteral("Archive")));
    prefill(h);
    settings.option = AuditOption::Move;
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    EXPECT_EQ(readFile(otherDisk.filePath(QStringLiteral("data/")) + h + QStringLiteral("_system.log")), kSystemLines);
    EXPECT_EQ(readFile(otherDisk.filePath(QStringLiteral("archive/")) + h + QStringLiteral("_20-05-24-09-07/") + h
                       + QStringLiteral("_system.log")),
              "old system\r\n");
    EXPECT_TRUE(readFile(otherDisk.filePath(QStringLiteral("logs/20-05-2024.log"))).endsWith(" Audit ok\r\n"));
}

// Cancelling the archive folder's picker empties it: only a move needs it.
TEST_F(AuditTest, OnlyAMoveNeedsTheArchiveFolder)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    settings.archiveFolder.clear();
    const bool rootArchiveBefore = QFileInfo::exists(QStringLiteral("/Archive"));
    for (const AuditOption option : kOptions) {
        prefill(h);
        settings.option = option;
        const AuditStat stat = audit(h, QStringLiteral("full"));
        if (option == AuditOption::Move) {
            EXPECT_EQ(stat, AuditStat::Error);
            EXPECT_EQ(engine->lastError(), u"No archive folder is set");
            EXPECT_EQ(readFile(file(h, LogKind::System)), "old system\r\n");
        } else {
            EXPECT_EQ(stat, AuditStat::Ok) << int(option) << ": " << engine->lastError().toStdString();
            EXPECT_TRUE(readFile(file(h, LogKind::System)).endsWith(kSystemLines)) << int(option);
        }
    }
    EXPECT_EQ(entries(store.path()), QStringList({"logs"}));
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Archive")), rootArchiveBefore) << "no Archive folder elsewhere";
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

// Panels another thread waits on: tells when panel 1 starts with a text.
class WatchedPanels : public test::RecordingPanels {
public:
    void setPanelText(int panel, const QString& text) override
    {
        std::lock_guard guard(mutex_);
        RecordingPanels::setPanelText(panel, text);
        changed_.notify_all();
    }
    void finish()
    {
        std::lock_guard guard(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    // True once panel 1 has started with `start` (false when it ended first).
    bool waitForPanel1(const QString& start)
    {
        std::unique_lock guard(mutex_);
        const auto shown = [&] {
            for (const QString& text : history[1]) {
                if (text.startsWith(start))
                    return true;
            }
            return false;
        };
        changed_.wait_for(guard, std::chrono::seconds(60), [&] { return shown() || finished_; });
        return shown();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
};

// Two audits of one host into one store at once, as two Corvatrix windows
// or a scheduled run of another would: the second waits while the first
// writes, and the first one's failure takes none of the second's records.
TEST_F(AuditTest, TwoAuditsOfOneStoreWriteInTurn)
{
    QJsonArray records{writtenAt("2024-05-12T10:00:00-07:00", "first audit")};
    QJsonObject bad = writtenAt("2024-05-12T11:00:00-07:00", "bad");
    bad.insert("generated", "not a date");
    bad.insert("written", "2024-05-12T11:00:00-07:00");
    records.append(bad);
    records.append(writtenAt("2024-05-13T10:00:00-07:00", "second audit"));
    hosts.addHost("alpha", {{"records", records}});
    start();
    const QString h = host();
    prefill(h);
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");

    WatchedPanels secondPanels;
    AuditStat secondStat = AuditStat::Error;
    QString secondError;
    std::thread second;
    // The first audit starts the second once it holds the store, and goes on
    // writing only when the second waits for it.
    engine->setDiskSpaceProbe([&](const QString&) {
        if (QFileInfo::exists(storeLockPath(data)) && !second.joinable()) {
            second = std::thread([&] {
                WsmanLocator locator;
                test::RecordingProgress progress;
                AuditEngine other(locator, secondPanels, progress);
                other.setClock([] { return kNow; });
                other.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
                secondStat = other.AuditHost(settings, h, QStringLiteral("5/13/2024"), true, true, true, true);
                secondError = other.lastError();
                secondPanels.finish();
            });
            EXPECT_TRUE(secondPanels.waitForPanel1(QStringLiteral("Waiting for another audit to finish writing")))
                << secondError.toStdString();
        }
        return DiskSpace{};
    });
    EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
    EXPECT_TRUE(engine->lastError().contains(u"not a date")) << engine->lastError().toStdString();
    ASSERT_TRUE(second.joinable());
    second.join();
    EXPECT_EQ(secondStat, AuditStat::Ok) << secondError.toStdString();

    EXPECT_EQ(readFile(file(h, LogKind::System)),
              "old system\r\nInformation|5/13/2024|10:00:00 AM|Test|1|N/A|ALPHA|second audit\r\n");
    EXPECT_EQ(readFile(file(h, LogKind::Application)), "old application\r\n");
    EXPECT_EQ(entries(data).size(), 3) << entries(data).join(u' ').toStdString();
    // One line each, in either order: the first writes its line after it let go of the store.
    const auto lines = activityLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(int(lines[0].endsWith(" Audit ok\r")) + int(lines[1].endsWith(" Audit ok\r")), 1);
    EXPECT_EQ(int(lines[0].contains(" Audit Error --")) + int(lines[1].contains(" Audit Error --")), 1);
}

// While another writer holds the store, an audit waits up to its limit, or
// until the program is closing, then fails with a clear error and no file
// made or changed.
TEST_F(AuditTest, AnAuditThatCannotGetTheStoreFailsClearly)
{
    hosts.addHost("alpha", {{"records", alphaRecords()}});
    start();
    const QString h = host();
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");
    ASSERT_TRUE(QDir().mkpath(data));
    StoreLock other(data);
    QString error;
    ASSERT_TRUE(other.tryLock(&error)) << error.toStdString();

    std::atomic<bool> stop{false};
    engine->setStopFlag(&stop);
    struct Case {
        bool stopping;
        std::chrono::milliseconds limit;
        const char* errorStart;
    };
    const Case cases[] = {
        {false, std::chrono::milliseconds(300), "The log store is being written by another audit"},
        {true, std::chrono::minutes(10), "Stopped while waiting for another audit"},
    };
    for (const Case& c : cases) {
        stop = c.stopping;
        engine->setStoreWaitLimit(c.limit);
        EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Error);
        EXPECT_TRUE(engine->lastError().startsWith(QLatin1StringView(c.errorStart)))
            << engine->lastError().toStdString();
        EXPECT_TRUE(panels.history[1].filter(u"Waiting for another audit").size() > 0);
        EXPECT_EQ(entries(data), QStringList({QStringLiteral(".corvatrix-write.lock")}));
    }
    other.unlock();
    stop = false;
    EXPECT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    EXPECT_EQ(readFile(file(h, LogKind::System)), kSystemLines);
}

// A writer killed in the middle of an append leaves whole lines of part of
// its answer, its lock and its journal. The next audit takes the dead
// process's lock over, cuts the files back and appends the answer once.
TEST_F(AuditTest, AnAppendKilledMidwayIsUndoneByTheNextAudit)
{
    // Enough records that the system file gets a first block while the answer
    // is still being written.
    const int count = 16000;
    hosts.addHost("alpha", {{"generate", count}, {"pageSize", 2000}});
    start();
    const QString h = host();
    prefill(h);
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");

    QProcess child;
    ASSERT_EQ(test::startAuditChild(child, {settings.logFolder, settings.archiveFolder, h}), "writing\n") << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    const QByteArray partial = readFile(file(h, LogKind::System));
    EXPECT_TRUE(partial.startsWith("old system\r\nError|") || partial.startsWith("old system\r\nInformation|")
                || partial.startsWith("old system\r\nWarning|"));
    EXPECT_TRUE(partial.endsWith("\r\n"));
    EXPECT_TRUE(QFileInfo::exists(storeLockPath(data)));
    EXPECT_TRUE(QFileInfo::exists(storeWriteJournalPath(data)));

    engine->setStoreWaitLimit(std::chrono::seconds(30));
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    // Every system record once, after the old content.
    const QList<QByteArray> lines = readFile(file(h, LogKind::System)).split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.first(), "old system\r");
    const QSet<QByteArray> distinct(lines.begin() + 1, lines.end() - 1);
    EXPECT_EQ(distinct.size(), lines.size() - 2) << "records written twice";
    int systemRecords = 0;
    for (int i = 0; i < count; ++i)
        systemRecords += QList<int>({0, 3, 5}).contains(i % 7) ? 1 : 0;
    EXPECT_EQ(lines.size() - 2, systemRecords);
    EXPECT_TRUE(readFile(file(h, LogKind::Application)).startsWith("old application\r\n"));
    EXPECT_EQ(entries(data).size(), 3) << entries(data).join(u' ').toStdString();
}

// An exFAT file system of its own: an image on a loop device, through FUSE.
// Like a USB disk or a CIFS share it has no nameless files, so an audit
// names its staging file there. Setting it up needs root.
class ExfatDisk {
public:
    ExfatDisk()
    {
        const QString image = base_.filePath(QStringLiteral("exfat.img"));
        QFile file(image);
        if (!base_.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(qint64(128) << 20)) {
            error_ = "cannot make the disk's image";
            return;
        }
        file.close();
        path_ = base_.filePath(QStringLiteral("disk"));
        QDir().mkpath(path_);
        QByteArray device;
        if (!run("mkfs.exfat", {image})
            || !run("losetup", {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device))
            return;
        device_ = QString::fromLocal8Bit(device).trimmed();
        mounted_ = run("mount.exfat-fuse", {device_, path_});
    }
    ~ExfatDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        if (!device_.isEmpty())
            run("losetup", {QStringLiteral("--detach"), device_});
    }
    bool mounted() const { return mounted_; }
    std::string error() const { return error_; }
    QString path() const { return path_; }

private:
    bool run(const char* program, const QStringList& arguments, QByteArray* out = nullptr)
    {
        QString found = QStandardPaths::findExecutable(QLatin1String(program));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(QLatin1String(program),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        QProcess process;
        process.start(found.isEmpty() ? QLatin1String(program) : found, arguments);
        const bool ran = process.waitForFinished(60000);
        if (!ran || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            error_ = std::string(program) + ": "
                + (ran ? process.readAllStandardError().trimmed().toStdString() : process.errorString().toStdString());
            return false;
        }
        if (out)
            *out = process.readAllStandardOutput();
        return true;
    }

    QTemporaryDir base_;
    QString path_;
    QString device_;
    bool mounted_ = false;
    std::string error_;
};

QStringList stagingFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".audit-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// An audit in a child process, stopped while it stages its answer.
bool startStaging(QProcess& child, const AuditSettings& settings, const QString& host)
{
    const QByteArray said =
        test::startAuditChild(child, {settings.logFolder, settings.archiveFolder, host, QStringLiteral("staging")});
    EXPECT_EQ(said, "staging\n") << child.readAllStandardError().toStdString();
    return said == "staging\n";
}

// Where the store's disk has no nameless files, an audit killed while it
// stages leaves a named staging file. It goes at the next repair or audit of
// this computer; the file of an audit still under way stays, and so do this
// process's own, another computer's and a file of another name.
TEST_F(AuditTest, StagingFilesOfKilledAuditsAreRemovedAndNoOthers)
{
    ExfatDisk disk;
    if (!disk.mounted())
        CORVATRIX_NEED_UNMET("an exFAT disk cannot be mounted here (needs root, a loop device and FUSE): "
                             + disk.error());
    hosts.addHost("alpha", {{"generate", 20000}, {"pageSize", 1000}});
    start();
    const QString h = host();
    settings.logFolder = disk.path() + QStringLiteral("/logs/");
    settings.option = AuditOption::Append;
    const QString data = settings.logFolder + QStringLiteral("Data");

    QProcess killed;
    QProcess alive;
    ASSERT_TRUE(startStaging(killed, settings, h));
    ASSERT_TRUE(startStaging(alive, settings, h));
    const QString killedPid = QStringLiteral("-%1-").arg(killed.processId());
    const QString alivePid = QStringLiteral("-%1-").arg(alive.processId());
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished());
    const QStringList staged = stagingFiles(data);
    ASSERT_EQ(staged.size(), 2) << staged.join(u' ').toStdString();
    ASSERT_EQ(staged.filter(killedPid).size(), 1);
    ASSERT_EQ(staged.filter(alivePid).size(), 1);
    EXPECT_GT(QFileInfo(data + u'/' + staged.filter(killedPid).first()).size(), 0);

    StagingFile own;
    QString error;
    ASSERT_TRUE(own.open(data, &error)) << error.toStdString();
    ASSERT_FALSE(own.path().isEmpty()) << "a nameless file on exFAT";
    const QString otherComputer = QStringLiteral(".audit-000000000000-1-abcdef.tmp");
    const QString otherName = QStringLiteral(".audit-ab12cd.tmp");
    writeFile(data + u'/' + otherComputer, "another computer's");
    writeFile(data + u'/' + otherName, "another name");

    repairAbandonedStoreWrites(settings.logFolder);
    QStringList kept = stagingFiles(data);
    EXPECT_TRUE(kept.filter(killedPid).isEmpty()) << kept.join(u' ').toStdString();
    EXPECT_EQ(kept.filter(alivePid).size(), 1);
    EXPECT_TRUE(kept.contains(QFileInfo(own.path()).fileName()));
    EXPECT_TRUE(kept.contains(otherComputer) && kept.contains(otherName));

    // The next audit, once the other has been killed too.
    alive.kill();
    ASSERT_TRUE(alive.waitForFinished());
    ASSERT_EQ(audit(h, QStringLiteral("full")), AuditStat::Ok) << engine->lastError().toStdString();
    kept = stagingFiles(data);
    QStringList left{otherName, otherComputer, QFileInfo(own.path()).fileName()};
    left.sort();
    kept.sort();
    EXPECT_EQ(kept, left);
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

