/*
 * Runs SmtpMailSender against a local test SmtpServer. The cases cover delivery with and without
 * STARTTLS and logon, refusals and their reasons, unreachable or malformed server addresses, the
 * order of the status texts and the default port 25. Each case starts its own server, builds a
 * message with messageTo, may attach a file written into the fixture's temporary directory and
 * sends it through sendMail. sendMail sets SSL_CERT_FILE for the sender and collects the status
 * texts. Afterwards the server reports what arrived, every logon attempt and whether TLS was in
 * force, so each test checks both the sender's outcome and the server's side.
 */
#include "smtp_mail.h"
#include "smtp_server.h"
#include "support/machine_needs.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "qt_printers.h"

namespace corvatrix {
namespace {

using test::SmtpServer;

const QString kSender = QStringLiteral("audit@corvatrix.test");
const QString kRecipient = QStringLiteral("admin@example.test");
const QString kUser = QStringLiteral("mailer");
// Several tests search the reasons and status texts for this password to prove it never shows
// there.
const QString kPassword = QStringLiteral("Pa55-w0rd!");

// SSL_CERT_FILE as the sender reads it when it is made; empty: not set.
class ScopedCaFile {
public:
    // Saves whether the variable was set, and its value, before changing it, so the destructor can
    // put back exactly that state.
    explicit ScopedCaFile(const QString& file)
        : had_(qEnvironmentVariableIsSet("SSL_CERT_FILE")), old_(qgetenv("SSL_CERT_FILE"))
    {
        // An empty file name unsets the variable, which leaves the sender no extra CA and makes
        // the server's certificate untrusted.
        if (file.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", file.toLocal8Bit());
    }
    // Restores the saved value, or unsets the variable if it was absent, so one case's CA never
    // reaches the next case.
    ~ScopedCaFile()
    {
        if (had_)
            qputenv("SSL_CERT_FILE", old_);
        else
            qunsetenv("SSL_CERT_FILE");
    }

private:
    // Tells an unset variable apart from one set to an empty value, which old_ alone cannot.
    bool had_;
    QByteArray old_;
};

// The sender's outcome plus every status text, in the order the callback received them.
struct Sent {
    MailOutcome outcome;
    QStringList statuses;
};

Sent sendMail(const MailMessage& message, const QString& caFile)
{
    // Declared before sender, so the variable is already set when the sender is made and is
    // restored only after the sender is destroyed.
    ScopedCaFile ca(caFile);
    SmtpMailSender sender;
    Sent sent;
    // Each status callback must run on the thread that called send; the check inside the callback
    // compares against this id.
    const auto caller = std::this_thread::get_id();
    sent.outcome = sender.send(message, [&](const QString& text) {
        EXPECT_EQ(std::this_thread::get_id(), caller) << "status off the calling thread: " << text.toStdString();
        sent.statuses << text;
    });
    return sent;
}

MailMessage messageTo(const QString& server)
{
    MailMessage message;
    message.server = server;
    message.sender = kSender;
    message.recipient = kRecipient;
    message.subject = QStringLiteral("Corvatrix day log");
    message.body = QStringLiteral("Audit of 3 hosts\r\nalpha: 2 errors\r\n");
    return message;
}

// Every byte value, line ends of each kind and SMTP's end of data.
QByteArray binaryContent()
{
    QByteArray data;
    for (int round = 0; round < 2; ++round) {
        for (int byte = 0; byte < 256; ++byte)
            data.append(char(byte));
    }
    return data + "\r\n.\r\nlast\nline\r";
}

class SmtpMailTest : public ::testing::Test {
protected:
    // A failed open is recorded as a failed expectation, but the path is still returned; QFile
    // closes and flushes the file when it leaves scope.
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // ASSERT_TRUE only returns from this helper, so after a failed start the calling test records
    // the failure and goes on.
    static void start(SmtpServer& server)
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // One temporary directory per test, removed together with the fixture.
    QTemporaryDir dir_;
};

TEST_F(SmtpMailTest, DeliversSubjectHeadersBodyAndAttachment)
{
    struct Case {
        const char* name;
        bool tls;
        bool logon;
        bool byName;  // "localhost:PORT" rather than the address
        QString subject;
        QString body;
        QString attachment;  // file name; empty for none
    };
    // The first body has a line starting with a dot and one starting with From; the second case
    // has a long non-ASCII subject that must still yield ASCII header lines; the third has a
    // subject shaped like an encoded word that must arrive literally.
    const QList<Case> cases = {
        {"plain server, ASCII text", false, false, false, QStringLiteral("Corvatrix day log 2024-05-12"),
         QStringLiteral("Audit of 3 hosts\r\n.a line starting with a dot\r\nFrom here on\r\n"),
         QStringLiteral("daylog.txt")},
        {"STARTTLS, non-ASCII subject and file name", true, false, true,
         QStringLiteral("Tagesprotokoll für die Übersicht: 12 Hosts geprüft, 3 Warnungen "
                        "— ÄÖÜ äöü ß € 日本語のテキスト 😀 and the end"),
         QStringLiteral("Größe: 5 €\r\nZeile zwei\r\n"), QStringLiteral("Prüfbericht ä.log")},
        {"logon inside TLS, no attachment", true, true, false, QStringLiteral("=?not an encoded word?="),
         QStringLiteral("lone LF\nlone CR\rend"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer::Options options;
        options.tls = c.tls;
        if (c.logon) {
            options.user = kUser;
            options.password = kPassword;
        }
        SmtpServer server(options);
        start(server);

        MailMessage message = messageTo(
            c.byName ? QStringLiteral("localhost:%1").arg(server.port()) : server.address());
        message.subject = c.subject;
        message.body = c.body;
        if (!c.attachment.isEmpty())
            message.attachment = writeFile(c.attachment, binaryContent());
        if (c.logon) {
            message.user = kUser;
            message.password = kPassword;
        }
        // One second back, since the Date header carries only whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Sent sent = sendMail(message, server.caFile());
        ASSERT_TRUE(sent.outcome.sent) << sent.outcome.reason.toStdString();
        EXPECT_TRUE(sent.outcome.reason.isEmpty());

        const auto mails = server.messages();
        ASSERT_EQ(mails.size(), 1);
        const test::ReceivedMail& mail = mails.first();
        EXPECT_TRUE(mail.defects.isEmpty()) << mail.defects.join(u',').toStdString();
        // The server's tls text is non-empty exactly when the mail came inside TLS.
        EXPECT_EQ(mail.tls.isEmpty(), !c.tls) << mail.tls.toStdString();
        EXPECT_EQ(mail.authUser, c.logon ? kUser : QString());
        EXPECT_EQ(mail.mailFrom, kSender);
        EXPECT_EQ(mail.rcptTo, QStringList{kRecipient});

        EXPECT_EQ(mail.subject, c.subject);
        // The From header is expected as the address quoted as display name, followed by the
        // address in angle brackets.
        EXPECT_EQ(mail.header(QStringLiteral("From")), u'"' + kSender + QStringLiteral("\" <") + kSender + u'>');
        EXPECT_EQ(mail.header(QStringLiteral("To")), kRecipient);
        EXPECT_EQ(mail.header(QStringLiteral("MIME-Version")), QStringLiteral("1.0"));
        EXPECT_FALSE(mail.header(QStringLiteral("Message-ID")).isEmpty());
        const QDateTime date = QDateTime::fromString(mail.header(QStringLiteral("Date")), Qt::RFC2822Date);
        ASSERT_TRUE(date.isValid()) << mail.header(QStringLiteral("Date")).toStdString();
        EXPECT_GE(date, before);
        EXPECT_LE(date, QDateTime::currentDateTimeUtc().addSecs(1));
        // Headers travel in ASCII lines of legal length, whatever the subject holds.
        const QByteArray head = mail.raw.left(mail.raw.indexOf("\r\n\r\n"));
        // Splitting on LF leaves each line's CR in place, so the limit of 999 allows 998
        // characters before the line end.
        for (const QByteArray& line : head.split('\n')) {
            EXPECT_LE(line.size(), 999) << line.constData();
            for (const char byte : line)
                ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << line.constData();
        }

        QString body = c.body;
        // Turns every CRLF, lone CR and lone LF into LF, then every LF into CRLF: "lone LF\nlone
        // CR\rend" becomes "lone LF\r\nlone CR\r\nend".
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        EXPECT_EQ(mail.text, body.replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        if (c.attachment.isEmpty()) {
            EXPECT_TRUE(mail.attachments.isEmpty());
        } else {
            ASSERT_EQ(mail.attachments.size(), 1);
            EXPECT_EQ(mail.attachments.first().fileName, c.attachment);
            // Compared byte for byte, including the end-of-data sequence and the lone line ends
            // inside the content.
            EXPECT_EQ(mail.attachments.first().data, binaryContent());
        }
    }
}

TEST_F(SmtpMailTest, RefusalsGiveTheirReasonAndNothingArrives)
{
    struct Case {
        const char* name;
        SmtpServer::Options server;
        bool trustCa;
        // Edits the default message after it is built, so each case differs from a sendable
        // message in one respect only.
        std::function<void(MailMessage&)> change;
        QStringList reasonHas;
        bool connects;  // false: refused before any connection
    };
    const SmtpServer::Options plain;
    const SmtpServer::Options tls{.tls = true};
    const SmtpServer::Options logon{.tls = true, .user = kUser, .password = kPassword};
    // Offers AUTH in plain text: a client that logs on there gives the password away.
    const SmtpServer::Options clearLogon{.user = kUser, .password = kPassword};
    // Builds a change that sets the user and the given password, so the two logon cases differ
    // only in the password.
    const auto withLogon = [](const QString& password) {
        return [password](MailMessage& m) {
            m.user = kUser;
            m.password = password;
        };
    };
    // Cases that fail on checks made before connecting (missing or unreadable attachment, a
    // recipient holding a line break) expect no status text at all.
    const QList<Case> cases = {
        {"wrong password", logon, true, withLogon(QStringLiteral("not-the-Pa55")),
         {QStringLiteral("refused the user name or password"), QStringLiteral("535")}, true},
        {"logon against a server without TLS", clearLogon, true, withLogon(kPassword),
         {QStringLiteral("offers no encrypted connection (STARTTLS)"),
          QStringLiteral("the user name and password were not sent")}, true},
        {"logon required, none set", logon, true, [](MailMessage&) {},
         {QStringLiteral("requires a logon"), QStringLiteral("530")}, true},
        {"certificate of an untrusted CA", tls, false, [](MailMessage&) {},
         {QStringLiteral("The certificate of the mail server 127.0.0.1:"),
          QStringLiteral("is not trusted by this computer"), QStringLiteral("SSL_CERT_FILE")}, true},
        {"refused recipient", SmtpServer::Options{.refuse = QStringLiteral("nobody@example.test")}, true,
         [](MailMessage& m) { m.recipient = QStringLiteral("nobody@example.test"); },
         {QStringLiteral("The mail server refused the recipient nobody@example.test: 550 5.1.1 "
                         "<nobody@example.test>: Recipient address rejected")}, true},
        {"refused sender", SmtpServer::Options{.refuse = kSender}, true, [](MailMessage&) {},
         {QStringLiteral("The mail server refused the sender audit@corvatrix.test: 550")}, true},
        {"missing attachment", plain, true,
         [](MailMessage& m) { m.attachment = QStringLiteral("/nonexistent/daylog.txt"); },
         {QStringLiteral("The file to attach, /nonexistent/daylog.txt, does not exist")}, false},
        {"unreadable attachment", plain, true,
         [this](MailMessage& m) { m.attachment = dir_.path(); },
         {QStringLiteral("The file to attach, %1, cannot be read").arg(dir_.path())}, false},
        {"recipient that would add a header", plain, true,
         [](MailMessage& m) { m.recipient = QStringLiteral("admin@example.test\r\nBcc: x@example.test"); },
         {QStringLiteral("The recipient \"admin@example.test Bcc: x@example.test\" is not a mail address")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server(c.server);
        start(server);
        MailMessage message = messageTo(server.address());
        // Every case first gets a readable attachment, so only the change can make the send fail.
        message.attachment = writeFile(QStringLiteral("daylog.txt"), "log\r\n");
        c.change(message);

        const Sent sent = sendMail(message, c.trustCa ? server.caFile() : QString());
        EXPECT_FALSE(sent.outcome.sent);
        for (const QString& part : c.reasonHas)
            EXPECT_TRUE(sent.outcome.reason.contains(part)) << sent.outcome.reason.toStdString();
        // Reads the password after the change, so each case checks the password it actually sent;
        // it is checked only when one is set.
        if (!message.password.isEmpty()) {
            EXPECT_FALSE(sent.outcome.reason.contains(message.password));
        }
        // Status texts arrive exactly when a connection was tried.
        EXPECT_EQ(!sent.statuses.isEmpty(), c.connects) << sent.statuses.join(u'|').toStdString();
        EXPECT_TRUE(server.messages().isEmpty());
        // Whatever else fails, any AUTH the server saw must have come inside TLS.
        for (const test::AuthAttempt& attempt : server.authAttempts())
            EXPECT_TRUE(attempt.tls) << "AUTH outside TLS";
    }
}

// The user name and password go only to a server that refuses the mail for
// want of a logon, and only inside TLS; a relay that takes mail without one
// gets it without, with or without TLS.
TEST_F(SmtpMailTest, LogsOnOnlyWhenTheServerAsksAndOnlyInsideTls)
{
    struct Case {
        const char* name;
        SmtpServer::Options server;
        bool user;              // a user name and password are set
        bool tls;               // the mail arrives inside TLS
        bool loggedOn;          // ... after a logon
        QStringList reasonHas;  // empty: the mail arrives
    };
    const SmtpServer::Options plain;
    const SmtpServer::Options tls{.tls = true};
    const SmtpServer::Options logon{.tls = true, .user = kUser, .password = kPassword};
    const SmtpServer::Options clearLogon{.user = kUser, .password = kPassword};
    // With relayNeedsLogon the server refuses the recipient until a logon; with no user set, that
    // 554 refusal becomes the reason.
    const SmtpServer::Options relay{.tls = true, .user = kUser, .password = kPassword, .relayNeedsLogon = true};
    const QList<Case> cases = {
        {"no TLS, no logon asked", plain, true, false, false, {}},
        {"TLS offered, no logon asked", tls, true, true, false, {}},
        {"TLS offered, logon required", logon, true, true, true, {}},
        {"TLS offered, relaying needs a logon", relay, true, true, true, {}},
        {"logon asked without TLS", clearLogon, true, false, false,
         {QStringLiteral("wants a logon but offers no encrypted connection (STARTTLS)"),
          QStringLiteral("the user name and password were not sent"), QStringLiteral("530")}},
        {"logon asked without TLS, none set", clearLogon, false, false, false,
         {QStringLiteral("requires a logon but offers no encrypted connection (STARTTLS)"), QStringLiteral("530")}},
        {"relaying needs a logon, none set", relay, false, false, false,
         {QStringLiteral("refused the recipient admin@example.test: 554 5.7.1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server(c.server);
        start(server);
        MailMessage message = messageTo(server.address());
        if (c.user) {
            message.user = kUser;
            message.password = kPassword;
        }
        const Sent sent = sendMail(message, server.caFile());
        const QList<test::ReceivedMail> mails = server.messages();
        const QList<test::AuthAttempt> logons = server.authAttempts();
        // These checks hold for every case, both the failing and the delivering ones, so they come
        // before the branch.
        for (const test::AuthAttempt& attempt : logons)
            EXPECT_TRUE(attempt.tls) << "AUTH outside TLS";
        for (const QString& text : sent.statuses)
            EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
        // A failing case must leave no mail and no logon attempt at all on the server.
        if (!c.reasonHas.isEmpty()) {
            EXPECT_FALSE(sent.outcome.sent);
            for (const QString& part : c.reasonHas)
                EXPECT_TRUE(sent.outcome.reason.contains(part)) << sent.outcome.reason.toStdString();
            EXPECT_TRUE(mails.isEmpty());
            EXPECT_TRUE(logons.isEmpty());
            continue;
        }
        ASSERT_TRUE(sent.outcome.sent) << sent.outcome.reason.toStdString();
        ASSERT_EQ(mails.size(), 1);
        EXPECT_EQ(mails[0].tls.isEmpty(), !c.tls) << mails[0].tls.toStdString();
        EXPECT_EQ(mails[0].authUser, c.loggedOn ? kUser : QString());
        // Exactly one logon attempt where a logon is expected, none otherwise.
        EXPECT_EQ(logons.size(), c.loggedOn ? 1 : 0);
    }
}

TEST_F(SmtpMailTest, ServersThatCannotBeReachedOrAreNoServer)
{
    // A server starts and is destroyed inside the block, so its port had a listener a moment ago
    // and has none now, and a connection there is refused.
    quint16 closedPort = 0;
    {
        SmtpServer gone;
        start(gone);
        closedPort = gone.port();
    }
    struct Case {
        QString server;
        QString reason;  // a part of it
        // True where a status text is expected: the address passed the checks and a connection was
        // tried, which includes the name that cannot be found.
        bool connects;
    };
    const QList<Case> cases = {
        {QStringLiteral("127.0.0.1:%1").arg(closedPort),
         QStringLiteral("The mail server 127.0.0.1:%1 cannot be reached: the connection was refused").arg(closedPort),
         true},
        {QStringLiteral("nosuchhost.invalid:2525"),
         QStringLiteral("The mail server nosuchhost.invalid cannot be reached: its name is not found"), true},
        {QString(), QStringLiteral("No SMTP server is set"), false},
        {QStringLiteral("mail server!"), QStringLiteral("\"mail server!\" is not a host name or address"), false},
        {QStringLiteral("mail/../x:25"), QStringLiteral("is not a host name or address"), false},
        {QStringLiteral("127.0.0.1:0"), QStringLiteral("The port \"0\" of the SMTP server is not a number from 1 to 65535"), false},
        {QStringLiteral("127.0.0.1:65536"), QStringLiteral("The port \"65536\""), false},
        {QStringLiteral("127.0.0.1:"), QStringLiteral("The port \"\""), false},
        {QStringLiteral("127.0.0.1:25x"), QStringLiteral("The port \"25x\""), false},
        {QStringLiteral("127.0.0.1:+25"), QStringLiteral("The port \"+25\""), false},
        {QStringLiteral("[::1"), QStringLiteral("is not a host name or address"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        // An empty CA file unsets SSL_CERT_FILE, which none of these cases needs.
        const Sent sent = sendMail(messageTo(c.server), QString());
        EXPECT_FALSE(sent.outcome.sent);
        EXPECT_TRUE(sent.outcome.reason.contains(c.reason)) << sent.outcome.reason.toStdString();
        EXPECT_EQ(!sent.statuses.isEmpty(), c.connects) << sent.statuses.join(u'|').toStdString();
    }
}

TEST_F(SmtpMailTest, StatusTellsTheExchangeInOrderWithoutThePassword)
{
    SmtpServer server({.tls = true, .user = kUser, .password = kPassword});
    start(server);
    MailMessage message = messageTo(server.address());
    message.user = kUser;
    message.password = kPassword;
    const Sent sent = sendMail(message, server.caFile());
    ASSERT_TRUE(sent.outcome.sent) << sent.outcome.reason.toStdString();

    const QStringList& s = sent.statuses;
    ASSERT_GE(s.size(), 4) << s.join(u'|').toStdString();
    EXPECT_EQ(s.first(), QStringLiteral("Connecting to %1").arg(server.address()));
    EXPECT_EQ(s.last(), QStringLiteral("Message sent"));
    // Returns the index of the first status at or after from that starts with start, or -1 if
    // there is none.
    auto indexOf = [&](const char* start, qsizetype from = 0) {
        for (qsizetype i = from; i < s.size(); ++i) {
            if (s.at(i).startsWith(QLatin1StringView(start)))
                return i;
        }
        return qsizetype(-1);
    };
    // Greeting, STARTTLS offered, TLS ready, logon taken, message queued.
    const qsizetype greeting = indexOf("220 ");
    const qsizetype starttls = indexOf("250-STARTTLS", greeting);
    // The second "220 " after STARTTLS is the server's answer that TLS may begin.
    const qsizetype tlsReady = indexOf("220 ", starttls);
    const qsizetype loggedOn = indexOf("235 ", tlsReady);
    const qsizetype queued = indexOf("250 OK: queued", loggedOn);
    const qsizetype bye = indexOf("221 ", queued);
    // The greeting comes right after the "Connecting to" line at index 0.
    EXPECT_EQ(greeting, 1) << s.join(u'|').toStdString();
    EXPECT_GT(starttls, greeting);
    EXPECT_GT(tlsReady, starttls);
    EXPECT_GT(loggedOn, tlsReady);
    EXPECT_GT(queued, loggedOn);
    // The 221 goodbye is second to last, just before "Message sent".
    EXPECT_EQ(bye, s.size() - 2) << s.join(u'|').toStdString();
    for (const QString& text : s) {
        EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(QByteArray("\0" + kUser.toLatin1() + '\0'
                                                                   + kPassword.toLatin1()).toBase64())))
            << text.toStdString();
        // No status line may echo the AUTH command, which would carry the credentials.
        EXPECT_FALSE(text.startsWith(QStringLiteral("AUTH"), Qt::CaseInsensitive)) << text.toStdString();
    }
}

// Why nothing could listen on 127.0.0.1:25 here (bind()'s errno); 0 when it could.
int port25Refusal()
{
    // Returns errno if no socket can be made, without trying to bind.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return errno;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(25);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binds to the loopback address only; the socket is closed right after, so the test server can
    // bind the port itself.
    const int refusal = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return refusal;
}

TEST_F(SmtpMailTest, ServerWithoutPortUsesPort25)
{
    const int refusal = port25Refusal();
    // EADDRINUSE means another listener is on the port, so the test is skipped; any other errno,
    // such as EACCES without privilege, marks an unmet need of the machine.
    if (refusal == EADDRINUSE)
        GTEST_SKIP() << "another server listens on 127.0.0.1:25";
    if (refusal != 0)
        CORVATRIX_NEED_UNMET("cannot listen on 127.0.0.1:25 here (needs root): " + std::string(std::strerror(refusal)));
    SmtpServer server({.port = 25});
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // The server text has no port, so the sender must use 25, and the first status text must name
    // it.
    const Sent sent = sendMail(messageTo(QStringLiteral("127.0.0.1")), QString());
    ASSERT_TRUE(sent.outcome.sent) << sent.outcome.reason.toStdString();
    EXPECT_EQ(sent.statuses.first(), QStringLiteral("Connecting to 127.0.0.1:25"));
    EXPECT_EQ(server.messages().size(), 1);
}

}  // namespace
}  // namespace corvatrix
