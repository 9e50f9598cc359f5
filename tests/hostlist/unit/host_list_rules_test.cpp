#include "host_list_file.h"
#include "host_text.h"
#include "hosts/qt_printers.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"
#include "stored_logs.h"
#include "support/machine_needs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace corvatrix;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(HostListFile, LoaderTakesNonEmptyLinesInUpperCase)
{
    struct Case {
        QByteArray bytes;
        QStringList hosts;
    };
    const Case cases[] = {
        // lower case, empty line, leading blank, the first name again
        {"srv1\r\n\r\n srv2\r\nSrv1\r\n", {"SRV1", " SRV2", "SRV1"}},
        {"a\rb\r\nc", {"A", "B", "C"}},             // CR alone ends a line; the last may lack one
        {"hosta\nhostb\n", {"HOSTA", "HOSTB"}},     // written on Linux
        {"one\ntwo\r\n\nthree", {"ONE", "TWO", "THREE"}},  // mixed
        // PowerShell's "Get-ADComputer -Filter * | Select -Expand Name > hosts.txt": UTF-16 with its mark
        {QByteArray("\xFF\xFE" "d\0c\0" "0\0" "1\0\r\0\n\0w\0s\0\r\0\n\0", 22), {"DC01", "WS"}},
        {"  \r\n\t\r\n", {"  ", "\t"}},             // blanks are not empty
        {"m\xfcller\r\n", {QStringLiteral("MÜLLER")}},  // not UTF-8: read as Latin-1
        {"", {}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("hosts.txt"));
        writeFile(path, c.bytes);
        QStringList hosts;
        EXPECT_TRUE(readHostListFile(path, hosts));
        EXPECT_EQ(hosts, c.hosts) << c.bytes.toStdString();
    }
}

TEST(HostListFile, UnreadableFileSaysWhy)
{
    QTemporaryDir dir;
    for (const QString& path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        QStringList hosts;
        QString error;
        EXPECT_FALSE(readHostListFile(path, hosts, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(hosts.isEmpty());
    }
}

TEST(HostListFile, WriterEndsEveryLineWithCrLfAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    writeFile(path, "old content that is longer than the new one\r\n");
    const QStringList hosts{QStringLiteral("SRV1"), QStringLiteral(" SRV2"), QString(),
                            QStringLiteral("\\\\MÜLLER")};
    ASSERT_TRUE(writeHostListFile(path, hosts));
    EXPECT_EQ(readFile(path), QByteArray("SRV1\r\n SRV2\r\n\r\n\\\\M\xc3\x9cLLER\r\n"));

    QStringList back;
    ASSERT_TRUE(readHostListFile(path, back));
    EXPECT_EQ(back, (QStringList{"SRV1", " SRV2", QStringLiteral("\\\\MÜLLER")}));  // the empty name is skipped
}

TEST(HostListFile, WriterReportsAFolderItCannotWriteInto)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(writeHostListFile(dir.filePath(QStringLiteral("no/such/folder/x.txt")), {"A"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(HostListFile, ExportAlwaysAppendsTxt)
{
    EXPECT_EQ(hostListExportPath(QStringLiteral("/tmp/hosts")), "/tmp/hosts.txt");
    EXPECT_EQ(hostListExportPath(QStringLiteral("/tmp/hosts.txt")), "/tmp/hosts.txt.txt");
}

TEST(HostText, CountsBackslashesAndDates)
{
    EXPECT_EQ(hostCountText(0), "0 hosts");
    EXPECT_EQ(hostCountText(1), "1 hosts");
    EXPECT_EQ(hostCountText(12), "12 hosts");

    const std::pair<QString, QString> names[] = {
        {"\\\\SRV1", "SRV1"},
        {"SRV1", "SRV1"},
        {"A\\B", "A\\B"},             // a single backslash stays
        {"\\\\\\SRV", "\\SRV"},       // three: one pair goes
        {"\\\\A\\\\B", "AB"},         // every pair, wherever it stands
    };
    for (const auto& [listed, probed] : names)
        EXPECT_EQ(withoutBackslashPairs(listed), probed) << listed.toStdString();

    EXPECT_EQ(auditDateText(QDate(2024, 5, 12)), "5/12/2024");
    EXPECT_EQ(auditDateText(QDate(2023, 11, 3)), "11/3/2023");
    EXPECT_EQ(customAuditSummary(QDate(2024, 5, 2), false), "Perform audit from: 5/2/2024 onwards");
    EXPECT_EQ(customAuditSummary(QDate(2024, 5, 2), true), "Perform audit for: 5/2/2024");
}

TEST(PreAuditedHosts, NamesFromAListing)
{
    const QList<StoredLogFile> listing{
        {"web1_system.log", 10},
        {"WEB1_application.log", 10},       // the same host in another case: first kept
        {"db2_Security.LOG", 5},            // suffix in any case
        {"empty3_system.log", 0},           // empty files do not count
        {"notes.log", 3},                   // no suffix: the whole name
        {"a_system.log_application.log", 1},  // every suffix, wherever it stands
        {"WEB1_security.log", 7},
        {"_system.log", 2},                 // an empty host name
    };
    EXPECT_EQ(preAuditedHostNames(listing),
              (QStringList{"web1", "db2", "notes.log", "a", ""}));
    EXPECT_TRUE(preAuditedHostNames({}).isEmpty());
}

TEST(PreAuditedHosts, ListsOrdinaryLogFilesOfTheDataFolder)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    EXPECT_TRUE(LoadPreAuditedHosts(logFolder).isEmpty());  // no data folder yet

    // A store copied from a Windows disk may spell the folder "data".
    const QString data = logFolder + QStringLiteral("/data/");
    writeFile(data + "zeta_system.log", "x\r\n");
    writeFile(data + "Alpha_system.log", "x\r\n");
    writeFile(data + "beta_SECURITY.LOG", "x\r\n");
    writeFile(data + ".hidden_system.log", "x\r\n");
    writeFile(data + "gamma_system.txt", "x\r\n");
    writeFile(data + "empty_system.log", "");
    QDir().mkpath(data + "folder_system.log");
    EXPECT_EQ(LoadPreAuditedHosts(logFolder), (QStringList{"Alpha", "beta", "zeta"}));
}

TEST(StoredLogs, DeleteSaysWhatHappenedPerFile)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    const QString system = hostLogFilePath(logFolder, "SRV1", LogKind::System);
    writeFile(system, "line\r\n");
    writeFile(hostLogFilePath(logFolder, "SRV1", LogKind::Security), "line\r\n");
    // Read-only files go too.
    QFile::setPermissions(system, QFileDevice::ReadOwner | QFileDevice::ReadUser);

    using Outcome = StoredLogDeletion::Outcome;
    StoredLogDeletion done = deleteStoredLog(logFolder, "SRV1", LogKind::System);
    EXPECT_EQ(done.outcome, Outcome::Deleted);
    EXPECT_EQ(done.panelText, "Deleted logs of Host SRV1");
    EXPECT_FALSE(QFile::exists(system));

    done = deleteStoredLog(logFolder, "SRV1", LogKind::Application);
    EXPECT_EQ(done.outcome, Outcome::NotFound);
    EXPECT_EQ(done.panelText, "Log not found..");

    // The file that holds the host's log goes, in whatever letter case it is
    // named: the exact name first, then the first in name order.
    const QString other = QFileInfo(system).path() + QStringLiteral("/srv1_SECURITY.LOG");
    QFile::rename(hostLogFilePath(logFolder, "SRV1", LogKind::Security), other);
    writeFile(hostLogFilePath(logFolder, "srv1", LogKind::Security), "line\r\n");
    done = deleteStoredLog(logFolder, "srv1", LogKind::Security);
    EXPECT_EQ(done.panelText, "Deleted logs of Host srv1");
    EXPECT_FALSE(QFile::exists(hostLogFilePath(logFolder, "srv1", LogKind::Security)));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(deleteStoredLog(logFolder, "SRV1", LogKind::Security).outcome, Outcome::Deleted);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(deleteStoredLog(logFolder, "srv1", LogKind::Security).outcome, Outcome::NotFound);

    // An empty host text names a file inside the folder like any other.
    writeFile(hostLogFilePath(logFolder, QString(), LogKind::System), "line\r\n");
    done = deleteStoredLog(logFolder, QString(), LogKind::System);
    EXPECT_EQ(done.outcome, Outcome::Deleted);
    EXPECT_EQ(done.panelText, "Deleted logs of Host ");

    // A folder with a log file's name is not a stored log.
    QDir().mkpath(hostLogFilePath(logFolder, "dir", LogKind::System));
    EXPECT_EQ(deleteStoredLog(logFolder, "dir", LogKind::System).outcome, Outcome::NotFound);
}

// Delete Event Logs writes the store too: never while an audit (of this or
// another Corvatrix) writes it, and only after an append a crash cut short is
// undone. The lock and the journal are no host's logs.
TEST(StoredLogs, DeleteTakesTurnsWithAudits)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    const QString data = logFolder + QStringLiteral("/Data");
    const QString system = hostLogFilePath(logFolder, "SRV1", LogKind::System);
    const QString security = hostLogFilePath(logFolder, "SRV1", LogKind::Security);
    writeFile(system, "line\r\n");
    writeFile(security, "line\r\n");

    StoreLock audit(data);
    QString error;
    ASSERT_TRUE(audit.tryLock(&error)) << error.toStdString();
    // An unfinished append that made the security file.
    ASSERT_TRUE(recordStoreWrite(data, {{StoreFileChange::Kind::Created, "SRV1_security.log", 0, 0}}, &error));
    EXPECT_EQ(LoadPreAuditedHosts(logFolder), QStringList({"SRV1"}));

    using Outcome = StoredLogDeletion::Outcome;
    StoredLogDeletion done = deleteStoredLog(logFolder, "SRV1", LogKind::System);
    EXPECT_EQ(done.outcome, Outcome::Failed);
    EXPECT_TRUE(done.panelText.contains(u"being written by another audit")) << done.panelText.toStdString();
    EXPECT_EQ(readFile(system), "line\r\n");

    audit.unlock();
    EXPECT_EQ(deleteStoredLog(logFolder, "SRV1", LogKind::System).outcome, Outcome::Deleted);
    EXPECT_FALSE(QFile::exists(security)) << "the unfinished append was undone";
    EXPECT_EQ(deleteStoredLog(logFolder, "SRV1", LogKind::Security).outcome, Outcome::NotFound);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(StoredLogs, HostTextsThatLeaveTheStoreDeleteNothing)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    writeFile(hostLogFilePath(logFolder, "keep", LogKind::System), "x\r\n");
    // What "<store>/Data/../outside_system.log" would name.
    const QString outside = logFolder + QStringLiteral("/outside_system.log");
    writeFile(outside, "precious\r\n");
    for (const QString& host : {QStringLiteral("../outside"), QStringLiteral(".."), QStringLiteral("."),
                                QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        const StoredLogDeletion done = deleteStoredLog(logFolder, host, LogKind::System);
        EXPECT_EQ(done.outcome, StoredLogDeletion::Outcome::NotFound);
        EXPECT_EQ(done.panelText, "Log not found..");
    }
    EXPECT_EQ(readFile(outside), "precious\r\n");
    EXPECT_TRUE(QFile::exists(hostLogFilePath(logFolder, "keep", LogKind::System)));
}

namespace {

// Marks a folder immutable: nothing in it can be removed, not even by root.
bool setImmutable(const QString& folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
}

// The owner's bits: the "user" bits say what root may do, which is anything.
QFileDevice::Permissions ownerPermissions(const QString& path)
{
    return QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

// A link in place of a host's log is the store's entry: delete removes the
// link, never the file it points to, whose mode it leaves alone.
TEST(StoredLogs, DeleteRemovesALinkNotWhatItPointsTo)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    writeFile(target, "precious\r\n");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    const QString link = hostLogFilePath(logFolder, "SRV1", LogKind::System);
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(target, link));

    const StoredLogDeletion done = deleteStoredLog(logFolder, "SRV1", LogKind::System);
    EXPECT_EQ(done.outcome, StoredLogDeletion::Outcome::Deleted);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), "precious\r\n");
    EXPECT_EQ(ownerPermissions(target), QFileDevice::ReadOwner);

    // A link whose target is gone is removed too.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), link));
    EXPECT_EQ(deleteStoredLog(logFolder, "SRV1", LogKind::System).outcome, StoredLogDeletion::Outcome::Deleted);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

namespace {

// A folder whose entries cannot be removed: marked immutable where that can be
// done (root may, and root ignores modes), else without write permission.
class UndeletableFolder {
public:
    explicit UndeletableFolder(const QString& folder) : folder_(folder)
    {
        immutable_ = setImmutable(folder_, true);
        immutableError_ = immutable_ ? 0 : errno;
        if (!immutable_ && ::geteuid() != 0)
            readOnly_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~UndeletableFolder()
    {
        if (immutable_)
            setImmutable(folder_, false);
        if (readOnly_)
            QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UndeletableFolder(const UndeletableFolder&) = delete;
    UndeletableFolder& operator=(const UndeletableFolder&) = delete;
    bool active() const { return immutable_ || readOnly_; }
    // Why root could not mark it: the file system has no such mark, or the
    // process lacks the right.
    bool unsupported() const { return test::fileSystemLacksFlag(immutableError_); }
    std::string error() const { return std::strerror(immutableError_); }

private:
    QString folder_;
    bool immutable_ = false;
    int immutableError_ = 0;
    bool readOnly_ = false;
};

}  // namespace

// Removing a file is up to its folder: a delete the folder refuses says so
// and leaves the read-only file as it was, its mode too; a link it refuses
// to remove leaves the file it points to and that file's mode.
TEST(StoredLogs, AFailedDeleteLeavesTheFileAndItsMode)
{
    QTemporaryDir dir;
    const QString logFolder = dir.filePath(QStringLiteral("store"));
    const QString system = hostLogFilePath(logFolder, "SRV1", LogKind::System);
    writeFile(system, "line\r\n");
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(system, readOnly));
    const QFileDevice::Permissions before = QFile::permissions(system);
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    writeFile(target, "precious\r\n");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    const QString link = hostLogFilePath(logFolder, "SRV2", LogKind::System);
    ASSERT_TRUE(QFile::link(target, link));
    {
        UndeletableFolder data(QFileInfo(system).path());
        if (!data.active() && data.unsupported())
            GTEST_SKIP() << "this file system cannot mark a folder immutable: " << data.error();
        if (!data.active())
            CORVATRIX_NEED_UNMET("making a folder immutable needs root (CAP_LINUX_IMMUTABLE): " + data.error());
        const StoredLogDeletion refused = deleteStoredLog(logFolder, "SRV1", LogKind::System);
        EXPECT_EQ(refused.outcome, StoredLogDeletion::Outcome::Failed);
        EXPECT_TRUE(refused.panelText.startsWith(u"Cannot delete ")) << refused.panelText.toStdString();
        EXPECT_EQ(QFile::permissions(system), before);
        EXPECT_EQ(readFile(system), "line\r\n");

        EXPECT_EQ(deleteStoredLog(logFolder, "SRV2", LogKind::System).outcome, StoredLogDeletion::Outcome::Failed);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readFile(target), "precious\r\n");
        EXPECT_EQ(ownerPermissions(target), QFileDevice::ReadOwner) << "the target's mode is left alone";
    }
    const StoredLogDeletion done = deleteStoredLog(logFolder, "SRV1", LogKind::System);
    EXPECT_EQ(done.outcome, StoredLogDeletion::Outcome::Deleted);
    EXPECT_FALSE(QFile::exists(system));
}
