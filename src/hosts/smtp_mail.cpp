#include "smtp_mail.h"

#include "curl_stop.h"
#include "host_name.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUuid>

#include <curl/curl.h>

#include <cerrno>
#include <mutex>

namespace corvatrix {

namespace {

constexpr long kConnectTimeoutSeconds = 20;
// A day log over a slow line; a server that stalls longer has gone.
constexpr long kTotalTimeoutSeconds = 300;
constexpr quint16 kDefaultPort = 25;
// Input bytes of one RFC 2047 encoded word: its base64 plus "=?UTF-8?B??=" stays
// within the 75 characters allowed.
constexpr qsizetype kEncodedWordBytes = 45;
constexpr qsizetype kMaxLineBytes = 998;

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ServerAddress {
    QString host;
    quint16 port = kDefaultPort;
    QString error;

    bool isIpv6() const { return host.contains(u':'); }
    QString display() const
    {
        return (isIpv6() ? u'[' + host + u']' : host) + u':' + QString::number(port);
    }
};

// "host", "host:port", "[IPv6]" or "[IPv6]:port"; a bare IPv6 address takes
// the default port.
ServerAddress parseServer(const QString& text)
{
    ServerAddress address;
    const QString server = text.trimmed();
    if (server.isEmpty()) {
        address.error = QStringLiteral("No SMTP server is set");
        return address;
    }
    QString portText;
    bool hasPort = false;
    if (server.startsWith(u'[')) {
        const qsizetype close = server.indexOf(u']');
        const QString rest = close < 0 ? QString() : server.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':'))) {
            address.error = QStringLiteral("The SMTP server \"%1\" is not a host name or address").arg(server);
            return address;
        }
        address.host = server.mid(1, close - 1);
        hasPort = !rest.isEmpty();
        portText = rest.mid(1);
    } else if (server.count(u':') == 1) {
        const qsizetype colon = server.indexOf(u':');
        address.host = server.left(colon);
        portText = server.mid(colon + 1);
        hasPort = true;
    } else {
        address.host = server;
    }
    if (const QString refused = hostNameError(address.host); !refused.isEmpty()) {
        address.error = QStringLiteral("The SMTP server is not valid: ") + refused;
        return address;
    }
    if (hasPort) {
        bool digits = !portText.isEmpty() && portText.size() <= 5;
        for (const QChar c : portText)
            digits = digits && c >= u'0' && c <= u'9';
        const uint port = digits ? portText.toUInt() : 0;
        if (port < 1 || port > 65535) {
            address.error = QStringLiteral("The port \"%1\" of the SMTP server is not a number from 1 to 65535")
                                .arg(portText);
            return address;
        }
        address.port = quint16(port);
    }
    return address;
}

// Anything that could end the command or the header it goes into, or add another.
QString addressError(const QString& address, const QString& role)
{
    if (address.isEmpty())
        return QStringLiteral("No %1 is set").arg(role);
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace() || c == u'<' || c == u'>' || c == u','
            || c == u';') {
            return QStringLiteral("The %1 \"%2\" is not a mail address").arg(role, address.simplified());
        }
    }
    return {};
}

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// RFC 2047 encoded words, each holding whole characters, folded onto
// continuation lines.
QByteArray encodedWords(const QString& text)
{
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (chunk.size() + character.size() > kEncodedWordBytes)
            flush();
        chunk += character;
        i += length;
    }
    if (!chunk.isEmpty() || out.isEmpty())
        flush();
    return out;
}

QByteArray headerText(const QString& text)
{
    QString line = text;
    line.replace(QLatin1StringView("\r\n"), QLatin1StringView(" "));
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    // "=?" in plain text would be read as the start of an encoded word.
    if (isPrintableAscii(line) && !line.contains(QLatin1StringView("=?")) && line.size() <= 900)
        return line.toLatin1();
    return encodedWords(line);
}

// The sender as display name: a quoted string, as an address holds "@" and ".".
QByteArray displayName(const QString& name)
{
    if (!isPrintableAscii(name))
        return encodedWords(name);
    QByteArray quoted = name.toLatin1();
    quoted.replace("\\", "\\\\").replace("\"", "\\\"");
    return '"' + quoted + '"';
}

QByteArray rfc5322Date(const QDateTime& now)
{
    const int minutes = now.offsetFromUtc() / 60;
    const int offset = minutes < 0 ? -minutes : minutes;
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss "))
            + (minutes < 0 ? u'-' : u'+')
            + QStringLiteral("%1%2").arg(offset / 60, 2, 10, QChar(u'0')).arg(offset % 60, 2, 10, QChar(u'0')))
        .toLatin1();
}

QByteArray messageId(const QString& sender)
{
    QString domain = sender.mid(sender.lastIndexOf(u'@') + 1);
    if (!sender.contains(u'@') || !hostNameError(domain).isEmpty() || !isPrintableAscii(domain))
        domain = QStringLiteral("corvatrix.invalid");
    return '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toLatin1() + '>';
}

// SMTP carries lines ended by CR LF; a lone CR or LF would arrive mangled.
QByteArray crlfText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")).replace(u'\r', u'\n');
    lines.replace(QLatin1StringView("\n"), QLatin1StringView("\r\n"));
    return lines.toUtf8();
}

bool fits7bit(const QByteArray& data)
{
    qsizetype line = 0;
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80)
            return false;
        line = byte == '\n' ? 0 : line + 1;
        if (line > kMaxLineBytes)
            return false;
    }
    return true;
}

QByteArray dispositionHeader(const QString& fileName)
{
    if (isPrintableAscii(fileName)) {
        QByteArray quoted = fileName.toLatin1();
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        return "Content-Disposition: attachment; filename=\"" + quoted + '"';
    }
    // RFC 2231: a UTF-8 name, percent-encoded.
    return "Content-Disposition: attachment; filename*=UTF-8''"
        + fileName.toUtf8().toPercentEncoding("!#$&+^`|~");
}

QByteArray attachmentType(const QString& path, const QByteArray& data)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return "application/octet-stream";
    QByteArray name = type.name().toLatin1();
    if (type.inherits(QStringLiteral("text/plain"))) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(data);  // decoding is what sets hasError()
        if (!utf8.hasError())
            name += "; charset=UTF-8";
    }
    return name;
}

// The commands whose refusal says what went wrong; the lines that follow
// AUTH carry the logon and are never looked at.
QByteArray commandVerb(QByteArrayView line)
{
    static const QByteArray verbs[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET"};
    const qsizetype space = line.indexOf(' ');
    const QByteArray first = line.first(space < 0 ? line.size() : space).trimmed().toByteArray().toUpper();
    for (const QByteArray& verb : verbs) {
        if (first == verb)
            return verb;
    }
    return {};
}

// What passes between us and the server while libcurl works.
struct Exchange {
    const MailStatus* status = nullptr;
    QStringList reply;        // the server's latest reply, all its lines
    bool replyComplete = true;
    bool anyReply = false;
    QByteArray command;       // the verb of the latest command
    bool quitting = false;    // the replies to QUIT say nothing about the failure
    bool tls = false;         // the server took STARTTLS
    bool authOffered = false; // the latest EHLO reply offers AUTH

    void serverLine(const QString& line)
    {
        if (status && *status)
            (*status)(line);
        if (quitting)
            return;
        if (replyComplete)
            reply.clear();
        reply << line;
        // "250-" continues a reply, "250 " ends it.
        replyComplete = line.size() < 4 || line.at(3) != u'-';
        anyReply = true;
        if (command == "EHLO" && line.startsWith(QLatin1StringView("250")) && line.size() > 8
            && line.mid(4, 4).compare(QLatin1StringView("AUTH"), Qt::CaseInsensitive) == 0
            && (line.at(8) == u' ' || line.at(8) == u'='))
            authOffered = true;
        if (command == "STARTTLS" && replyComplete && line.startsWith(QLatin1StringView("220")))
            tls = true;
    }

    QString replyText() const { return reply.join(u' '); }
    int replyCode() const { return reply.isEmpty() ? 0 : reply.last().left(3).toInt(); }
    // The enhanced status code ("5.7.1") of the latest reply, when it has one.
    QString enhancedCode() const
    {
        if (reply.isEmpty())
            return {};
        const QString word = reply.last().mid(4).section(u' ', 0, 0);
        return word.count(u'.') == 2 ? word : QString();
    }
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const QByteArrayView text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_IN) {
        for (QByteArrayView line : QByteArray(text.data(), text.size()).split('\n')) {
            while (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                exchange->serverLine(QString::fromUtf8(line));
        }
    } else if (type == CURLINFO_HEADER_OUT) {
        const QByteArray verb = commandVerb(text);
        if (verb == "QUIT")
            exchange->quitting = true;
        else if (!verb.isEmpty() && verb != "RSET")
            exchange->command = verb;
        if (verb == "EHLO")
            exchange->authOffered = false;  // after STARTTLS the server says anew what it offers
    }
    return 0;
}

// libcurl calls back into exchange and writes errorBuffer until the handle
// is cleaned up, so they live as long as it does.
struct CurlMail {
    Exchange exchange;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* attachmentHeaders = nullptr;
    ~CurlMail()
    {
        if (curl)
            curl_easy_cleanup(curl);
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_slist_free_all(recipients);
        curl_slist_free_all(attachmentHeaders);
    }
};

// The mail as it goes out, the same on every connection.
struct PreparedMail {
    QByteArray url;
    QByteArray sender;
    QByteArray recipient;
    QByteArray caFile;
    QList<QByteArray> headerLines;
    QByteArray body;
    bool hasAttachment = false;
    QByteArray attachment;
    QByteArray attachmentType;
    QByteArray disposition;
};

// How one connection ended.
struct Attempt {
    CURLcode rc = CURLE_OK;
    QString detail;        // libcurl's error text
    long osError = 0;
    QString reply;         // the server's latest reply
    int code = 0;
    QString enhancedCode;
    QByteArray command;
    bool anyReply = false;
    bool tls = false;
    bool authOffered = false;
};

// One SMTP session. Without a logon STARTTLS is taken when offered; with
// one, the session insists on TLS before the logon goes out.
Attempt sendOnce(const PreparedMail& mail, const QByteArray* user, const QByteArray* password,
                 const MailStatus& status, const std::atomic<bool>* stop)
{
    Attempt attempt;
    CurlMail session;
    if (!session.curl) {
        attempt.rc = CURLE_FAILED_INIT;
        attempt.detail = QStringLiteral("Cannot start an SMTP session");
        return attempt;
    }
    CURL* curl = session.curl;
    Exchange& exchange = session.exchange;
    exchange.status = &status;

    curl_easy_setopt(curl, CURLOPT_URL, mail.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, session.errorBuffer);
    endTransferOnStop(curl, stop);
    // QUIT and its reply within the transfer, not later when the handle goes.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Debian's libcurl ignores SSL_CERT_FILE; the default CA path stays trusted.
    if (!mail.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, mail.caFile.constData());
    if (user) {
        // The logon never goes out in plain text: no STARTTLS, no logon.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user->constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password->constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    }
    // The debug callback is the only place libcurl shows the server's replies.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);

    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mail.sender.constData());
    session.recipients = curl_slist_append(session.recipients, mail.recipient.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, session.recipients);
    for (const QByteArray& line : mail.headerLines)
        session.headers = curl_slist_append(session.headers, line.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, session.headers);

    session.mime = curl_mime_init(curl);
    curl_mimepart* text = curl_mime_addpart(session.mime);
    curl_mime_data(text, mail.body.constData(), size_t(mail.body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, fits7bit(mail.body) ? "7bit" : "quoted-printable");
    if (mail.hasAttachment) {
        curl_mimepart* part = curl_mime_addpart(session.mime);
        curl_mime_data(part, mail.attachment.constData(), size_t(mail.attachment.size()));
        curl_mime_type(part, mail.attachmentType.constData());
        curl_mime_encoder(part, "base64");
        session.attachmentHeaders = curl_slist_append(session.attachmentHeaders, mail.disposition.constData());
        curl_mime_headers(part, session.attachmentHeaders, 0);
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, session.mime);

    attempt.rc = curl_easy_perform(curl);
    if (attempt.rc != CURLE_OK) {
        attempt.detail = QString::fromUtf8(session.errorBuffer).trimmed();
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &attempt.osError);
    }
    attempt.reply = exchange.replyText();
    attempt.code = exchange.replyCode();
    attempt.enhancedCode = exchange.enhancedCode();
    attempt.command = exchange.command;
    attempt.anyReply = exchange.anyReply;
    attempt.tls = exchange.tls;
    attempt.authOffered = exchange.authOffered;
    return attempt;
}

QString untrustedCertificateText(const QString& host, QString detail)
{
    for (const QLatin1StringView prefix : {QLatin1StringView("SSL certificate problem: "),
                                           QLatin1StringView("SSL: ")}) {
        if (detail.startsWith(prefix))
            detail.remove(0, prefix.size());
    }
    auto mentions = [&](const char* words) {
        return detail.contains(QLatin1StringView(words), Qt::CaseInsensitive);
    };
    const QString text = QStringLiteral("The certificate of the mail server %1 is not trusted by this computer: ").arg(host);
    if (mentions("target host name") || mentions("does not match") || mentions("common name")
        || mentions("hostname mismatch")) {
        return text + QStringLiteral("it was issued to another name than %1. Enter the server under the name "
                                     "its certificate names. Detail: %2").arg(host, detail);
    }
    if (mentions("not yet valid"))
        return text + QStringLiteral("it is not valid yet. Check the date and time of this computer.");
    if (mentions("expired"))
        return text + QStringLiteral("it has expired. The server needs a new certificate.");
    return text
        + QStringLiteral("it was not issued by a certification authority (CA) this computer trusts. Trust the "
                         "CA that issued it: add it to the system's trust store, or name its certificate file "
                         "in the SSL_CERT_FILE environment variable. Detail: %1").arg(detail);
}

}  // namespace

SmtpMailSender::SmtpMailSender() : caFile_(qEnvironmentVariable("SSL_CERT_FILE")) {}

MailOutcome SmtpMailSender::send(const MailMessage& message, const MailStatus& status)
{
    initCurl();
    MailOutcome outcome;
    auto failed = [&](const QString& reason) {
        outcome.reason = reason;
        return outcome;
    };

    const ServerAddress server = parseServer(message.server);
    if (!server.error.isEmpty())
        return failed(server.error);
    if (const QString error = addressError(message.sender, QStringLiteral("sender")); !error.isEmpty())
        return failed(error);
    if (const QString error = addressError(message.recipient, QStringLiteral("recipient")); !error.isEmpty())
        return failed(error);

    PreparedMail mail;
    if (!message.attachment.isEmpty()) {
        QFile file(message.attachment);
        if (!QFileInfo::exists(message.attachment))
            return failed(QStringLiteral("The file to attach, %1, does not exist").arg(message.attachment));
        if (!file.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("The file to attach, %1, cannot be read: %2")
                              .arg(message.attachment, file.errorString()));
        mail.attachment = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failed(QStringLiteral("The file to attach, %1, cannot be read: %2")
                              .arg(message.attachment, file.errorString()));
        mail.hasAttachment = true;
        mail.attachmentType = attachmentType(message.attachment, mail.attachment);
        mail.disposition = dispositionHeader(QFileInfo(message.attachment).fileName());
    }

    // The URL's path is the name we greet the server with.
    QString greeting = QSysInfo::machineHostName();
    if (greeting.isEmpty() || !isPrintableAscii(greeting) || !hostNameError(greeting).isEmpty()
        || greeting.contains(u':') || greeting.contains(u'%'))
        greeting = QStringLiteral("localhost");
    CURLU* url = curl_url();
    const QByteArray hostPart = (server.isIpv6() ? u'[' + server.host + u']' : server.host).toUtf8();
    const QByteArray portPart = QByteArray::number(server.port);
    const QByteArray pathPart = '/' + greeting.toLatin1();
    CURLUcode urc = curl_url_set(url, CURLUPART_SCHEME, "smtp", 0);
    if (!urc)
        urc = curl_url_set(url, CURLUPART_HOST, hostPart.constData(), 0);
    if (!urc)
        urc = curl_url_set(url, CURLUPART_PORT, portPart.constData(), 0);
    if (!urc)
        urc = curl_url_set(url, CURLUPART_PATH, pathPart.constData(), 0);
    char* urlText = nullptr;
    if (!urc)
        urc = curl_url_get(url, CURLUPART_URL, &urlText, 0);
    curl_url_cleanup(url);
    if (urc) {
        return failed(QStringLiteral("The SMTP server \"%1\" is not a host name or address: %2")
                          .arg(message.server.trimmed(), QString::fromUtf8(curl_url_strerror(urc))));
    }
    mail.url = QByteArray(urlText);
    curl_free(urlText);

    mail.sender = message.sender.toUtf8();
    mail.recipient = message.recipient.toUtf8();
    mail.caFile = caFile_.toLocal8Bit();
    mail.headerLines = {
        "Date: " + rfc5322Date(QDateTime::currentDateTime()),
        "From: " + displayName(message.sender) + " <" + mail.sender + '>',
        "To: " + mail.recipient,
        "Subject: " + headerText(message.subject),
        "Message-ID: " + messageId(message.sender),
        "MIME-Version: 1.0",
    };
    mail.body = crlfText(message.body);

    const QString host = server.display();
    if (status)
        status(QStringLiteral("Connecting to %1").arg(host));

    // The logon goes out only to a server that asks for it, and only inside
    // TLS: first the mail without it, so a relay that takes mail without a
    // logon gets it that way, with or without TLS.
    Attempt attempt = sendOnce(mail, nullptr, nullptr, status, stop_);
    if (attempt.rc != CURLE_OK && stopRequested())
        return failed(QStringLiteral("Stopped before the mail was sent"));
    const bool hasUser = !message.user.isEmpty();
    const bool logonRefused = attempt.code == 530;
    // A relay that refuses to pass on the mail of a sender without a logon
    // ("554 5.7.1 Relay access denied") asks for one too, when it offers AUTH.
    const bool relayRefused = attempt.code >= 500 && attempt.enhancedCode.startsWith(QLatin1StringView("5.7."))
        && (attempt.command == "MAIL" || attempt.command == "RCPT") && attempt.authOffered;
    if (attempt.rc != CURLE_OK && (logonRefused || relayRefused) && hasUser && attempt.tls
        && attempt.authOffered) {
        if (status)
            status(QStringLiteral("The mail server asks for a logon: connecting again to log on inside TLS"));
        const QByteArray user = message.user.toUtf8();
        QByteArray password = message.password.toUtf8();
        attempt = sendOnce(mail, &user, &password, status, stop_);
        password.fill('\0');
    } else if (attempt.rc != CURLE_OK && logonRefused && !attempt.tls) {
        if (hasUser)
            return failed(QStringLiteral("The mail server %1 wants a logon but offers no encrypted connection "
                                         "(STARTTLS): the user name and password were not sent, and neither "
                                         "was the mail. Use a server that offers STARTTLS, or one that takes "
                                         "mail without a logon. Its reply: %2").arg(host, attempt.reply));
        return failed(QStringLiteral("The mail server %1 requires a logon but offers no encrypted connection "
                                     "(STARTTLS) to send it in. Use a server that offers STARTTLS, or one that "
                                     "takes mail without a logon. Its reply: %2").arg(host, attempt.reply));
    } else if (attempt.rc != CURLE_OK && logonRefused && hasUser && !attempt.authOffered) {
        return failed(QStringLiteral("The mail server %1 requires a logon but offers no way to log on (AUTH). "
                                     "Its reply: %2").arg(host, attempt.reply));
    }

    if (attempt.rc != CURLE_OK && stopRequested())
        return failed(QStringLiteral("Stopped before the mail was sent"));
    if (attempt.rc == CURLE_OK) {
        if (status)
            status(QStringLiteral("Message sent"));
        outcome.sent = true;
        return outcome;
    }

    const QString curlText = QString::fromUtf8(curl_easy_strerror(attempt.rc));
    const QString detail = attempt.detail.isEmpty() ? curlText : attempt.detail;
    const QString& reply = attempt.reply;
    const int code = attempt.code;
    switch (attempt.rc) {
    case CURLE_FAILED_INIT:
        return failed(detail);
    case CURLE_COULDNT_RESOLVE_HOST:
        return failed(QStringLiteral("The mail server %1 cannot be reached: its name is not found. "
                                     "Check the SMTP server setting.").arg(server.host));
    case CURLE_COULDNT_CONNECT:
        if (attempt.osError == ECONNREFUSED)
            return failed(QStringLiteral("The mail server %1 cannot be reached: the connection was refused "
                                         "(no mail server listens on port %2).").arg(host).arg(server.port));
        return failed(QStringLiteral("The mail server %1 cannot be reached: %2.").arg(host, detail));
    case CURLE_OPERATION_TIMEDOUT:
        if (!attempt.anyReply)
            return failed(QStringLiteral("The mail server %1 cannot be reached: it did not answer within %2 "
                                         "seconds.").arg(host).arg(kConnectTimeoutSeconds));
        return failed(QStringLiteral("The mail server %1 stopped answering: the mail was not sent within %2 "
                                     "minutes. Last reply from the server: %3")
                          .arg(host).arg(kTotalTimeoutSeconds / 60).arg(reply));
    case CURLE_USE_SSL_FAILED:
        // It offered STARTTLS a moment ago and no longer does.
        return failed(QStringLiteral("The mail server %1 offers no encrypted connection (STARTTLS): the user "
                                     "name and password were not sent, and neither was the mail.").arg(host));
    case CURLE_LOGIN_DENIED:
        if (code / 100 == 5)
            return failed(QStringLiteral("The mail server %1 refused the user name or password: %2").arg(host, reply));
        return failed(QStringLiteral("Logging on to the mail server %1 failed: %2. Last reply from the server: %3")
                          .arg(host, detail, reply));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
        return failed(untrustedCertificateText(host, detail));
    case CURLE_SSL_CACERT_BADFILE:
        return failed(QStringLiteral("The certification authorities named by SSL_CERT_FILE (%1) cannot be read: %2")
                          .arg(caFile_, detail));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return failed(QStringLiteral("The TLS connection to the mail server %1 failed: %2").arg(host, detail));
    default:
        break;
    }
    if (code == 530) {
        if (!hasUser)
            return failed(QStringLiteral("The mail server %1 requires a logon: set the user name and password "
                                         "on the Alternate Credentials tab. Its reply: %2").arg(host, reply));
        return failed(QStringLiteral("The mail server %1 still requires a logon after taking the user name and "
                                     "password. Its reply: %2").arg(host, reply));
    }
    if (code >= 400) {
        if (attempt.command == "RCPT")
            return failed(QStringLiteral("The mail server refused the recipient %1: %2").arg(message.recipient, reply));
        if (attempt.command == "MAIL")
            return failed(QStringLiteral("The mail server refused the sender %1: %2").arg(message.sender, reply));
        if (attempt.command == "DATA")
            return failed(QStringLiteral("The mail server refused the message: %1").arg(reply));
    }
    QString reason = QStringLiteral("Sending the mail through %1 failed: %2").arg(host, curlText);
    if (detail != curlText)
        reason += QStringLiteral(" (%1)").arg(detail);
    if (!reply.isEmpty())
        reason += QStringLiteral(". Last reply from the server: ") + reply;
    return failed(reason);
}

}  // namespace corvatrix
