#include "update_check.h"

#include "http_get.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

using corvatrix::CheckForNewVersion;
using corvatrix::CurlHttpGet;
using corvatrix::UpdateCheck;
using corvatrix::updateCheckMessage;
using corvatrix::VersionToNumber;
using Outcome = corvatrix::UpdateCheck::Outcome;

namespace {

bool portAnswers(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A loopback port that refuses connections: bound, so nobody else takes it, but not listening.
class ClosedPort {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    // Without listen(), every connect to it is refused, and while the object lives no other socket
    // can take the port.
    ClosedPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closing the socket frees the port, so the object must outlive the request that is meant to
    // be refused.
    ~ClosedPort() { ::close(fd_); }
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// A python3 web server on a port the kernel picks; it prints "Serving HTTP on <host> port <n>"
// once its socket listens. Besides the files of its folder it answers
// /redirect/<percent-encoded address>/<rest> with a 302 to <address>/<rest>
// ("here" as the address: to /<rest> on itself).
class LoopbackHttpServer {
public:
    // With only the folder as argument, len(sys.argv) is 2 in the script, so it serves plain HTTP.
    bool startPlain(const QString& folder) { return start({folder}); }

    // tls_ is set before starting so base() yields https. The three arguments make len(sys.argv)
    // equal 4, so the script wraps its socket in TLS.
    bool startTls(const QString& folder, const QString& certFile, const QString& keyFile)
    {
        tls_ = true;
        return start({folder, certFile, keyFile});
    }

    // The base address that redirects every request to `target`'s same path.
    QString redirectingTo(const QString& target) const
    {
        return base() + QStringLiteral("/redirect/") + QString::fromLatin1(QUrl::toPercentEncoding(target));
    }

    // Kills a running server and waits up to 10000 ms, so the process does not outlive the object.
    ~LoopbackHttpServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
    }

private:
    // Starts python3 -u -c with the script plus the given arguments, then reads stdout until the
    // banner shows up. It gives up after 10000 ms if the process does not start, after 15000 ms
    // without a banner, or at once when the process ends. Binding port 0 and printing
    // server_address[1] is how the picked port becomes known; -u and flush=True keep the banner
    // from sitting in a buffer.
    bool start(const QStringList& arguments)
    {
        static const char* script = R"(
import functools, http.server, ssl, sys, urllib.parse
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if not self.path.startswith("/redirect/"):
            return super().do_GET()
        target, _, rest = self.path[len("/redirect/"):].partition("/")
        target = urllib.parse.unquote(target)
        self.send_response(302)
        self.send_header("Location", ("" if target == "here" else target) + "/" + rest)
        self.send_header("Content-Length", "0")
        self.end_headers()
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
server.serve_forever()
)";
        process_.start(QStringLiteral("python3"), QStringList{QStringLiteral("-u"), QStringLiteral("-c"),
                                                              QString::fromLatin1(script)} + arguments);
        if (!process_.waitForStarted(10000))
            return false;
        static const QRegularExpression banner(QStringLiteral("Serving HTTP on \\S+ port (\\d+)"));
        // Output is collected across reads because the banner may arrive in pieces.
        QByteArray out;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            out += process_.readAllStandardOutput();
            const auto match = banner.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                port_ = match.captured(1).toUShort();
                // The banner is printed before serve_forever, so this connect confirms that the
                // announced port takes connections.
                return portAnswers(port_);
            }
            // Checked after a miss, so a script that crashed ends the wait at once rather than at
            // the deadline.
            if (process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(int(deadline.remainingTime()));
        }
        return false;
    }

    QProcess process_;
    quint16 port_ = 0;
    bool tls_ = false;
};

// True only when openssl ends within 30000 ms, normally and with exit code 0. The working
// directory is the folder, so the relative file names in the arguments are created there.
bool runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A throw-away CA (ca.pem) and a server certificate for 127.0.0.1 (server.pem, server.key).
bool makeTestPki(const QString& folder)
{
    QFile ext(folder + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // Splitting on single spaces means no argument may contain a space, and none of the lines
    // below has one.
    const auto args = [](const char* line) { return QString::fromLatin1(line).split(u' '); };
    // Three steps in order: a self-signed CA, then the server key and signing request, then the CA
    // signing that request with ext.cnf. The && chain stops at the first step that fails.
    return runOpenssl(folder, args("req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=Test-CA "
                                   "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"))
        && runOpenssl(folder, args("req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=localhost"))
        && runOpenssl(folder, args("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                                   "-out server.pem -days 2 -extfile ext.cnf"));
}

class UpdateCheckServerTest : public ::testing::Test {
protected:
    // One web server for the suite; each test fails, rather than runs
    // against nothing, when it did not come up.
    static void SetUpTestSuite()
    {
        // server_ is set only when the folder, its downloads subfolder and the server all came up.
        // Otherwise it stays null and SetUp fails every test.
        folder_ = std::make_unique<QTemporaryDir>();
        auto server = std::make_unique<LoopbackHttpServer>();
        if (folder_->isValid() && QDir(folder_->path()).mkpath(QStringLiteral("downloads")) &&
            server->startPlain(folder_->path()))
            server_ = std::move(server);
    }
    static void TearDownTestSuite()
    {
        // The server is reset before the folder, so its process is killed before the folder it
        // serves is removed.
        server_.reset();
        folder_.reset();
    }

    void SetUp() override { ASSERT_TRUE(server_) << "python3's http.server did not come up on 127.0.0.1"; }

    // Truncate matters: without it, a shorter case would keep the tail of the one before. ASSERT
    // here returns only from this helper, not from the test.
    static void serveUpdateFile(const QByteArray& content)
    {
        QFile file(folder_->filePath(QStringLiteral("downloads/zovupdate.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // A new CurlHttpGet for each call, so no state carries over from one check to the next.
    static UpdateCheck check(const QString& base, const QString& running)
    {
        CurlHttpGet http(10);
        return CheckForNewVersion(http, base, running);
    }

    static inline std::unique_ptr<QTemporaryDir> folder_;
    static inline std::unique_ptr<LoopbackHttpServer> server_;
};

// Each part is weighted by a power of 1000: for example, 1.10.2 gives 1*1000000 + 10*1000 + 2 =
// 1010002.
TEST(VersionToNumberTest, PadsEachOfTheFirstThreePartsToThreeDigits)
{
    const struct {
        const char* version;
        double number;
    } cases[] = {
        {"1.3.0", 1003000},
        {"1.10.2", 1010002},
        {"1.9.5", 1009005},
        {"1.10.0", 1010000},
        {"999.999.999", 999999999},
        {"1.3.0.7", 1003000},   // parts after the third are ignored
        {"1.3.0.x", 1003000},
        {"1.3", 1003000},       // a missing part counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(c.version)), c.number) << c.version;
    // Parts compare as numbers, not as text.
    EXPECT_GT(VersionToNumber(QStringLiteral("1.10.0")), VersionToNumber(QStringLiteral("1.9.5")));
}

// latestVersion holds the trimmed text even for NotNewer and Malformed. The cases show that an
// empty file and "2" count as NotNewer, not Malformed, and that "two lines" keeps its inner
// newline.
TEST_F(UpdateCheckServerTest, JudgesTheFetchedText)
{
    const struct {
        const char* name;
        QByteArray file;
        const char* running;
        Outcome outcome;
        const char* latest;
    } cases[] = {
        {"equal", "1.3.0", "1.3.0", Outcome::NotNewer, "1.3.0"},
        {"older", "1.2.9", "1.3.0", Outcome::NotNewer, "1.2.9"},
        {"newer revision", "1.3.1", "1.3.0", Outcome::Newer, "1.3.1"},
        {"numeric parts", "1.10.0", "1.9.5", Outcome::Newer, "1.10.0"},
        {"line end trimmed", "1.3.1\r\n", "1.3.0", Outcome::Newer, "1.3.1"},
        {"BOM and blanks", "\xEF\xBB\xBF 1.4.0 \n", "1.3.0", Outcome::Newer, "1.4.0"},
        {"empty file", "", "1.3.0", Outcome::NotNewer, ""},
        {"no dot", "2", "1.3.0", Outcome::NotNewer, "2"},
        {"letter", "1.x.3", "1.3.0", Outcome::Malformed, "1.x.3"},
        {"two parts", "1.3", "1.3.0", Outcome::Malformed, "1.3"},
        {"four digits", "1.3.1234", "1.3.0", Outcome::Malformed, "1.3.1234"},
        {"four parts", "9.3.1.0", "1.3.0", Outcome::Malformed, "9.3.1.0"},
        {"two lines", "1.3.1\n1.3.2", "1.3.0", Outcome::Malformed, "1.3.1\n1.3.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveUpdateFile(c.file);
        const UpdateCheck result = check(server_->base(), QString::fromLatin1(c.running));
        EXPECT_EQ(result.outcome, c.outcome) << result.error.toStdString();
        EXPECT_EQ(result.latestVersion, QString::fromUtf8(c.latest));
        EXPECT_EQ(result.runningVersion, QString::fromLatin1(c.running));
    }
}

TEST_F(UpdateCheckServerTest, MessagesOfTheOutcomes)
{
    serveUpdateFile("1.3.1\n");
    // A base with a trailing slash still reaches the same file.
    EXPECT_EQ(updateCheckMessage(check(server_->base() + u'/', QStringLiteral("1.3.0"))),
              QStringLiteral("Update Available!\n"
                             "You are using version 1.3.0, Update Version is 1.3.1\n"
                             "Please Visit Quarnvel for Downloading Update"));

    serveUpdateFile("1.3.0");
    EXPECT_EQ(updateCheckMessage(check(server_->base(), QStringLiteral("1.3.0"))),
              QStringLiteral("No updates available."));

    serveUpdateFile("1.x.3");
    EXPECT_EQ(updateCheckMessage(check(server_->base(), QStringLiteral("1.3.0"))),
              QStringLiteral("Could not check for updates: the update information \"1.x.3\" is not a version number."));

    // An error page must not flood the message box.
    serveUpdateFile("<html><body>" + QByteArray(2000, 'x') + ".</body></html>\n<p>more</p>");
    const QString malformed = updateCheckMessage(check(server_->base(), QStringLiteral("1.3.0")));
    EXPECT_LT(malformed.size(), 150) << malformed.toStdString();
    EXPECT_FALSE(malformed.contains(u'\n'));

    // No such folder exists on the server, so it answers 404.
    EXPECT_EQ(updateCheckMessage(check(server_->base() + QStringLiteral("/nothing-here"), QStringLiteral("1.3.0"))),
              QStringLiteral("Could not check for updates: HTTP status 404"));
}

TEST_F(UpdateCheckServerTest, FetchFailuresAreReported)
{
    // The refused connect comes from this live, non-listening port, not from a port that something
    // else might take.
    ClosedPort closed;
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());

    // Far beyond any version file: refused rather than read into memory.
    serveUpdateFile(QByteArray(200 * 1024, '1') + ".0.0");
    const UpdateCheck tooLarge = check(server_->base(), QStringLiteral("1.3.0"));

    const UpdateCheck missing = check(server_->base() + QStringLiteral("/nothing-here"), QStringLiteral("1.3.0"));
    const UpdateCheck refused = check(closedBase, QStringLiteral("1.3.0"));

    // Properties shared by the three failures: an error text and no latest version.
    for (const UpdateCheck* result : {&tooLarge, &missing, &refused}) {
        EXPECT_EQ(result->outcome, Outcome::FetchFailed);
        EXPECT_FALSE(result->error.isEmpty());
        EXPECT_TRUE(result->latestVersion.isEmpty());
    }
    EXPECT_EQ(missing.error, QStringLiteral("HTTP status 404"));
    EXPECT_TRUE(refused.error.contains(QStringLiteral("connect"), Qt::CaseInsensitive)) << refused.error.toStdString();
    EXPECT_TRUE(tooLarge.error.contains(QStringLiteral("KiB"))) << tooLarge.error.toStdString();
}

// Certificates are always checked: a server signed by an unknown CA is refused,
// and the CA named by SSL_CERT_FILE is trusted in addition to the system store.
TEST(UpdateCheckTlsTest, TrustsTheCaNamedBySslCertFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(makeTestPki(folder.path())) << "openssl failed";
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("www/downloads")));
    QFile update(folder.filePath(QStringLiteral("www/downloads/zovupdate.txt")));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write("1.4.0");
    update.close();

    LoopbackHttpServer server;
    ASSERT_TRUE(server.startTls(folder.filePath(QStringLiteral("www")), folder.filePath(QStringLiteral("server.pem")),
                                folder.filePath(QStringLiteral("server.key"))));

    // The variable is saved and put back before the expectations, so a failing expectation still
    // leaves it as it was for the tests that follow.
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    const bool wasSet = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    // Unset first, so the test CA is not trusted and the first fetch has to fail on the
    // certificate.
    qunsetenv("SSL_CERT_FILE");
    // One object makes both fetches, so the change in result follows from the change of
    // SSL_CERT_FILE between them.
    CurlHttpGet http(10);
    const UpdateCheck untrusted = CheckForNewVersion(http, server.base(), QStringLiteral("1.3.0"));
    qputenv("SSL_CERT_FILE", folder.filePath(QStringLiteral("ca.pem")).toLocal8Bit());
    const UpdateCheck trusted = CheckForNewVersion(http, server.base(), QStringLiteral("1.3.0"));
    if (wasSet)
        qputenv("SSL_CERT_FILE", saved);
    else
        qunsetenv("SSL_CERT_FILE");

    EXPECT_EQ(untrusted.outcome, Outcome::FetchFailed);
    EXPECT_TRUE(untrusted.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << untrusted.error.toStdString();
    EXPECT_EQ(trusted.outcome, Outcome::Newer) << trusted.error.toStdString();
    EXPECT_EQ(trusted.latestVersion, QStringLiteral("1.4.0"));
}

// The update file is trusted only if every hop brought it over TLS: a redirect
// from https to plain http is refused, whatever the plain server would answer.
TEST(UpdateCheckRedirectTest, FollowsUpToThreeRedirectsButNeverFromHttpsToHttp)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(makeTestPki(folder.path())) << "openssl failed";
    // Which version comes back tells which server answered.
    for (const auto& [name, version] : {std::pair{"tls", "1.4.0"}, std::pair{"plain", "9.9.9"}}) {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QLatin1String(name) + QStringLiteral("/downloads")));
        QFile update(folder.filePath(QLatin1String(name) + QStringLiteral("/downloads/zovupdate.txt")));
        ASSERT_TRUE(update.open(QIODevice::WriteOnly));
        update.write(version);
    }
    LoopbackHttpServer tls;
    LoopbackHttpServer plain;
    ASSERT_TRUE(tls.startTls(folder.filePath(QStringLiteral("tls")), folder.filePath(QStringLiteral("server.pem")),
                             folder.filePath(QStringLiteral("server.key"))));
    ASSERT_TRUE(plain.startPlain(folder.filePath(QStringLiteral("plain"))));

    const QString https = tls.base();
    const QString http = plain.base();
    const struct {
        const char* name;
        QString base;
        Outcome outcome;
        const char* latest;
        const char* error;  // part of the reason of a failure
    } cases[] = {
        {"https to https", tls.redirectingTo(https), Outcome::Newer, "1.4.0", ""},
        {"relative, on https", tls.redirectingTo(QStringLiteral("here")), Outcome::Newer, "1.4.0", ""},
        {"http to https", plain.redirectingTo(https), Outcome::Newer, "1.4.0", ""},
        {"three redirects", plain.redirectingTo(plain.redirectingTo(plain.redirectingTo(http))), Outcome::Newer,
         "9.9.9", ""},
        {"https to http", tls.redirectingTo(http), Outcome::FetchFailed, "", "from https to plain http"},
        {"https to https to http", tls.redirectingTo(tls.redirectingTo(http)), Outcome::FetchFailed, "",
         "from https to plain http"},
        {"http to https to http", plain.redirectingTo(tls.redirectingTo(http)), Outcome::FetchFailed, "",
         "from https to plain http"},
        {"four redirects", plain.redirectingTo(plain.redirectingTo(plain.redirectingTo(plain.redirectingTo(http)))),
         Outcome::FetchFailed, "", "redirects"},
    };

    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    const bool wasSet = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    // The test CA is trusted for all cases, so any failure comes from a downgrade to plain http or
    // from the hop count, not from the certificate.
    qputenv("SSL_CERT_FILE", folder.filePath(QStringLiteral("ca.pem")).toLocal8Bit());
    CurlHttpGet get(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateCheck result = CheckForNewVersion(get, c.base, QStringLiteral("1.3.0"));
        EXPECT_EQ(result.outcome, c.outcome) << result.error.toStdString();
        EXPECT_EQ(result.latestVersion, QLatin1String(c.latest));
        // For the successful cases error is "", and every string contains "", so only failures
        // check their reason text.
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
    }
    if (wasSet)
        qputenv("SSL_CERT_FILE", saved);
    else
        qunsetenv("SSL_CERT_FILE");
}

}  // namespace
