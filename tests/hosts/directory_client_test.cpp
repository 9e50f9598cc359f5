#include "directory_client.h"
#include "slapd_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "qt_printers.h"

namespace corvatrix {
namespace {

using test::SlapdServer;

const QString kDomainPath = QStringLiteral("LDAP:// DC=corp, DC=example");  // as the window builds it
const QString kComputersPath = QStringLiteral("LDAP://CN=Computers, DC=corp, DC=example");
const QString kServersPath = QStringLiteral("LDAP://OU=Servers, DC=corp, DC=example");

// An environment variable set for one test and put back after it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnvironment()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Each child as "cn/ou", so that a list compares and prints in one line.
QStringList names(const DirectoryListing& listing)
{
    QStringList list;
    for (const DirectoryChild& child : listing.children)
        list << child.cn + u'/' + child.ou;
    return list;
}

class DirectoryClientTest : public ::testing::Test {
protected:
    // Whatever tickets the machine's user holds, the client finds none here:
    // its Kerberos attempt fails for want of one and the other ways follow.
    QTemporaryDir home_;
    ScopedEnvironment noTicket_{"KRB5CCNAME", QStringLiteral("FILE:") + home_.filePath(QStringLiteral("no-ticket"))};
    ScopedEnvironment noExtraCa_{"SSL_CERT_FILE", QString()};

    static ::testing::AssertionResult started(SlapdServer& server)
    {
        QString error;
        if (server.start(&error))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << error.toStdString();
    }

    static DirectoryListing list(SlapdServer& server, const QString& path,
                                 std::optional<DirectoryLogon> logon = std::nullopt)
    {
        LdapDirectoryClient client(std::move(logon));
        client.setServerUri(server.uri());
        return client.children(path);
    }
};

// The test domain holds OU=Servers before CN=Computers and CN=SRV01 before
// OU=Legacy, and slapd delivers them so: a client that sorts shows up here.
TEST_F(DirectoryClientTest, ListsTheChildrenWithTheirCnAndOuInTheOrderDelivered)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    const struct {
        QString path;
        QStringList children;
    } cases[] = {
        {kDomainPath, {QStringLiteral("/Servers"), QStringLiteral("Computers/")}},
        {QStringLiteral("LDAP://DC=corp,DC=example"), {QStringLiteral("/Servers"), QStringLiteral("Computers/")}},
        {kComputersPath, {QStringLiteral("WS001/Sales"), QStringLiteral("WS002/")}},
        {kServersPath, {QStringLiteral("SRV01/"), QStringLiteral("/Legacy")}},
        {QStringLiteral("ldap://ou=servers,dc=corp,dc=example"),
         {QStringLiteral("SRV01/"), QStringLiteral("/Legacy")}},
        {QStringLiteral("LDAP://OU=Legacy, OU=Servers, DC=corp, DC=example"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const DirectoryListing listing = list(server, c.path);
        EXPECT_TRUE(listing.ok) << listing.error.toStdString();
        EXPECT_EQ(listing.error, QString());
        EXPECT_EQ(names(listing), c.children);
    }
}

TEST_F(DirectoryClientTest, BindsAnonymouslyWithoutALogon)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    for (const std::optional<DirectoryLogon>& logon :
         {std::optional<DirectoryLogon>(), std::optional<DirectoryLogon>(DirectoryLogon{})}) {
        const DirectoryListing listing = list(server, kDomainPath, logon);
        EXPECT_TRUE(listing.ok) << listing.error.toStdString();
        EXPECT_FALSE(names(listing).contains(QStringLiteral("Users/")));  // visible after a logon only
    }
    const QList<test::SlapdBind> binds = server.binds();
    ASSERT_EQ(binds.size(), 2);
    for (const test::SlapdBind& bind : binds)
        EXPECT_EQ(bind.dn, QString());
}

// Active Directory answers a plain search with at most MaxPageSize entries;
// the client reads in pages. A server that stops part way keeps what came.
TEST_F(DirectoryClientTest, ReadsInPagesAndKeepsWhatCameBeforeAFailure)
{
    SlapdServer limited(SlapdServer::Options{.sizeLimit = 1});
    ASSERT_TRUE(started(limited));
    DirectoryListing listing = list(limited, kComputersPath);
    EXPECT_TRUE(listing.ok) << listing.error.toStdString();
    EXPECT_EQ(names(listing), (QStringList{QStringLiteral("WS001/Sales"), QStringLiteral("WS002/")}));

    SlapdServer cut(SlapdServer::Options{.sizeLimit = 1, .pagedTotalLimit = 1});
    ASSERT_TRUE(started(cut));
    listing = list(cut, kComputersPath);
    EXPECT_FALSE(listing.ok);
    EXPECT_EQ(names(listing), QStringList{QStringLiteral("WS001/Sales")});
    EXPECT_TRUE(listing.error.contains(QStringLiteral("Size limit exceeded"))) << listing.error.toStdString();
    EXPECT_TRUE(listing.error.contains(cut.uri())) << listing.error.toStdString();
}

TEST_F(DirectoryClientTest, FailsWithAReadableReason)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    SlapdServer stopped;
    ASSERT_TRUE(started(stopped));
    stopped.stop();
    const struct {
        SlapdServer* server;
        QString path;
        QStringList reason;  // all of these in the error
    } cases[] = {
        {&server, QStringLiteral("LDAP://CN=Nowhere, DC=corp, DC=example"),
         {QStringLiteral("No such object"), QStringLiteral("\"CN=Nowhere, DC=corp, DC=example\""), server.uri()}},
        {&stopped, kDomainPath, {QStringLiteral("Can't contact LDAP server"), stopped.uri()}},
        {&server, QStringLiteral("GC://DC=corp,DC=example"), {QStringLiteral("is not an LDAP path")}},
        {&server, QStringLiteral("DC=corp,DC=example"), {QStringLiteral("is not an LDAP path")}},
        {&server, QStringLiteral("LDAP://corp.example"),
         {QStringLiteral("\"LDAP://corp.example\" does not name a valid distinguished name")}},
        {&server, QStringLiteral("LDAP://CN=Computers,,DC=corp"), {QStringLiteral("valid distinguished name")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const DirectoryListing listing = list(*c.server, c.path);
        EXPECT_FALSE(listing.ok);
        EXPECT_TRUE(listing.children.empty());
        for (const QString& words : c.reason)
            EXPECT_TRUE(listing.error.contains(words)) << listing.error.toStdString();
    }
}

// The server: the one the program names, else the one the OpenLDAP client
// configuration names, else the domain's DNS name from the DN's DC parts.
TEST_F(DirectoryClientTest, ChoosesTheServer)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    const QString nobody = QStringLiteral("ldap://127.0.0.1:1");
    const struct {
        QString named;       // setServerUri
        QString configured;  // ldap.conf's URI; empty: none
        QString path;
        QString reason;      // a pattern; empty: the listing succeeds
    } cases[] = {
        {server.uri(), nobody, kDomainPath, {}},
        {{}, server.uri(), kDomainPath, {}},
        // Whether or not something listens there, the error names the server.
        {{}, {}, QStringLiteral("LDAP://CN=Computers, DC=localhost"), QStringLiteral(R"( ldap://localhost:? )")},
        {{}, {}, QStringLiteral("LDAP://CN=Computers"), QStringLiteral(R"(names no domain \(DC=\.\.\.\))")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.named + u' ' + c.configured + u' ' + c.path).toStdString());
        test::ClientConfiguredUri configured(c.configured);
        LdapDirectoryClient client;
        client.setServerUri(c.named);
        const DirectoryListing listing = client.children(c.path);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(listing.ok) << listing.error.toStdString();
            EXPECT_EQ(names(listing), (QStringList{QStringLiteral("/Servers"), QStringLiteral("Computers/")}));
        } else {
            EXPECT_FALSE(listing.ok);
            EXPECT_TRUE(listing.error.contains(QRegularExpression(c.reason))) << listing.error.toStdString();
        }
    }
}

// A server that takes the connection and never answers: the client gives up
// after its time-out instead of holding the worker for good.
TEST_F(DirectoryClientTest, GivesUpOnAServerThatDoesNotAnswer)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    server.pause();
    LdapDirectoryClient client;
    client.setServerUri(server.uri());
    client.setTimeout(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    const DirectoryListing listing = client.children(kDomainPath);
    // Far below "for good", yet above a name lookup that times out on a
    // machine without DNS (the Kerberos attempt looks the peer up first).
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_FALSE(listing.ok);
    EXPECT_TRUE(listing.error.contains(QStringLiteral("Timed out"))) << listing.error.toStdString();
    EXPECT_TRUE(listing.error.contains(server.uri())) << listing.error.toStdString();
}

// The password never leaves unencrypted: against a server without StartTLS
// the client stops before its bind, and the server (simple_bind=128) would
// refuse such a bind anyway.
TEST_F(DirectoryClientTest, SendsNoPasswordWithoutTls)
{
    SlapdServer server(SlapdServer::Options{.simpleBindNeedsTls = true});
    ASSERT_TRUE(started(server));
    const DirectoryListing listing =
        list(server, kDomainPath, DirectoryLogon{SlapdServer::userDn(), SlapdServer::userPassword()});
    EXPECT_FALSE(listing.ok);
    EXPECT_TRUE(listing.children.empty());
    EXPECT_TRUE(listing.error.contains(QStringLiteral("offers no TLS"))) << listing.error.toStdString();
    EXPECT_TRUE(listing.error.contains(QStringLiteral("never sent unencrypted"))) << listing.error.toStdString();
    EXPECT_TRUE(server.binds().isEmpty());

    EXPECT_EQ(server.bindInClear(SlapdServer::userDn(), SlapdServer::userPassword()),
              QStringLiteral("Confidentiality required"));
}

// A server that refuses simple binds outside TLS: a listing that shows
// CN=Users (visible after a logon only) proves the bind took place and was
// encrypted. Logon names go as given; slapd takes only a DN.
TEST_F(DirectoryClientTest, LogsOnInsideStartTls)
{
    SlapdServer server(SlapdServer::Options{.tls = true, .simpleBindNeedsTls = true});
    ASSERT_TRUE(started(server));
    const QStringList all = {QStringLiteral("/Servers"), QStringLiteral("Computers/"), QStringLiteral("Users/")};
    const struct {
        DirectoryLogon logon;
        bool trustCa;
        QString reason;  // empty: the listing succeeds
    } cases[] = {
        {{SlapdServer::userDn(), SlapdServer::userPassword()}, true, {}},
        {{QStringLiteral("cn=reader, cn=users, dc=corp, dc=example"), SlapdServer::userPassword()}, true, {}},
        {{SlapdServer::userDn(), QStringLiteral("wrong")}, true, QStringLiteral("Invalid credentials")},
        {{QStringLiteral("reader@corp.example"), SlapdServer::userPassword()}, true,
         QStringLiteral("Invalid DN syntax")},
        {{SlapdServer::userDn(), QString()}, true, QStringLiteral("the password is empty")},
        {{SlapdServer::userDn(), SlapdServer::userPassword()}, false, QStringLiteral("TLS connection could not")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.logon.user + u'/' + c.logon.password + (c.trustCa ? u'+' : u'-')).toStdString());
        ScopedEnvironment ca("SSL_CERT_FILE", c.trustCa ? server.caFile() : QString());
        const qsizetype bindsBefore = server.binds().size();
        const DirectoryListing listing = list(server, kDomainPath, c.logon);
        const QList<test::SlapdBind> binds = server.binds().mid(bindsBefore);
        for (const test::SlapdBind& bind : binds)
            EXPECT_TRUE(bind.tls) << bind.dn.toStdString();
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(listing.ok) << listing.error.toStdString();
            EXPECT_EQ(names(listing), all);
            EXPECT_EQ(binds.size(), 1);
            EXPECT_FALSE(binds.value(0).dn.isEmpty());
        } else {
            EXPECT_FALSE(listing.ok);
            EXPECT_TRUE(listing.children.empty());
            EXPECT_TRUE(listing.error.contains(c.reason)) << listing.error.toStdString();
            EXPECT_TRUE(listing.error.contains(server.uri())) << listing.error.toStdString();
        }
    }
}

// One connection per call: listings on several worker threads at once.
TEST_F(DirectoryClientTest, ListsOnSeveralThreadsAtOnce)
{
    SlapdServer server;
    ASSERT_TRUE(started(server));
    std::array<DirectoryListing, 4> listings;
    std::vector<std::thread> workers;
    for (DirectoryListing& listing : listings)
        workers.emplace_back([&] { listing = list(server, kComputersPath); });
    for (std::thread& worker : workers)
        worker.join();
    for (const DirectoryListing& listing : listings) {
        EXPECT_TRUE(listing.ok) << listing.error.toStdString();
        EXPECT_EQ(names(listing), (QStringList{QStringLiteral("WS001/Sales"), QStringLiteral("WS002/")}));
    }
}

}  // namespace
}  // namespace corvatrix
