// An append killed midway (another Corvatrix, killed or without power) is
// not read as records: start-up and every command that reads the store undo
// it first, once its writer has ended, and leave it alone while it lives.

#include "host_test_support.h"

#include "hosts/audit_child_process.h"
#include "sim_hosts.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

using namespace corvatrix;
using corvatrix::test::readBytes;
using corvatrix::test::SimHosts;
using corvatrix::test::writeBytes;

namespace {

// One record in each log, as an earlier audit left them.
const QByteArray kOld[] = {
    "Information|5/12/2024|2:30:05 PM|Old|1|N/A|ALPHA|old system\r\n",
    "Error|5/12/2024|9:05:00 AM|Old|2|N/A|ALPHA|old application\r\n",
    "Audit Success|5/12/2024|11:59:59 PM|Old|3|N/A|ALPHA|old security\r\n",
};
const char* const kLogs[] = {"system", "application", "security"};

class StoreRepairIntegrationTest : public test::HostWindowFixture {
protected:
    void SetUp() override
    {
        HostWindowFixture::SetUp();
        // Enough records that the system file gets a first block while the
        // answer is still being written.
        sims.addHost("alpha", {{"generate", 16000}, {"pageSize", 2000}});
        QString error;
        ASSERT_TRUE(sims.start(&error)) << error.toStdString();
        qputenv("SSL_CERT_FILE", sims.caFile().toLocal8Bit());
        host = sims.address(QStringLiteral("alpha"));
        for (int i = 0; i < 3; ++i)
            writeBytes(dataFile(host, kLogs[i]), kOld[i]);
        store().write(QStringLiteral("LogPath"), logFolder());
    }
    void TearDown() override
    {
        HostWindowFixture::TearDown();
        qunsetenv("SSL_CERT_FILE");
    }

    QString data() const { return logFolder() + QStringLiteral("Data"); }

    // An append audit of the host in a process of its own, stopped once it
    // has written part of the records.
    void startWriter(QProcess& child) const
    {
        ASSERT_EQ(test::startAuditChild(child, {logFolder(), archiveFolder(), host}), "writing\n") << child.readAllStandardError().toStdString();
        ASSERT_GT(readBytes(dataFile(host, "system")).size(), kOld[0].size());
        ASSERT_TRUE(QFileInfo::exists(storeWriteJournalPath(data())));
    }

    // The host's files as the earlier audit left them, and nothing beside.
    void expectOldStore(const char* after) const
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readBytes(dataFile(host, kLogs[i])), kOld[i]) << after;
        EXPECT_EQ(QDir(data()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3) << after;
    }

    int systemRows() const { return child<QTableView>("SystemList")->model()->rowCount(); }

    SimHosts sims;
    QString host;
};

// What the killed writer left: its files as it left them, its journal and its lock.
class Leftovers {
public:
    Leftovers(const QStringList& files, const QString& dataFolder)
    {
        for (const QString& path : files + QStringList{storeWriteJournalPath(dataFolder), storeLockPath(dataFolder)})
            bytes_.append({path, readBytes(path)});
    }
    // Back in place: the host's files keep their inodes, as the journal names them.
    void restore() const
    {
        for (const auto& [path, bytes] : bytes_) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
            file.write(bytes);
        }
    }

private:
    QList<std::pair<QString, QByteArray>> bytes_;
};

}  // namespace

TEST_F(StoreRepairIntegrationTest, ViewEventLogsReadsTheAppendOnlyOnceItsWriterHasEnded)
{
    QProcess writer;
    startWriter(writer);
    const QByteArray partial = readBytes(dataFile(host, "system"));

    // While the writer lives, start-up and the view leave its files alone and do not wait for it.
    startWithStore();
    addHosts({host});
    selectRows({0});
    trigger("vieweventlogs");
    EXPECT_TRUE(panel(3).startsWith(u"Total: ")) << panel(3).toStdString();
    EXPECT_FALSE(panel(3).startsWith(u"Total: 3 events")) << panel(3).toStdString();
    EXPECT_EQ(readBytes(dataFile(host, "system")), partial);
    EXPECT_TRUE(QFileInfo::exists(storeWriteJournalPath(data())));

    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    trigger("vieweventlogs");
    EXPECT_TRUE(panel(3).startsWith(u"Total: 3 events")) << panel(3).toStdString();
    EXPECT_EQ(systemRows(), 1);
    expectOldStore("View Event Logs");
}

TEST_F(StoreRepairIntegrationTest, StartUpAndTheReadCommandsUndoAnAppendWhoseWriterHasEnded)
{
    QProcess writer;
    startWriter(writer);
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    QStringList files;
    for (const char* log : kLogs)
        files.append(dataFile(host, log));
    const Leftovers leftovers(files, data());

    start();
    expectOldStore("start-up");

    struct Command {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const auto click = [this](const char* button) {
        child<QPushButton>(button)->click();
        settle();
    };
    const Command commands[] = {
        {"Search",
         [&] {
             for (const char* box : {"Check1", "Check2", "Check3"})
                 child<QCheckBox>(box)->setChecked(true);
             child<QLineEdit>("TxtSearch")->setText(QStringLiteral("Generated event"));
             click("Command4");
         },
         [&] { EXPECT_EQ(panel(3), u"Showing 0 records"); }},
        {"Overall Analysis",
         [&] {
             child<QCheckBox>("Check4")->setChecked(true);
             click("Command3");
         },
         [&] {
             auto* summary = child<ReportList>("ListView2");
             ASSERT_EQ(summary->rowCount(), 1);
             EXPECT_EQ(summary->itemText(0, 0), u"1");
         }},
        {"Load Pre-Audited Hosts", [&] { trigger("loadpreaudited"); },
         [&] { EXPECT_EQ(hostTexts(), QStringList{host}); }},
    };
    for (const Command& command : commands) {
        leftovers.restore();
        command.run();
        expectOldStore(command.name);
        command.check();
    }
}
