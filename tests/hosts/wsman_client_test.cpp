/*
 * Tests the WS-Management client (WsmanLocator, WmiServices, WmiObjectSet) against simulated HTTPS
 * hosts run by SimHosts. Each test describes its hosts as JSON behaviour, starts them, connects
 * through the fixture, runs a WQL query and then reads the host's recorded state (its request log,
 * held Pulls, open enumerations and releases) to check what went over the wire. The cases cover
 * paging with Enumerate and Pull, replay of a read result, certificate and logon failure texts,
 * faults and cut-off answers, Release of abandoned enumerations, retried and held Pulls, and a
 * stop flag. Hosts must be added before start(), and start() must run before connect() because it
 * supplies the CA file.
 */
#include "sim_hosts.h"
#include "wsman_client.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qt_printers.h"

namespace corvatrix {
namespace {

using test::SimHosts;

// Builds count event records with code 1000 + i, so a test can check order and completeness by
// code alone. Even i is a System record and odd i an Application record, so record 0 is System and
// record 1 Application. The minute wraps at 60 and is padded to two digits: i = 65 gives minute
// "05".
QJsonArray numberedRecords(int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        records.append(QJsonObject{
            {"log", i % 2 ? "Application" : "System"},
            {"type", "Information"},
            {"generated", QStringLiteral("2024-05-12T10:%1:00-07:00").arg(i % 60, 2, 10, QChar(u'0'))},
            {"source", "Test"},
            {"code", 1000 + i},
            {"user", QJsonValue::Null},
            {"computer", "ALPHA"},
            {"message", QStringLiteral("event %1").arg(i)},
        });
    }
    return records;
}

// Filters the host's request log by its "action" field, reading the state anew on each call so the
// result counts everything sent so far. It returns an empty array when nothing matches.
QJsonArray requestsOf(SimHosts& hosts, const QString& name, const QString& action)
{
    QJsonArray out;
    for (const auto& request : hosts.state(name).value("requests").toArray()) {
        if (request.toObject().value("action").toString() == action)
            out.append(request);
    }
    return out;
}

// Waits, with a deadline, until the host holds this many Pulls.
bool waitForHeldPulls(SimHosts& hosts, const QString& name, int count)
{
    // The loop polls without sleeping until the count matches or 30 seconds pass. Returning false
    // instead of asserting lets the caller still join its reader thread before it checks the
    // result.
    QDeadlineTimer deadline(30000);
    while (hosts.state(name).value("heldPulls").toInt() != count) {
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

// Each test gets its own SimHosts and WsmanOptions. A test may change options between calls to
// connect(), because every connect() builds a new locator from the current options.
class WsmanClientTest : public ::testing::Test {
protected:
    void start()
    {
        QString error;
        ASSERT_TRUE(hosts.start(&error)) << error.toStdString();
        // The CA file exists only once the hosts have started, so trust is set up here. Tests that
        // change options.caFile afterwards override it for later connects.
        options.caFile = hosts.caFile();
    }
    std::unique_ptr<WmiServices> connect(const QString& name,
                                         const std::optional<WmiCredentials>& credentials = {},
                                         QString* error = nullptr)
    {
        WsmanLocator locator(options);
        QString why;
        // The C++ escape makes the namespace root\cimv2. services is empty on failure, and the
        // reason goes to the caller only when an error pointer is given.
        auto services = locator.ConnectServer(hosts.address(name), QStringLiteral("root\\cimv2"),
                                              credentials, &why);
        if (error)
            *error = why;
        return services;
    }
    // Collects EventCode from each object in the order the set hands them out. The visitor always
    // returns true, so it reads on to the end, and ok receives forEach's result, which the tests
    // expect to be false after a failed transfer.
    QList<int> codes(WmiObjectSet& set, bool* ok = nullptr)
    {
        QList<int> out;
        const bool read = set.forEach([&](const WmiObject& o) {
            out.append(o.text(u"EventCode").toInt());
            return true;
        });
        if (ok)
            *ok = read;
        return out;
    }

    SimHosts hosts;
    WsmanOptions options;
};

TEST_F(WsmanClientTest, ReadsEveryPageAndReplaysTheResultWithoutAskingAgain)
{
    // 57 records with pages of 10: the Enumerate answer carries 1, five Pulls carry 10 each (51 in
    // all), and a sixth Pull carries the last 6.
    hosts.addHost("alpha", {{"records", numberedRecords(57)}, {"pageSize", 10}});
    start();
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"),
                                   {QStringLiteral("LogFile"), QStringLiteral("EventCode")}, &error);
    ASSERT_TRUE(set) << error.toStdString();

    QList<int> expected;
    for (int i = 0; i < 57; ++i)
        expected.append(1000 + i);
    bool ok = false;
    EXPECT_EQ(codes(*set, &ok), expected);
    EXPECT_TRUE(ok);
    // The request count is taken after the first full read, so the second read below must be
    // served from what the set holds, without a new Enumerate or Pull.
    const int requests = hosts.state("alpha").value("requests").toArray().size();
    EXPECT_EQ(codes(*set, &ok), expected);
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), requests);

    // The class spells it "Logfile"; properties not asked for are not kept.
    int logFileId = set->propertyId(u"LOGFILE");
    QStringList logs;
    set->forEach([&](const WmiObject& o) {
        logs.append(QString::fromUtf8(o.utf8(logFileId)));
        // Message was not in the property list given to ExecQuery, so it is absent from every
        // object.
        EXPECT_FALSE(o.value(u"Message"));
        return true;
    });
    // numberedRecords alternates the logs, so the first two objects show that order was kept.
    EXPECT_EQ(logs.first(), u"System");
    EXPECT_EQ(logs.at(1), u"Application");

    // One Enumerate with large pages, then Pulls to the end, each with the
    // context of the answer before it (the host refuses any other).
    const QJsonArray enumerates = requestsOf(hosts, "alpha", "Enumerate");
    ASSERT_EQ(enumerates.size(), 1);
    const QJsonObject enumerate = enumerates.first().toObject();
    EXPECT_TRUE(enumerate.value("optimize").toBool());
    // The client asks for options.maxElements, but the host answers with its own page size of 10,
    // which is why six Pulls are counted below.
    EXPECT_EQ(enumerate.value("maxElements").toInt(), options.maxElements);
    EXPECT_EQ(enumerate.value("maxEnvelopeSize").toInt(), options.maxEnvelopeSize);
    EXPECT_EQ(enumerate.value("resourceUri").toString(),
              u"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/*");
    EXPECT_EQ(enumerate.value("dialect").toString(), u"http://schemas.microsoft.com/wbem/wsman/1/WQL");
    EXPECT_EQ(enumerate.value("query").toString(), u"SELECT * FROM Win32_NTLogEvent");
    EXPECT_EQ(enumerate.value("contentType").toString(), u"application/soap+xml;charset=UTF-8");
    EXPECT_EQ(requestsOf(hosts, "alpha", "Pull").size(), 6);  // 1 + 6 x 10 >= 57
    // Every enumeration that was read to the end leaves nothing open on the host.
    EXPECT_EQ(hosts.state("alpha").value("openEnumerations").toInt(), 0);
}

TEST_F(WsmanClientTest, AnUntrustedCertificateIsExplainedInWords)
{
    hosts.addHost("alpha", {{"records", numberedRecords(1)}});
    hosts.addHost("misnamed", {{"records", numberedRecords(1)}, {"certName", "other.example"}});
    hosts.addHost("expired", {{"records", numberedRecords(1)}, {"certValidity", "expired"}});
    hosts.addHost("early", {{"records", numberedRecords(1)}, {"certValidity", "notYetValid"}});
    start();
    // Nothing but the CA file given here is trusted on top of the system store.
    const bool sslCertFileSet = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    const QByteArray sslCertFile = qgetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_FILE");

    const QString notTrusted = QStringLiteral("The certificate of %1 is not trusted by this computer: ");
    const QString readme = QStringLiteral(" (README: Preparing real Windows hosts).");
    struct Case {
        const char* host;
        QString caFile;
        QString error;  // %1: the host's address; empty: connects
    };
    // The first case connects with the hosts' CA. The second gives no CA file, so only the system
    // store is used. The three misconfigured hosts fail even with the right CA. The last case
    // names a file that does not exist.
    const Case cases[] = {
        {"alpha", hosts.caFile(), {}},
        {"alpha", {},
         notTrusted + "it was not issued by a certification authority Corvatrix trusts. Trust the CA that "
                      "issued the hosts' WinRM certificates" + readme
             + " Detail: unable to get local issuer certificate"},
        {"misnamed", hosts.caFile(),
         notTrusted + "it was issued to other.example, not to %1. List the host under the name on its "
                      "certificate" + readme},
        {"expired", hosts.caFile(), notTrusted + "it has expired. Give the host a new WinRM certificate" + readme},
        {"early", hosts.caFile(),
         notTrusted + "it is not valid yet. Check the date and time of this computer and of the host."},
        {"alpha", hosts.workDir() + "/missing.pem",
         "Corvatrix cannot read the certification authorities it trusts from " + hosts.workDir()
             + "/missing.pem. Detail: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " trusting " + c.caFile.toStdString());
        options.caFile = c.caFile;
        QString error;
        const bool connected = bool(connect(c.host, {}, &error));
        EXPECT_EQ(connected, c.error.isEmpty());
        // Only texts that name the host carry %1, and that is filled with the host's address.
        const QString expected = c.error.contains(u"%1") ? c.error.arg(hosts.address(c.host)) : c.error;
        // The unreadable-file case ends in a detail text that is not fixed, so only its prefix is
        // compared.
        if (expected.endsWith(u"Detail: "))
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
        else
            EXPECT_EQ(error, expected);
    }
    // These hosts log no request at all, so the certificate failure ended each connection before
    // any WS-Management request reached them.
    for (const char* host : {"misnamed", "expired", "early"})
        EXPECT_EQ(hosts.state(host).value("requests").toArray().size(), 0) << host;
    // With no ASSERT in the loop this line is always reached. A variable that was unset before the
    // test stays unset.
    if (sslCertFileSet)
        qputenv("SSL_CERT_FILE", sslCertFile);
}

TEST_F(WsmanClientTest, TakesTheCaFileFromSslCertFile)
{
    hosts.addHost("alpha", {{"records", numberedRecords(1)}});
    start();
    // The variable is set before the locator is built and unset right after, so passing
    // ConnectServer shows the CA path is read when the locator is constructed, not when it
    // connects.
    qputenv("SSL_CERT_FILE", hosts.caFile().toLocal8Bit());
    WsmanLocator locator;
    qunsetenv("SSL_CERT_FILE");
    QString error;
    EXPECT_TRUE(locator.ConnectServer(hosts.address("alpha"), QStringLiteral("root\\cimv2"), {}, &error))
        << error.toStdString();
}

TEST_F(WsmanClientTest, AlternateCredentials)
{
    // This host accepts only this user and password, so a logon must be sent for any request to
    // succeed.
    hosts.addHost("alpha", {{"records", numberedRecords(3)}, {"user", "CORP\\auditor"}, {"password", "s3cr:et"}});
    start();
    QString error;
    auto services = connect("alpha", WmiCredentials{"CORP\\auditor", "s3cr:et"}, &error);
    ASSERT_TRUE(services) << error.toStdString();
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set) << error.toStdString();
    EXPECT_EQ(codes(*set).size(), 3);
    // Each recorded Enumerate carries the user name the logon was made with.
    for (const auto& request : requestsOf(hosts, "alpha", "Enumerate"))
        EXPECT_EQ(request.toObject().value("user").toString(), u"CORP\\auditor");

    // A wrong password already fails at ConnectServer, so connecting itself sends an authenticated
    // request.
    EXPECT_FALSE(connect("alpha", WmiCredentials{"CORP\\auditor", "wrong"}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Access is denied"))) << error.toStdString();
    // Without them only a Kerberos ticket would log on, and there is none here.
    EXPECT_FALSE(connect("alpha", {}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Access is denied"))) << error.toStdString();
}

// Without alternate credentials only a Kerberos ticket logs on; without one
// libcurl's Negotiate sends nothing, and the text says that no logon was there.
TEST_F(WsmanClientTest, WithoutCredentialsOrATicketNoLogonIsSent)
{
    // Any existing value is saved and the cache is pointed at a missing file, so no Kerberos
    // ticket can be found whatever the machine holds.
    const QByteArray earlier = qgetenv("KRB5CCNAME");
    const bool had = qEnvironmentVariableIsSet("KRB5CCNAME");
    qputenv("KRB5CCNAME", "FILE:/nonexistent/corvatrix-test-ccache");
    // "negotiate" offers only Negotiate with NTLM, while "basic" uses the simulator's default
    // scheme, which the expected text names as Basic.
    hosts.addHost("negotiate", {{"auth", "ntlm"}, {"user", "CORP\\auditor"}, {"password", "s3cr:et"}});
    hosts.addHost("basic", {{"user", "CORP\\auditor"}, {"password", "s3cr:et"}});
    start();
    const QString noLogon = QStringLiteral("Access is denied: no logon was available for the host (HTTP 401): Use "
                                           "Alternate Credentials is not ticked, and ");
    const std::pair<const char*, QString> cases[] = {
        {"negotiate",
         noLogon + QStringLiteral("there is no Kerberos ticket to log on with. Tick Use Alternate Credentials in "
                                  "the Settings, or get a ticket (kinit; list the host by its DNS name).")},
        {"basic",
         noLogon + QStringLiteral("the host offers no Kerberos logon (it offers: Basic). Tick Use Alternate "
                                  "Credentials in the Settings.")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(connect(QString::fromLatin1(name), {}, &error));
        EXPECT_EQ(error, text);
        // Each request the host refused is logged as "Unauthorized", and a null "sent" field means
        // the request carried no logon at all.
        const QJsonArray refused = requestsOf(hosts, QString::fromLatin1(name), QStringLiteral("Unauthorized"));
        ASSERT_FALSE(refused.isEmpty());
        for (const auto& request : refused)
            EXPECT_TRUE(request.toObject().value("sent").isNull()) << "a logon went out";
    }
    // The variable is restored to its earlier value, or removed when it had none.
    if (had)
        qputenv("KRB5CCNAME", earlier);
    else
        qunsetenv("KRB5CCNAME");
}

TEST_F(WsmanClientTest, AlternateCredentialsWithNtlmInsideNegotiate)
{
    // WinRM's default: Negotiate only, no Basic.
    hosts.addHost("alpha", {{"records", numberedRecords(12)}, {"pageSize", 3}, {"auth", "ntlm"},
                            {"user", "CORP\\auditor"}, {"password", "s3cr:et"}});
    start();
    QString error;
    // The user name differs in case from the host's account and still logs on. Every Pull records
    // the name exactly as the client sent it.
    auto services = connect("alpha", WmiCredentials{"corp\\Auditor", "s3cr:et"}, &error);
    ASSERT_TRUE(services) << error.toStdString();
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set) << error.toStdString();
    bool ok = false;
    EXPECT_EQ(codes(*set, &ok).size(), 12);
    EXPECT_TRUE(ok) << set->errorString().toStdString();
    // 12 records with pages of 3: 1 in the Enumerate answer, then Pulls of 3, 3, 3 and 2, which
    // makes 4.
    EXPECT_EQ(requestsOf(hosts, "alpha", "Pull").size(), 4);
    for (const auto& request : requestsOf(hosts, "alpha", "Pull"))
        EXPECT_EQ(request.toObject().value("user").toString(), u"corp\\Auditor");

    // An abandoned page closes the connection; the next request logs on again.
    auto abandoned = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(abandoned);
    int seen = 0;
    // The visitor returns false on the fifth object, leaving the enumeration unfinished, so the
    // client must release it.
    abandoned->forEach([&](const WmiObject&) { return ++seen < 5; });
    auto again = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(codes(*again, &ok).size(), 12);
    // Only the abandoned enumeration was released. The two that were read to the end closed on the
    // host.
    EXPECT_EQ(hosts.state("alpha").value("released").toInt(), 1);

    EXPECT_FALSE(connect("alpha", WmiCredentials{"CORP\\auditor", "wrong"}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Access is denied"))) << error.toStdString();
    // The right password under another domain is still refused.
    EXPECT_FALSE(connect("alpha", WmiCredentials{"OTHER\\auditor", "s3cr:et"}, &error));
}

TEST_F(WsmanClientTest, BasicOnlyWhenTheNtlmLogonCannotComplete)
{
    // The hosts answer the NTLM negotiate message with a 401 that carries no
    // challenge ("none") or one that is not an NTLM challenge ("invalid").
    auto host = [](const char* auth, const char* challenge) {
        return QJsonObject{{"records", numberedRecords(7)}, {"pageSize", 3}, {"auth", auth},
                           {"ntlmChallenge", challenge}, {"user", "CORP\\auditor"}, {"password", "s3cr:et"}};
    };
    hosts.addHost("noChallenge", host("negotiate+basic", "none"));
    hosts.addHost("badChallenge", host("negotiate+basic", "invalid"));
    hosts.addHost("both", host("negotiate+basic", ""));
    hosts.addHost("ntlmNoChallenge", host("ntlm", "none"));
    hosts.addHost("ntlmBadChallenge", host("ntlm", "invalid"));
    start();

    const QString refused = QStringLiteral("Access is denied: the host refused the user name or password (HTTP 401)");
    struct Case {
        const char* host;
        const char* password;
        QString error;     // empty: connects
        const char* logon; // the scheme every later request is taken with
    };
    // When the NTLM challenge is missing or cannot be read, a host that also offers Basic is
    // logged on to with Basic. "both" completes NTLM normally. Wrong passwords give the same
    // refusal on every host. Hosts without Basic fail with a text that names the reason NTLM
    // stopped.
    const Case cases[] = {
        {"noChallenge", "s3cr:et", {}, "Basic"},
        {"badChallenge", "s3cr:et", {}, "Basic"},
        {"both", "s3cr:et", {}, "NTLM"},
        {"noChallenge", "wrong", refused, nullptr},
        {"badChallenge", "wrong", refused, nullptr},
        {"both", "wrong", refused, nullptr},
        {"ntlmNoChallenge", "s3cr:et",
         QStringLiteral("Access is denied: the host did not complete the NTLM logon (it sent no NTLM "
                        "challenge) and offers no Basic logon (HTTP 401)"),
         nullptr},
        {"ntlmBadChallenge", "s3cr:et",
         QStringLiteral("Access is denied: the host did not complete the NTLM logon (its NTLM challenge "
                        "cannot be read) and offers no Basic logon (HTTP 401)"),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " with " + c.password);
        QString error;
        auto services = connect(c.host, WmiCredentials{"CORP\\auditor", c.password}, &error);
        // The error text is compared before the ASSERT, so a mismatch prints both texts even when
        // the connection result is also wrong.
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(bool(services), c.error.isEmpty());
        if (!services)
            continue;
        auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
        ASSERT_TRUE(set) << error.toStdString();
        bool ok = false;
        EXPECT_EQ(codes(*set, &ok).size(), 7);
        EXPECT_TRUE(ok) << set->errorString().toStdString();
        const QJsonArray pulls = requestsOf(hosts, c.host, "Pull");
        EXPECT_EQ(pulls.size(), 2);
        // The scheme the logon settled on at connect time is kept for every later request, Pulls
        // included.
        for (const auto& request : pulls)
            EXPECT_EQ(request.toObject().value("logon").toString(), QLatin1StringView(c.logon));
    }
}

TEST_F(WsmanClientTest, RefusedConnectionsAndBadHostTexts)
{
    // "down" refuses connections, while "mute" accepts them and closes without answering. Each
    // failure must produce its own text.
    hosts.addHost("down", {{"refuse", true}});
    hosts.addHost("mute", {{"noAnswer", true}});
    start();
    QString error;
    EXPECT_FALSE(connect("down", {}, &error));
    EXPECT_EQ(error, QStringLiteral("Nothing answers on the HTTPS port 5986 of %1: WinRM's HTTPS listener must be "
                                    "set up there and the port open in its firewall (README: Preparing real "
                                    "Windows hosts).")
                         .arg(hosts.address("down")));
    EXPECT_FALSE(connect("mute", {}, &error));
    EXPECT_EQ(error, "The host closed the connection without answering");

    WsmanLocator locator(options);
    // An empty name, a space, user info, a path, a port followed by a path, and a query are each
    // refused with a non-empty error.
    for (const char* host : {"", "a b", "user@host", "host/path", "host:80/x", "host?x"}) {
        EXPECT_FALSE(locator.ConnectServer(QString::fromLatin1(host), QStringLiteral("root\\cimv2"), {}, &error))
            << host;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(WsmanClientTest, FaultsAndBrokenAnswersBecomeFailures)
{
    hosts.addHost("alpha", {{"records", numberedRecords(40)}, {"pageSize", 5}});
    start();
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;

    // hosts.set changes the behaviour of a host that is already running. ExecQuery fails here, and
    // its error carries both the fault's text and its detail.
    ASSERT_TRUE(hosts.set("alpha", {{"enumerateFault", "CannotProcessFilter"}}));
    EXPECT_FALSE(services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("The data source could not process the filter")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("The specified class does not exist in the given namespace.")));

    // The Enumerate fault is cleared, and the second Pull now answers with a fault.
    ASSERT_TRUE(hosts.set("alpha", {{"enumerateFault", ""}, {"pullFaultAt", 2}}));
    auto faulted = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(faulted);
    bool ok = true;
    // With pages of 5, the Enumerate answer gives 1 and the first Pull gives 5, so 6 codes arrive
    // before the faulted Pull.
    EXPECT_EQ(codes(*faulted, &ok).size(), 6);  // the first page and one Pull
    EXPECT_FALSE(ok);
    EXPECT_TRUE(faulted->errorString().contains(QStringLiteral("maximum number of concurrent operations")))
        << faulted->errorString().toStdString();

    // The Pull fault is turned off and an answer is cut short instead, so fewer than all 40
    // records arrive.
    ASSERT_TRUE(hosts.set("alpha", {{"pullFaultAt", 0}, {"dropAt", 3}}));
    auto dropped = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(dropped);
    EXPECT_LT(codes(*dropped, &ok).size(), 40);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dropped->errorString(),
              "The host cut its answer short: the connection closed before all of it had arrived");
    // The failure stays: a second enumeration does not pretend to be whole.
    EXPECT_FALSE(dropped->forEach([](const WmiObject&) { return true; }));
}

TEST_F(WsmanClientTest, AbandonedEnumerationsAreReleased)
{
    hosts.addHost("alpha", {{"records", numberedRecords(30)}, {"pageSize", 5}});
    start();
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set);
    int seen = 0;
    // A visitor that stops the read is not a failure, so forEach still returns true. The 8th
    // object lies in the second Pull (1, then 5, then 5).
    EXPECT_TRUE(set->forEach([&](const WmiObject&) { return ++seen < 8; }));
    EXPECT_EQ(seen, 8);
    const QJsonObject state = hosts.state("alpha");
    // Stopping early sends one Release, and the host then holds no open enumeration.
    EXPECT_EQ(state.value("released").toInt(), 1);
    EXPECT_EQ(state.value("openEnumerations").toInt(), 0);

    // Leaving a result unread releases it too.
    auto unread = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(unread);
    // Destroying a set that was never read also sends a Release. The host's count of releases
    // rises to 2.
    unread.reset();
    EXPECT_EQ(hosts.state("alpha").value("released").toInt(), 2);
    EXPECT_EQ(hosts.state("alpha").value("openEnumerations").toInt(), 0);
}

TEST_F(WsmanClientTest, AnEnumerationLeftEarlyIsReleasedWithTheLastContextHandedOut)
{
    // 12 records: the Enumerate answer holds 1, Pulls 5, 5 and the last 1.
    const QJsonObject pages{{"records", numberedRecords(12)}, {"pageSize", 5}};
    struct Case {
        const char* name;
        QJsonObject behaviour;
        int stopAt;  // the visitor stops at this item; 0: it reads on
    };
    // With 1 record in the Enumerate answer and 5 per Pull, item 1 is in the Enumerate answer,
    // item 8 in the second Pull and item 12 alone in the third. A stopAt of 0 never matches, so
    // the last two cases read on until the host breaks the transfer.
    const Case cases[] = {
        {"stop in the first answer", {}, 1},
        {"stop in a Pull answer", {}, 8},
        {"stop in the last answer, which carries no context", {}, 12},
        {"a Pull answer cut off after its context", {{"dropAt", 2}}, 0},
        {"a Pull answered with a fault", {{"pullFaultAt", 2}}, 0},
    };
    // Each case gets its own host, named by the case text. The shared pages come first and the
    // case's own keys are added over them.
    for (const Case& c : cases) {
        QJsonObject behaviour = pages;
        for (auto it = c.behaviour.begin(); it != c.behaviour.end(); ++it)
            behaviour.insert(it.key(), it.value());
        hosts.addHost(QString::fromLatin1(c.name), behaviour);
    }
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto services = connect(c.name);
        ASSERT_TRUE(services);
        QString error;
        auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
        ASSERT_TRUE(set) << error.toStdString();
        int seen = 0;
        set->forEach([&](const WmiObject&) { return ++seen != c.stopAt; });
        const QJsonObject state = hosts.state(c.name);
        const QJsonArray releases = state.value("releases").toArray();
        // Exactly one Release is sent, and "latest" shows it used the newest enumeration context
        // the host had handed out, even when the last answer carried none. On failure the context
        // that was used is printed.
        ASSERT_EQ(releases.size(), 1);
        EXPECT_TRUE(releases.first().toObject().value("latest").toBool())
            << releases.first().toObject().value("context").toString().toStdString();
        EXPECT_EQ(state.value("openEnumerations").toInt(), 0);
    }
}

TEST_F(WsmanClientTest, APullThatTimedOutIsAskedAgain)
{
    // The host answers the first two Pulls with a timeout. The client asks again, so all 12
    // records still arrive and the read counts as whole.
    hosts.addHost("alpha", {{"records", numberedRecords(12)}, {"pageSize", 5}, {"timedOutPulls", 2}});
    start();
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set);
    bool ok = false;
    EXPECT_EQ(codes(*set, &ok).size(), 12);
    EXPECT_TRUE(ok) << set->errorString().toStdString();
}

TEST_F(WsmanClientTest, AHeldPullIsAnsweredOnceReleasedAndTheHostTakesCommandsMeanwhile)
{
    // With holdPulls the host leaves each Pull unanswered until told otherwise, so the read must
    // run on its own thread.
    hosts.addHost("alpha", {{"records", numberedRecords(12)}, {"pageSize", 5}, {"holdPulls", true}});
    start();
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set) << error.toStdString();
    bool ok = false;
    QList<int> read;
    // The lambda writes read and ok, and they are checked only after join().
    std::thread reader([&] { read = codes(*set, &ok); });
    const bool held = waitForHeldPulls(hosts, "alpha", 1);
    // The host takes this command while a Pull is held. The held Pull is then answered with pages
    // of 11, so 1 + 11 covers all 12 records with that single Pull.
    const bool changed = hosts.set("alpha", {{"pageSize", 11}});
    const bool released = hosts.set("alpha", {{"holdPulls", false}});
    // The thread is joined before any result is checked, so it never outlives the values it
    // writes.
    reader.join();
    EXPECT_TRUE(held);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(ok) << set->errorString().toStdString();
    EXPECT_EQ(read.size(), 12);
    EXPECT_EQ(requestsOf(hosts, "alpha", "Pull").size(), 1);  // the held one got the new page size
    EXPECT_EQ(hosts.state("alpha").value("heldPulls").toInt(), 0);
}

TEST_F(WsmanClientTest, AStopRequestEndsATransferUnderWay)
{
    hosts.addHost("alpha", {{"records", numberedRecords(12)}, {"pageSize", 5}, {"holdPulls", true}});
    start();
    // The flag is declared before services and set, so it outlives both. The locator is given its
    // address through options before connect().
    std::atomic<bool> stop = false;
    options.stop = &stop;
    auto services = connect("alpha");
    ASSERT_TRUE(services);
    QString error;
    auto set = services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error);
    ASSERT_TRUE(set) << error.toStdString();
    bool ok = true;
    // forEach blocks on the held Pull until the flag ends it, so it runs on a reader thread.
    std::thread reader([&] { ok = set->forEach([](const WmiObject&) { return true; }); });
    const bool held = waitForHeldPulls(hosts, "alpha", 1);
    // Set only once a Pull is held, so the stop has to end a transfer that is under way.
    stop = true;
    reader.join();
    ASSERT_TRUE(held);
    EXPECT_FALSE(ok);
    const QString stopped = QStringLiteral("Stopped: Corvatrix is closing");
    EXPECT_EQ(set->errorString(), stopped);
    // The connection was closed under the held Pull, and nothing is released.
    EXPECT_TRUE(waitForHeldPulls(hosts, "alpha", 0));
    EXPECT_TRUE(requestsOf(hosts, "alpha", "Release").isEmpty());

    // Once set, nothing new is sent.
    const int requests = hosts.state("alpha").value("requests").toArray().size();
    EXPECT_FALSE(services->ExecQuery(QStringLiteral("SELECT * FROM Win32_NTLogEvent"), {}, &error));
    EXPECT_EQ(error, stopped);
    EXPECT_FALSE(connect("alpha", {}, &error));
    EXPECT_EQ(error, stopped);
    // Destroying the stopped set sends no Release either, so the request count stays unchanged.
    set.reset();
    EXPECT_EQ(hosts.state("alpha").value("requests").toArray().size(), requests);
}

}  // namespace
}  // namespace corvatrix
