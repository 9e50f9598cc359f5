// SmbNetworkBrowser against real nmbd and smbd in network namespaces. The
// browser runs in smb_browse_probe, started in a segment's client namespace
// by "ip netns exec": the whole process lives there, with every socket and the
// process-wide state libsmbclient keeps (configuration, SMB1, logging), fresh
// for each call, and a crash in the library cannot take the test runner down.
// A setns() thread would share that state with the runner.

#include "network_browser.h"
#include "smb_network.h"
#include "support/machine_needs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include "qt_printers.h"

namespace corvatrix {
namespace {

using test::SmbNetwork;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The browse lists need 21-24 s after the daemons start.
constexpr int kReadyTimeoutMs = 90000;
constexpr int kProbeTimeoutMs = 60000;
constexpr int kPollMs = 500;

// TESTGROUP (SRV1 with two aliases) and OTHERGRP (SRV2), both browsable.
const QString kLan = QStringLiteral("lan");
// A segment with no server at all.
const QString kEmpty = QStringLiteral("empty");
// NOSMB1GRP, whose only server refuses SMB1.
const QString kSmb2Only = QStringLiteral("smb2only");

const QString kWorkgroups = QStringLiteral("workgroups");
QString serversOf(const QString& name) { return QStringLiteral("servers=") + name; }

class SmbBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skipReason_ = SmbNetwork::unavailableReason(&impossibleHere_);
        if (!skipReason_.isEmpty())
            return;
        QElapsedTimer clock;
        clock.start();
        network_ = std::make_unique<SmbNetwork>();
        network_->addSegment(kLan);
        network_->addServer(kLan, {QStringLiteral("TESTGROUP"), QStringLiteral("SRV1"),
                                   {QStringLiteral("ALIAS1"), QStringLiteral("ALIAS2")}, true});
        network_->addServer(kLan, {QStringLiteral("OTHERGRP"), QStringLiteral("SRV2"), {}, true});
        network_->addSegment(kEmpty);
        network_->addSegment(kSmb2Only);
        network_->addServer(kSmb2Only, {QStringLiteral("NOSMB1GRP"), QStringLiteral("SRV3"), {}, false});
        if (!network_->start(&setupError_))
            return;

        // Complete lists, not just an answer: a master browser first answers
        // with none while it builds them.
        const QDeadlineTimer deadline(kReadyTimeoutMs);
        for (;;) {
            QString error;
            const std::vector<BrowseList> lists =
                browse(kLan, {kWorkgroups, serversOf(QStringLiteral("TESTGROUP")), serversOf(QStringLiteral("OTHERGRP"))},
                       &error);
            if (lists.size() == 3 && lists[0].names.contains(QStringLiteral("TESTGROUP")) &&
                lists[0].names.contains(QStringLiteral("OTHERGRP")) &&
                lists[1].names.contains(QStringLiteral("ALIAS2")) && lists[2].names.contains(QStringLiteral("SRV2")))
                break;
            if (deadline.hasExpired()) {
                setupError_ = QStringLiteral("the browse lists were not complete after %1 s: %2\n%3%4")
                                  .arg(kReadyTimeoutMs / 1000)
                                  .arg(error.isEmpty() ? describe(lists) : error,
                                       network_->serverLogs(QStringLiteral("SRV1")),
                                       network_->serverLogs(QStringLiteral("SRV2")));
                return;
            }
            QThread::msleep(kPollMs);
        }
        if (!network_->waitForMasterBrowser(QStringLiteral("SRV3"), deadline)) {
            setupError_ = QStringLiteral("SRV3 did not become master browser of NOSMB1GRP:\n") +
                          network_->serverLogs(QStringLiteral("SRV3"));
            return;
        }
        std::cout << "Browse lists complete after " << clock.elapsed() << " ms" << std::endl;
    }

    static void TearDownTestSuite() { network_.reset(); }

    void SetUp() override
    {
        if (impossibleHere_)
            GTEST_SKIP() << skipReason_.toStdString();
        if (!skipReason_.isEmpty())
            CORVATRIX_NEED_UNMET(skipReason_.toStdString());
        ASSERT_TRUE(setupError_.isEmpty()) << setupError_.toStdString();
    }

    // The browser's answers to the queries ("workgroups", "servers=NAME"),
    // asked from the segment's client namespace.
    static std::vector<BrowseList> browse(const QString& segment, const QStringList& queries, QString* error)
    {
        QByteArray output;
        if (!network_->run(segment, QStringLiteral(CORVATRIX_SMB_BROWSE_PROBE),
                           QStringList{QStringLiteral("--config"), network_->clientConfiguration()} + queries,
                           &output, error, kProbeTimeoutMs))
            return {};
        // Nothing but the JSON line: the library's messages go to stderr.
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
            *error = QStringLiteral("not a JSON array on stdout: ") + QString::fromUtf8(output);
            return {};
        }
        std::vector<BrowseList> lists;
        for (const QJsonValue& value : document.array()) {
            const QJsonObject object = value.toObject();
            BrowseList list;
            list.delivered = object.value(QStringLiteral("delivered")).toBool();
            for (const QJsonValue& name : object.value(QStringLiteral("names")).toArray())
                list.names.append(name.toString());
            list.error = object.value(QStringLiteral("error")).toString();
            lists.push_back(list);
        }
        return lists;
    }

    static BrowseList browseOne(const QString& segment, const QString& query)
    {
        QString error;
        const std::vector<BrowseList> lists = browse(segment, {query}, &error);
        EXPECT_EQ(lists.size(), 1u) << error.toStdString();
        return lists.empty() ? BrowseList{} : lists.front();
    }

    static QString describe(const std::vector<BrowseList>& lists)
    {
        QStringList parts;
        for (const BrowseList& list : lists)
            parts.append(list.delivered ? u'[' + list.names.join(u',') + u']' : list.error);
        return parts.join(QStringLiteral("; "));
    }

    static inline std::unique_ptr<SmbNetwork> network_;
    static inline QString skipReason_;
    static inline bool impossibleHere_ = false;
    static inline QString setupError_;
};

TEST_F(SmbBrowserTest, ListsTheWorkgroupsOfEveryMasterBrowser)
{
    const BrowseList list = browseOne(kLan, kWorkgroups);
    EXPECT_TRUE(list.delivered) << list.error.toStdString();
    EXPECT_THAT(list.names, UnorderedElementsAre(QStringLiteral("TESTGROUP"), QStringLiteral("OTHERGRP")));
    EXPECT_TRUE(list.error.isEmpty());
}

TEST_F(SmbBrowserTest, ListsTheServersOfEachWorkgroupAsDelivered)
{
    const BrowseList testGroup = browseOne(kLan, serversOf(QStringLiteral("TESTGROUP")));
    EXPECT_TRUE(testGroup.delivered) << testGroup.error.toStdString();
    EXPECT_THAT(testGroup.names,
                UnorderedElementsAre(QStringLiteral("SRV1"), QStringLiteral("ALIAS1"), QStringLiteral("ALIAS2")));

    const BrowseList otherGroup = browseOne(kLan, serversOf(QStringLiteral("OTHERGRP")));
    EXPECT_TRUE(otherGroup.delivered) << otherGroup.error.toStdString();
    EXPECT_THAT(otherGroup.names, UnorderedElementsAre(QStringLiteral("SRV2")));
}

TEST_F(SmbBrowserTest, GivesNoListAndSaysWhy)
{
    struct Case {
        const char* what;
        QString segment;
        QString query;
        QString reason;  // part of the reason that tells this case apart
    };
    const Case cases[] = {
        {"a workgroup nobody answers for", kLan, serversOf(QStringLiteral("NOSUCHGRP")),
         QStringLiteral("The workgroup or domain \"NOSUCHGRP\" could not be reached")},
        {"a name with characters that mean something in an smb:// address", kLan,
         serversOf(QStringLiteral("NO SUCH/GRP;a@b%")),
         QStringLiteral("The workgroup or domain \"NO SUCH/GRP;a@b%\" could not be reached")},
        {"a server's name instead of a workgroup's", kLan, serversOf(QStringLiteral("SRV1")),
         QStringLiteral("\"SRV1\" is the name of a server, not of a workgroup or domain")},
        {"no name", kLan, serversOf(QString()), QStringLiteral("No workgroup or domain name was given")},
        {"workgroups where no master browser is", kEmpty, kWorkgroups,
         QStringLiteral("No master browser answered on this network")},
        {"servers where no master browser is", kEmpty, serversOf(QStringLiteral("TESTGROUP")),
         QStringLiteral("The workgroup or domain \"TESTGROUP\" could not be reached")},
        {"workgroups from a master browser that refuses SMB1", kSmb2Only, kWorkgroups,
         QStringLiteral("A master browser answered but gave no workgroup or domain list")},
        {"servers from a master browser that refuses SMB1", kSmb2Only, serversOf(QStringLiteral("NOSMB1GRP")),
         QStringLiteral("The master browser of \"NOSMB1GRP\" could not be connected to: it refuses SMB1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowseList list = browseOne(c.segment, c.query);
        EXPECT_FALSE(list.delivered);
        EXPECT_TRUE(list.names.isEmpty());
        EXPECT_THAT(list.error.toStdString(), HasSubstr(c.reason.toStdString()));
    }
}

}  // namespace
}  // namespace corvatrix

// One ctest entry runs every test here, so the exit code tells ctest the
// whole: a failure fails it, else any skip shows it as skipped, not passed.
int main(int argc, char** argv)
{
    constexpr int kSkipped = 77;  // SKIP_RETURN_CODE in CMakeLists.txt
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkipped;
    return result;
}
