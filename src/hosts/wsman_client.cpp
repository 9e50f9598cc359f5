/*
 * Talks WS-Management over HTTPS to query WMI on a host. WsmanLocator::ConnectServer opens a
 * WsmanSession, which builds the URL, sets up a libcurl easy handle run through a multi handle,
 * and proves the host and logon with an Identify request. WsmanServices then turns each query into
 * a WsmanObjectSet that shares that session: start sends Enumerate, and forEach visits the stored
 * objects and then pulls further pages until the host signals the end of the sequence. Every
 * exchange streams a 200 answer into a WsmanResponseParser that fills the set's WmiObjectStore.
 * Any other answer is turned into an error text, after logOn has answered a 401 with NTLM or Basic
 * when credentials are given. An enumeration left before its end is released, so the host frees
 * its context.
 */
#include "wsman_client.h"

#include "curl_stop.h"
#include "host_name.h"
#include "program_info.h"
#include "ntlm.h"
#include "wsman_parser.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace corvatrix {

namespace {

// The WS-Addressing anonymous role, sent as the ReplyTo address, so the answer comes back as the
// HTTP response.
constexpr auto kAnonymous = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
// The Dialect attribute of the Enumerate filter, which marks its text as WQL.
constexpr auto kWqlDialect = "http://schemas.microsoft.com/wbem/wsman/1/WQL";
// The floor of perform's answer limit. For example, a maxEnvelopeSize of 512000 gives 16 × 512000
// = 8192000, which is below 16 MiB, so the limit becomes 16777216 bytes.
constexpr qint64 kMinResponseLimit = 16 * 1024 * 1024;
// Used as the per-request time-out of the Release that release() sends.
constexpr int kReleaseTimeoutSeconds = 10;
// Counts every empty page within one forEach call (the counter is never reset); the 1001st such
// page fails the enumeration.
constexpr int kMaxEmptyPages = 1000;
// How often a transfer looks at the stop request.
constexpr int kStopPollMs = 100;

QString stoppedText() { return QStringLiteral("Stopped: Corvatrix is closing"); }

// What libcurl says about a certificate it did not accept, in words for the
// admin of Windows hosts: why it is not trusted and what to do about it.
// names: the names the certificate is issued to, when they are known.
QString untrustedCertificateText(const QString& host, QString detail, const QStringList& names)
{
    // Both prefixes are tried in turn on the remaining text, so only the part of libcurl's message
    // after them is matched and shown.
    for (const QLatin1StringView prefix : {QLatin1StringView("SSL certificate problem: "),
                                           QLatin1StringView("SSL: ")}) {
        if (detail.startsWith(prefix))
            detail.remove(0, prefix.size());
    }
    // The order of the tests below decides the outcome. A name mismatch wins over validity dates,
    // which win over issuer problems; anything else falls through to the raw detail.
    auto mentions = [&](const char* words) { return detail.contains(QLatin1StringView(words), Qt::CaseInsensitive); };
    const QString readme = QStringLiteral(" (README: Preparing real Windows hosts).");
    QString text = QStringLiteral("The certificate of %1 is not trusted by this computer: ").arg(host);
    if (mentions("target host name") || mentions("target ipv") || mentions("does not match")
        || mentions("common name") || mentions("hostname mismatch")) {
        text += names.isEmpty()
            ? QStringLiteral("it was issued to another name than %1. ").arg(host)
            : QStringLiteral("it was issued to %1, not to %2. ").arg(names.join(QStringLiteral(", ")), host);
        return text + QStringLiteral("List the host under the name on its certificate") + readme;
    }
    if (mentions("not yet valid"))
        return text + QStringLiteral("it is not valid yet. Check the date and time of this computer and of the host.");
    if (mentions("expired"))
        return text + QStringLiteral("it has expired. Give the host a new WinRM certificate") + readme;
    // Only this branch and the fallback repeat libcurl's detail, since the issuer problems have
    // many different wordings.
    if (mentions("issuer") || mentions("self-signed") || mentions("self signed") || mentions("first certificate")
        || mentions("not trusted") || mentions("CA certificate") || mentions("unknown ca")) {
        return text
            + QStringLiteral("it was not issued by a certification authority Corvatrix trusts. Trust the CA "
                             "that issued the hosts' WinRM certificates")
            + readme + QStringLiteral(" Detail: ") + detail;
    }
    return text + detail + QStringLiteral(". Check the host's WinRM certificate") + readme;
}

void initCurl()
{
    // call_once makes libcurl's global setup run once per process, even when several threads open
    // sessions at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Escapes the characters that are special in XML, so host text such as a WQL comparison with '<'
// cannot break the envelope.
QString xmlText(const QString& text) { return text.toHtmlEscaped(); }

QString messageId()
{
    return QStringLiteral("uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Builds a SOAP 1.2 envelope with the addressing and WS-Management headers. The destination,
// resource URI and body text are escaped, while action and kAnonymous are constants inserted as
// they are.
QByteArray envelope(const QString& to, const QString& resourceUri, const char* action,
                    const WsmanOptions& options, const QString& body)
{
    QString out;
    out.reserve(1024 + body.size());
    out += QStringLiteral(
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:n=\"http://schemas.xmlsoap.org/ws/2004/09/enumeration\" "
        "xmlns:w=\"http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd\"><s:Header>");
    out += QStringLiteral("<a:To>%1</a:To>").arg(xmlText(to));
    out += QStringLiteral("<w:ResourceURI s:mustUnderstand=\"true\">%1</w:ResourceURI>")
               .arg(xmlText(resourceUri));
    out += QStringLiteral("<a:ReplyTo><a:Address s:mustUnderstand=\"true\">%1</a:Address></a:ReplyTo>")
               .arg(QLatin1StringView(kAnonymous));
    out += QStringLiteral("<a:Action s:mustUnderstand=\"true\">%1</a:Action>")
               .arg(QLatin1StringView(action));
    out += QStringLiteral("<w:MaxEnvelopeSize s:mustUnderstand=\"true\">%1</w:MaxEnvelopeSize>")
               .arg(options.maxEnvelopeSize);
    out += QStringLiteral("<a:MessageID>%1</a:MessageID>").arg(messageId());
    // An xs:duration: an operationTimeoutSeconds of 60 is sent as PT60.000S.
    out += QStringLiteral("<w:OperationTimeout>PT%1.000S</w:OperationTimeout>")
               .arg(options.operationTimeoutSeconds);
    out += QStringLiteral("</s:Header><s:Body>");
    out += body;
    out += QStringLiteral("</s:Body></s:Envelope>");
    return out.toUtf8();
}

// Stopped means the parser stopped reading at a visitor's request; Failed always comes with an
// error text.
enum class Exchange { Ok, Stopped, Failed };

// One HTTPS connection to a host's WS-Management endpoint.
class WsmanSession {
public:
    WsmanSession(const WsmanOptions& options, const std::optional<WmiCredentials>& credentials)
        : options_(options), credentials_(credentials)
    {
        // This keeps curlError from reading garbage as detail if it is ever asked before the first
        // transfer.
        errorBuffer_[0] = 0;
    }
    ~WsmanSession()
    {
        if (curl_)
            curl_easy_cleanup(curl_);
        if (multi_)
            curl_multi_cleanup(multi_);  // closes the connections it keeps
        if (headers_)
            curl_slist_free_all(headers_);
    }
    WsmanSession(const WsmanSession&) = delete;
    WsmanSession& operator=(const WsmanSession&) = delete;

    QString endpoint() const { return endpoint_; }
    // options_.stop may be null, in which case stopping is never requested. The relaxed load only
    // needs to see the flag eventually, since run polls it every kStopPollMs.
    bool stopRequested() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }

    // Must succeed before any exchange: it rejects bad host names, builds the endpoint URL with
    // libcurl's URL API, and sets every option that stays the same for all requests of the
    // session.
    bool open(const QString& host, QString* error)
    {
        initCurl();
        if (const QString refused = hostNameError(host); !refused.isEmpty()) {
            *error = refused;
            return false;
        }
        QString hostPart = host;
        // A bare IPv6 literal such as "fe80::1" becomes "[fe80::1]" so the URL API accepts it as a
        // host; an address already in brackets is left as it is.
        if (host.contains(u':') && !host.startsWith(u'['))
            hostPart = u'[' + host + u']';
        CURLU* url = curl_url();
        const QByteArray hostBytes = hostPart.toUtf8();
        const QByteArray port = QByteArray::number(options_.port);
        // Each step runs only while rc is still zero, so the first failure skips the rest and its
        // code is the one reported.
        CURLUcode rc = curl_url_set(url, CURLUPART_SCHEME, "https", 0);
        if (!rc)
            rc = curl_url_set(url, CURLUPART_HOST, hostBytes.constData(), 0);
        if (!rc)
            rc = curl_url_set(url, CURLUPART_PORT, port.constData(), 0);
        if (!rc)
            rc = curl_url_set(url, CURLUPART_PATH, "/wsman", 0);
        char* text = nullptr;
        if (!rc)
            rc = curl_url_get(url, CURLUPART_URL, &text, 0);
        if (rc) {
            curl_url_cleanup(url);
            *error = QStringLiteral("\"%1\" is not a host name or address: %2")
                         .arg(host, QString::fromUtf8(curl_url_strerror(rc)));
            return false;
        }
        host_ = host;
        url_ = QByteArray(text);
        endpoint_ = QString::fromUtf8(url_);
        curl_free(text);
        curl_url_cleanup(url);

        // The easy handle carries the options, and the multi handle runs it in run() and keeps its
        // connections between requests.
        curl_ = curl_easy_init();
        multi_ = curl_multi_init();
        if (!curl_ || !multi_) {
            *error = QStringLiteral("Cannot start an HTTPS session");
            return false;
        }
        const QByteArray agent = ("Corvatrix/" + programVersion()).toUtf8();
        // An empty "Expect:" stops libcurl from sending Expect: 100-continue before large POST
        // bodies.
        headers_ = curl_slist_append(headers_, "Content-Type: application/soap+xml;charset=UTF-8");
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
        // Only HTTPS is allowed, and no redirect is followed, so credentials go nowhere but the
        // endpoint.
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl_, CURLOPT_CERTINFO, 1L);  // names a misnamed certificate's names
        // When no CA file is given, libcurl's default trust store is used.
        if (!options_.caFile.isEmpty()) {
            caFile_ = options_.caFile.toLocal8Bit();
            curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.constData());
        }
        // NOSIGNAL keeps libcurl from using signals for time-outs, which is required when sessions
        // run on several threads.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 256L * 1024);  // fewer, larger pieces to parse
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(options_.connectTimeoutSeconds));
        // A stalled answer is given up once the host's own operation time-out is long past.
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // For example, with an operation time-out of 60 s, an answer that delivers less than 1
        // byte per second for 90 s is abandoned.
        curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, long(options_.operationTimeoutSeconds + 30));
        // Only the default; perform sets the time-out again for each request.
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, long(options_.transferTimeoutSeconds));
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_USERAGENT, agent.constData());
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        // These callbacks are static. perform points their data at the Round of the current
        // request.
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &WsmanSession::onData);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &WsmanSession::onHeader);
        endTransferOnStop(curl_, options_.stop);
        if (!credentials_) {
            // The user's own Kerberos logon. Without a ticket libcurl sends
            // none; only the requests it sends tell.
            curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, long(CURLAUTH_NEGOTIATE));
            // With an empty user name and password, Negotiate logs on with the current user's
            // Kerberos ticket.
            curl_easy_setopt(curl_, CURLOPT_USERPWD, ":");
            // Verbose output is switched on only so that onDebug sees the outgoing headers and
            // sets Round::logonSent, which httpError uses to tell a refused Kerberos logon from
            // none at all.
            curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &WsmanSession::onDebug);
        }
        return true;
    }

    // Posts one envelope. A 200 answer streams into the parser; any other
    // answer becomes the error, with the SOAP fault in *fault when there is one.
    Exchange exchange(const QByteArray& body, WsmanResponseParser& parser, QString* error,
                      std::optional<WsmanFault>* fault = nullptr, int timeoutSeconds = 0)
    {
        // A stop requested between requests sends nothing.
        if (stopRequested()) {
            *error = stoppedText();
            return Exchange::Failed;
        }
        // Zero means the session default; release() passes a short time-out of its own.
        const long timeout = timeoutSeconds > 0 ? timeoutSeconds : options_.transferTimeoutSeconds;
        // basicHeader_ is empty until Basic was chosen. After that, every request carries it at
        // once and needs no 401 round.
        Round round = perform(body, parser, basicHeader_, timeout);
        // logOn runs only with alternate credentials, and only after a completed transfer that got
        // a 401. It replaces round with the result of its own last request.
        if (credentials_ && round.rc == CURLE_OK && round.status == 401 && !parser.stopped()) {
            // The first request, or a new connection: log on (again).
            QString why;
            if (!logOn(body, parser, timeout, round, &why)) {
                *error = why;
                return Exchange::Failed;
            }
        }

        // A sink over its limit, or a parser that refuses data, makes onData return 0, which
        // libcurl reports as a write error. So those states are tested before rc, to report the
        // real cause.
        if (round.rc == CURLE_ABORTED_BY_CALLBACK) {
            *error = stoppedText();
            return Exchange::Failed;
        }
        if (parser.stopped())
            return Exchange::Stopped;
        if (round.sink.tooLarge) {
            *error = QStringLiteral("The host's answer is larger than %1 bytes").arg(round.sink.limit);
            return Exchange::Failed;
        }
        if (parser.failed()) {
            *error = parser.errorString();
            return Exchange::Failed;
        }
        if (round.rc != CURLE_OK) {
            *error = curlError(round.rc);
            return Exchange::Failed;
        }
        // finish lets the parser check that the document it was fed is complete.
        if (round.status == 200) {
            if (!parser.finish()) {
                *error = parser.errorString();
                return Exchange::Failed;
            }
            return Exchange::Ok;
        }
        *error = httpError(round, fault);
        return Exchange::Failed;
    }

private:
    // State of one answer, reached from onData through CURLOPT_WRITEDATA. status starts at -1, so
    // the first piece of data always resets it.
    struct Sink {
        CURL* curl = nullptr;
        WsmanResponseParser* parser = nullptr;
        QByteArray other;  // body of an answer other than 200
        long status = -1;
        qint64 bytes = 0;
        qint64 limit = 0;
        bool tooLarge = false;
    };
    // The outcome of one perform; logOn and httpError read its challenges and its status.
    struct Round {
        CURLcode rc = CURLE_OK;
        long status = 0;
        Sink sink;
        QList<QByteArray> challenges;  // WWW-Authenticate values
        bool logonSent = false;        // a request carried an Authorization header
    };

    // Sends one POST and waits for it to end. Options that point at locals (headers, body, debug
    // flag) are set only for this request and undone afterwards.
    Round perform(const QByteArray& body, WsmanResponseParser& parser, const QByteArray& authorization,
                  long timeout)
    {
        Round round;
        round.sink.curl = curl_;
        round.sink.parser = &parser;
        // The limit grows with the envelope size the host may send: 16 times maxEnvelopeSize, but
        // never less than kMinResponseLimit.
        round.sink.limit = std::max<qint64>(kMinResponseLimit, qint64(options_.maxEnvelopeSize) * 16);
        curl_slist* headers = nullptr;
        // The base headers are copied, so the Authorization line exists only for this request and
        // headers_ stays unchanged.
        for (const curl_slist* h = headers_; h; h = h->next)
            headers = curl_slist_append(headers, h->data);
        if (!authorization.isEmpty())
            headers = curl_slist_append(headers, ("Authorization: " + authorization).constData());
        errorBuffer_[0] = 0;
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
        // libcurl does not copy POSTFIELDS, so body must stay alive until run returns; the pointer
        // is cleared again right after.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &round.sink);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &round.challenges);
        curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, &round.logonSent);
        // Preset when this request carries an explicit Authorization header. onDebug also sets it
        // when libcurl adds one itself for Negotiate.
        round.logonSent = !authorization.isEmpty();
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, timeout);
        round.rc = run();
        curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, nullptr);
        // The base list is restored before the per-request list is freed, so the handle never
        // points at freed memory.
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_slist_free_all(headers);
        // After a multi-step libcurl logon, this is the status of the last answer.
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &round.status);
        return round;
    }

    // curl_easy_perform, but waking often enough to see a stop request in
    // time; the connections stay in multi_ for the next request.
    CURLcode run()
    {
        CURLcode rc = CURLE_OK;
        CURLMcode mc = curl_multi_add_handle(multi_, curl_);
        // With a stop flag, the loop wakes every 100 ms to look at it; without one it only needs
        // to wait for activity.
        const int wait = options_.stop ? kStopPollMs : 1000;
        while (mc == CURLM_OK) {
            int running = 0;
            mc = curl_multi_perform(multi_, &running);
            if (mc != CURLM_OK)
                break;
            // Once nothing is running, the transfer's own result is taken from its DONE message.
            // rc stays CURLE_OK if there is none.
            if (!running) {
                int queued = 0;
                while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == curl_)
                        rc = message->data.result;
                }
                break;
            }
            // The progress callback ends it inside libcurl; this covers
            // any stage of a transfer in which libcurl does not call it.
            if (stopRequested()) {
                rc = CURLE_ABORTED_BY_CALLBACK;  // removing the handle below ends the transfer
                break;
            }
            // Waits up to wait milliseconds for socket activity before driving the transfer again.
            mc = curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
        }
        // A failure of the multi interface goes into errorBuffer_, so that curlError shows its
        // text as detail under a generic code.
        if (mc != CURLM_OK) {
            qstrncpy(errorBuffer_, curl_multi_strerror(mc), CURL_ERROR_SIZE);
            rc = CURLE_FAILED_INIT;
        }
        // The handle is removed after every request so it can be added again next time. Its
        // connections stay cached in multi_.
        curl_multi_remove_handle(multi_, curl_);
        return rc;
    }

    // Answers a 401 with the alternate credentials: NTLM inside "Negotiate"
    // (what WinRM offers by default) or "NTLM", else Basic; all inside TLS.
    // A host that offers both but does not carry the NTLM handshake through
    // gets Basic. A 401 left in *round afterwards answered the credentials.
    bool logOn(const QByteArray& body, WsmanResponseParser& parser, long timeout, Round& round,
               QString* error)
    {
        QByteArray ntlmScheme;
        bool basic = false;
        QStringList offered;
        // Negotiate is preferred over NTLM whatever the order of the challenges. For example,
        // challenges "NTLM", "Negotiate" and "Basic" give ntlmScheme "Negotiate" and basic true.
        for (const QByteArray& challenge : std::as_const(round.challenges)) {
            const QByteArray scheme = challenge.split(' ').first();
            offered << QString::fromLatin1(scheme);
            if (scheme.compare("Negotiate", Qt::CaseInsensitive) == 0)
                ntlmScheme = "Negotiate";
            else if (scheme.compare("NTLM", Qt::CaseInsensitive) == 0 && ntlmScheme.isEmpty())
                ntlmScheme = "NTLM";
            else if (scheme.compare("Basic", Qt::CaseInsensitive) == 0)
                basic = true;
        }
        if (!ntlmScheme.isEmpty()) {
            // Once NTLM is taken, later requests no longer send Basic up front.
            basicHeader_.clear();
            // The first NTLM message. A 401 carrying the host's challenge is expected back.
            round = perform(body, parser, ntlmScheme + ' ' + ntlm::negotiateMessage().toBase64(), timeout);
            // Any other answer ends the logon here. exchange then handles it like any answer,
            // including a success without a second step.
            if (round.rc != CURLE_OK || round.status != 401)
                return true;  // the caller reports what came back
            QByteArray challenge;
            // The last WWW-Authenticate value of the chosen scheme gives the challenge; it stays
            // empty if none came or its base64 is empty.
            for (const QByteArray& value : std::as_const(round.challenges)) {
                const qsizetype space = value.indexOf(' ');
                if (space > 0 && value.first(space).compare(ntlmScheme, Qt::CaseInsensitive) == 0)
                    challenge = QByteArray::fromBase64(value.mid(space + 1).trimmed());
            }
            ntlm::Identity identity = ntlm::identityFromLogon(credentials_->user, credentials_->password);
            // The workstation is the first label of this computer's name, upper-cased; for
            // example, "build7.lan" becomes "BUILD7".
            identity.workstation = QSysInfo::machineHostName().section(u'.', 0, 0).toUpper();
            // An 8-byte client challenge filled from the system's secure random generator.
            QByteArray clientChallenge(8, '\0');
            const quint64 random = QRandomGenerator::system()->generate64();
            std::memcpy(clientChallenge.data(), &random, 8);
            const QByteArray answer =
                ntlm::authenticateMessage(challenge, identity, clientChallenge, ntlm::currentFileTime());
            // An empty answer means the challenge was missing or could not be read.
            if (!answer.isEmpty()) {
                // The third request carries the answer. A 401 to it stays in round, and httpError
                // then reports it as refused credentials.
                round = perform(body, parser, ntlmScheme + ' ' + answer.toBase64(), timeout);
                return true;
            }
            if (!basic) {
                *error = challenge.isEmpty()
                    ? QStringLiteral("Access is denied: the host did not complete the NTLM logon "
                                     "(it sent no NTLM challenge) and offers no Basic logon (HTTP 401)")
                    : QStringLiteral("Access is denied: the host did not complete the NTLM logon "
                                     "(its NTLM challenge cannot be read) and offers no Basic logon "
                                     "(HTTP 401)");
                return false;
            }
        }
        // The Basic header is cached in basicHeader_, so exchange sends it with every later
        // request.
        if (basic) {
            basicHeader_ = "Basic " + (credentials_->user + u':' + credentials_->password).toUtf8().toBase64();
            round = perform(body, parser, basicHeader_, timeout);
            return true;
        }
        *error = QStringLiteral("Access is denied: the host offers no logon with a user name and "
                                "password (it offers: %1) (HTTP 401)")
                     .arg(offered.isEmpty() ? QStringLiteral("nothing") : offered.join(QStringLiteral(", ")));
        return false;
    }

    // The data pointer is the current Round's logonSent, or null outside perform. Any outgoing
    // header block with an Authorization line sets it.
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* logonSent)
    {
        if (type == CURLINFO_HEADER_OUT && logonSent) {
            for (const QByteArray& line : QByteArray(data, qsizetype(size)).split('\n')) {
                // The length test requires text after the colon, so a bare "Authorization:" does
                // not count.
                if (line.size() > 14 && line.first(14).compare("Authorization:", Qt::CaseInsensitive) == 0)
                    *static_cast<bool*>(logonSent) = true;
            }
        }
        return 0;
    }

    // Collects the WWW-Authenticate values of the latest answer. A status line clears them, so
    // after libcurl's own logon rounds only the final answer's challenges remain.
    static size_t onHeader(char* data, size_t size, size_t count, void* context)
    {
        auto* challenges = static_cast<QList<QByteArray>*>(context);
        const size_t length = size * count;
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/"))
            challenges->clear();  // a new answer begins
        else if (line.size() > 17 && line.first(17).compare("WWW-Authenticate:", Qt::CaseInsensitive) == 0)
            challenges->append(line.mid(17).trimmed());
        return length;
    }

    // Sends 200 data to the parser and keeps any other body for httpError. Returning fewer bytes
    // than given makes libcurl abort with a write error.
    static size_t onData(char* data, size_t size, size_t count, void* context)
    {
        auto* sink = static_cast<Sink*>(context);
        const size_t length = size * count;
        long status = 0;
        curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
        // A new status means a new answer within the same transfer, so the byte count and the kept
        // body start again from zero.
        if (status != sink->status) {
            // An authentication round's answer is followed by the real one.
            sink->status = status;
            sink->other.clear();
            sink->bytes = 0;
        }
        sink->bytes += qint64(length);
        // The limit counts only the bytes of the current answer.
        if (sink->bytes > sink->limit) {
            sink->tooLarge = true;
            return 0;
        }
        if (status == 200)
            return sink->parser->feed(QByteArrayView(data, qsizetype(length))) ? length : 0;
        sink->other.append(data, qsizetype(length));
        return length;
    }

    // Turns a libcurl failure into a message. libcurl's error buffer is preferred as detail, and
    // known codes get wording that says what to check on the host.
    QString curlError(CURLcode rc) const
    {
        QString text = QString::fromUtf8(curl_easy_strerror(rc));
        const QString detail = QString::fromUtf8(errorBuffer_).trimmed();
        if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_ISSUER_ERROR)
            return untrustedCertificateText(host_, detail.isEmpty() ? text : detail, certificateNames());
        if (rc == CURLE_SSL_CACERT_BADFILE) {
            return QStringLiteral("Corvatrix cannot read the certification authorities it trusts from %1. "
                                  "Detail: %2")
                .arg(options_.caFile.isEmpty() ? QStringLiteral("this computer's store") : options_.caFile,
                     detail.isEmpty() ? text : detail);
        }
        if (rc == CURLE_COULDNT_CONNECT) {
            return QStringLiteral("Nothing answers on the HTTPS port %1 of %2: WinRM's HTTPS listener must be "
                                  "set up there and the port open in its firewall")
                       .arg(options_.port)
                       .arg(host_)
                + QStringLiteral(" (README: Preparing real Windows hosts).");
        }
        if (rc == CURLE_PARTIAL_FILE)
            return QStringLiteral("The host cut its answer short: the connection closed before all of it had arrived");
        if (rc == CURLE_GOT_NOTHING)
            return QStringLiteral("The host closed the connection without answering");
        // A generic error adds the buffer's detail only when it says more than the code's own
        // text.
        if (!detail.isEmpty() && detail != text)
            text += QStringLiteral(": ") + detail;
        return text;
    }

    // The names the host's certificate is issued to: its alternative names,
    // else its common name.
    QStringList certificateNames() const
    {
        curl_certinfo* info = nullptr;
        if (curl_easy_getinfo(curl_, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1)
            return {};
        QStringList names;
        QString subject;
        for (const curl_slist* field = info->certinfo[0]; field; field = field->next) {
            const QString text = QString::fromUtf8(field->data);
            const qsizetype colon = text.indexOf(u':');
            const QStringView key = QStringView(text).left(colon);
            if (key == u"X509v3 Subject Alternative Name") {
                // For example, "DNS:hostA, DNS:hostB" gives hostA and hostB; entries of other
                // kinds are skipped.
                for (const QString& entry : text.mid(colon + 1).split(u',')) {
                    const QString name = entry.trimmed();
                    if (name.startsWith(QLatin1StringView("DNS:")))
                        names << name.mid(4);
                    else if (name.startsWith(QLatin1StringView("IP Address:")))
                        names << name.mid(11);
                }
            } else if (key == u"Subject") {
                subject = text.mid(colon + 1);
            }
        }
        if (names.isEmpty()) {
            // Only used without alternative names. For example, a subject "CN=hostA, O=Org" or
            // "/O=Org/CN=hostA" gives hostA.
            static const QRegularExpression commonName(QStringLiteral("(?:^|[,/])\\s*CN\\s*=\\s*([^,/]+)"));
            const auto match = commonName.match(subject);
            if (match.hasMatch())
                names << match.captured(1).trimmed();
        }
        return names;
    }

    // A 401 to requests that carried no logon: without alternate credentials
    // only a Kerberos ticket logs on, and there was none to use.
    static QString noLogonText(const QList<QByteArray>& challenges)
    {
        QStringList offered;
        bool kerberos = false;
        for (const QByteArray& challenge : challenges) {
            const QByteArray scheme = challenge.split(' ').first();
            offered << QString::fromLatin1(scheme);
            kerberos = kerberos || scheme.compare("Negotiate", Qt::CaseInsensitive) == 0
                || scheme.compare("Kerberos", Qt::CaseInsensitive) == 0;
        }
        const QString text = QStringLiteral("Access is denied: no logon was available for the host (HTTP 401): "
                                            "Use Alternate Credentials is not ticked, and ");
        // An offer of Negotiate or Kerberos, or no challenge at all, points to a missing ticket.
        // Otherwise the schemes offered are listed.
        if (kerberos || offered.isEmpty())
            return text + QStringLiteral("there is no Kerberos ticket to log on with. Tick Use Alternate "
                                         "Credentials in the Settings, or get a ticket (kinit; list the host by "
                                         "its DNS name).");
        return text + QStringLiteral("the host offers no Kerberos logon (it offers: %1). Tick Use Alternate "
                                     "Credentials in the Settings.").arg(offered.join(QStringLiteral(", ")));
    }

    // A non-200 body is read as SOAP first. A fault's description wins over any text based on the
    // status, and it is handed to the caller through faultOut when asked for.
    QString httpError(const Round& round, std::optional<WsmanFault>* faultOut) const
    {
        const long status = round.status;
        const QByteArray& body = round.sink.other;
        if (!body.isEmpty()) {
            WsmanResponseParser faultParser;
            faultParser.feed(body);
            faultParser.finish();
            if (faultParser.fault()) {
                if (faultOut)
                    *faultOut = faultParser.fault();
                return faultParser.fault()->description();
            }
            if (faultParser.refused())
                return faultParser.errorString();
        }
        switch (status) {
        case 401:
            // With credentials, a 401 left after logOn answered the user name and password
            // themselves.
            if (credentials_)
                return QStringLiteral("Access is denied: the host refused the user name or password (HTTP 401)");
            if (round.logonSent)
                return QStringLiteral("Access is denied: the host did not accept the Kerberos logon (HTTP 401)");
            return noLogonText(round.challenges);
        case 413:
            return QStringLiteral("The request is larger than the host accepts (HTTP 413)");
        default:
            return QStringLiteral("The host answered HTTP %1").arg(status);
        }
    }

    WsmanOptions options_;
    std::optional<WmiCredentials> credentials_;
    CURL* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    QByteArray url_;
    QString endpoint_;
    QString host_;
    QByteArray caFile_;
    QByteArray basicHeader_;  // sent with every request once Basic was taken
    char errorBuffer_[CURL_ERROR_SIZE];
};

// One query's result. start sends Enumerate, whose answer may already carry the first objects.
// forEach visits what is stored, then pulls page after page with the enumeration context until the
// host ends the sequence.
class WsmanObjectSet : public WmiObjectSet {
public:
    WsmanObjectSet(std::shared_ptr<WsmanSession> session, QString resourceUri,
                   const WsmanOptions& options, const QStringList& properties, Enumeration enumeration)
        : session_(std::move(session)), resourceUri_(std::move(resourceUri)), options_(options),
          store_(properties), forwardOnly_(enumeration == Enumeration::ForwardOnly)
    {
    }
    // An enumeration left before its end is released here too.
    ~WsmanObjectSet() override { release(); }

    bool start(const QString& wql, QString* error)
    {
        // The parser writes the objects of the Enumerate answer into store_.
        WsmanResponseParser parser(&store_);
        const QByteArray request =
            wsmanEnumerateEnvelope(session_->endpoint(), resourceUri_, wql, options_);
        if (session_->exchange(request, parser, error) != Exchange::Ok)
            return false;
        if (parser.kind() != WsmanResponseParser::Kind::EnumerateResponse) {
            *error = QStringLiteral("The host did not answer the query with an enumeration");
            return false;
        }
        takeContext(parser);
        return true;
    }

    bool forEach(const Visitor& visit) override
    {
        // A forward-only set drops objects once they are visited, so a second pass would have
        // nothing to show.
        if (forwardOnly_ && enumerated_) {
            error_ = QStringLiteral("A forward-only result can be enumerated once only");
            return false;
        }
        enumerated_ = true;
        // Objects already stored are visited first: from Enumerate, from earlier pulls, or
        // everything for a set kept whole. A visitor that returns false ends the walk, which
        // counts as success.
        for (qsizetype i = 0; i < store_.size(); ++i) {
            if (!visit(store_.object(i))) {
                release();
                return true;
            }
        }
        // The visited objects are dropped here, since nothing reads them again.
        if (forwardOnly_)
            store_.clearObjects();
        // A set that failed earlier reports failure again after showing what it kept.
        if (failed_)
            return false;
        int emptyPages = 0;
        while (!done_) {
            if (session_->stopRequested())
                return failWith(stoppedText());
            // The count before the pull reveals a page that added no object.
            const qsizetype before = store_.size();
            bool stoppedByVisitor = false;
            WsmanResponseParser parser(&store_);
            // The parser calls the visitor as each object arrives. Returning false stops the
            // parser, which makes exchange return Stopped.
            parser.setItemHandler([&](const WmiObject& object) {
                if (visit(object))
                    return true;
                stoppedByVisitor = true;
                return false;
            });
            QString error;
            std::optional<WsmanFault> fault;
            const QByteArray request =
                wsmanPullEnvelope(session_->endpoint(), resourceUri_, context_, options_);
            const Exchange result = session_->exchange(request, parser, &error, &fault);
            // The host replaced the context it was asked with once its answer
            // carried a new one, even when the answer is not read to its end.
            if (result != Exchange::Ok && !parser.context().isEmpty())
                context_ = parser.context();
            // A visitor that stops mid-page leaves the context open, so it is released and the set
            // is marked stopped.
            if (result == Exchange::Stopped && stoppedByVisitor) {
                abandoned();
                return true;
            }
            // A TimedOut fault means the host had nothing ready yet. The Pull is sent again with
            // the same context, up to maxTimedOutPulls times over the whole set.
            if (result == Exchange::Failed && fault && fault->subcodeName() == u"TimedOut"
                && timedOutPulls_ < options_.maxTimedOutPulls) {
                ++timedOutPulls_;  // nothing was ready yet; the context stays valid
                continue;
            }
            if (result != Exchange::Ok) {
                return failWith(error);
            }
            if (parser.kind() != WsmanResponseParser::Kind::PullResponse)
                return failWith(QStringLiteral("The host did not answer a Pull with a PullResponse"));
            // takeContext also sets done_ on EndOfSequence or when no context comes back, which
            // ends the loop.
            takeContext(parser);
            if (store_.size() == before && !done_ && ++emptyPages > kMaxEmptyPages)
                return failWith(QStringLiteral("The host keeps sending empty pages"));
            if (forwardOnly_)
                store_.clearObjects();  // visited: nothing reads them again
        }
        return true;
    }

    QString errorString() const override { return error_; }
    int propertyId(QStringView name) const override { return store_.nameId(name); }

private:
    void takeContext(const WsmanResponseParser& parser)
    {
        // An answer without a context leaves it empty, and an empty context ends the enumeration.
        context_ = parser.hasContext() ? parser.context() : QString();
        done_ = parser.endOfSequence() || context_.isEmpty();
    }

    bool failWith(const QString& error)
    {
        failed_ = true;
        error_ = error;
        release();
        return false;
    }

    // failed_ is set before release, so release keeps this error and does not write its own.
    void abandoned()
    {
        failed_ = true;
        error_ = QStringLiteral("The enumeration was stopped before its end");
        release();
    }

    // Frees the host's enumeration when it is left before its end; the host
    // allows a user only a few open ones.
    void release()
    {
        // Only an enumeration that is still open on the host needs a Release.
        if (done_ || context_.isEmpty())
            return;
        // The context is cleared and done_ set before sending, so any later release, including the
        // destructor's, does nothing.
        const QString context = context_;
        context_.clear();
        done_ = true;
        if (!failed_) {
            failed_ = true;
            error_ = QStringLiteral("The enumeration was stopped before its end");
        }
        if (session_->stopRequested())
            return;  // closing: the host's own time-out frees it
        // The Release answer is read and then ignored, and the short time-out keeps a slow host
        // from holding up the caller.
        WsmanResponseParser parser;
        QString ignored;
        session_->exchange(wsmanReleaseEnvelope(session_->endpoint(), resourceUri_, context, options_),
                           parser, &ignored, nullptr, kReleaseTimeoutSeconds);
    }

    std::shared_ptr<WsmanSession> session_;
    QString resourceUri_;
    WsmanOptions options_;
    WmiObjectStore store_;
    QString context_;
    bool forwardOnly_;
    bool enumerated_ = false;
    bool done_ = false;
    bool failed_ = false;
    int timedOutPulls_ = 0;
    QString error_;
};

// Hands out one WsmanObjectSet per query, each sharing the session and its connections.
class WsmanServices : public WmiServices {
public:
    WsmanServices(std::shared_ptr<WsmanSession> session, QString resourceUri, const WsmanOptions& options)
        : session_(std::move(session)), resourceUri_(std::move(resourceUri)), options_(options)
    {
    }

    std::unique_ptr<WmiObjectSet> ExecQuery(const QString& wql, const QStringList& properties,
                                            QString* error, Enumeration enumeration) override
    {
        // The set needs the session, resource URI and options before start sends the query.
        auto set = std::make_unique<WsmanObjectSet>(session_, resourceUri_, options_, properties, enumeration);
        QString why;
        if (!set->start(wql, &why)) {
            if (error)
                *error = why;
            return nullptr;
        }
        return set;
    }

private:
    std::shared_ptr<WsmanSession> session_;
    QString resourceUri_;
    WsmanOptions options_;
};

}  // namespace

WsmanOptions WsmanOptions::fromEnvironment()
{
    WsmanOptions options;
    // An unset variable gives an empty path, and open then leaves libcurl's default trust store in
    // place.
    options.caFile = qEnvironmentVariable("SSL_CERT_FILE");
    return options;
}

QString wmiResourceUri(const QString& nameSpace)
{
    QString path = nameSpace;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return QStringLiteral("http://schemas.microsoft.com/wbem/wsman/1/wmi/") + path.toLower()
        + QStringLiteral("/*");
}

QByteArray wsmanIdentifyEnvelope()
{
    // Identify has no addressing headers and no resource, so it can be asked before any namespace
    // is known.
    return QByteArrayLiteral(
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:wsmid=\"http://schemas.dmtf.org/wbem/wsman/identity/1/wsmanidentity.xsd\">"
        "<s:Header/><s:Body><wsmid:Identify/></s:Body></s:Envelope>");
}

QByteArray wsmanEnumerateEnvelope(const QString& to, const QString& resourceUri, const QString& wql,
                                  const WsmanOptions& options)
{
    // OptimizeEnumeration lets the host put the first objects into the Enumerate answer. The WQL
    // is escaped as the filter's text.
    const QString body =
        QStringLiteral("<n:Enumerate><w:OptimizeEnumeration/><w:MaxElements>%1</w:MaxElements>"
                       "<w:Filter Dialect=\"%2\">%3</w:Filter></n:Enumerate>")
            .arg(options.maxElements)
            .arg(QLatin1StringView(kWqlDialect), xmlText(wql));
    return envelope(to, resourceUri, "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Enumerate",
                    options, body);
}

QByteArray wsmanPullEnvelope(const QString& to, const QString& resourceUri, const QString& context,
                             const WsmanOptions& options)
{
    // The context comes from the host's last answer and is escaped before it goes back.
    const QString body = QStringLiteral("<n:Pull><n:EnumerationContext>%1</n:EnumerationContext>"
                                        "<n:MaxElements>%2</n:MaxElements></n:Pull>")
                             .arg(xmlText(context))
                             .arg(options.maxElements);
    return envelope(to, resourceUri, "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Pull",
                    options, body);
}

QByteArray wsmanReleaseEnvelope(const QString& to, const QString& resourceUri,
                                const QString& context, const WsmanOptions& options)
{
    // Tells the host to drop the enumeration context before its end.
    const QString body =
        QStringLiteral("<n:Release><n:EnumerationContext>%1</n:EnumerationContext></n:Release>")
            .arg(xmlText(context));
    return envelope(to, resourceUri, "http://schemas.xmlsoap.org/ws/2004/09/enumeration/Release",
                    options, body);
}

WsmanLocator::WsmanLocator(WsmanOptions options) : options_(std::move(options)) {}

// Opens a session and sends Identify. On success the session is shared with the returned services
// for every query; on failure null is returned and the reason goes into *error when it is given.
std::unique_ptr<WmiServices> WsmanLocator::ConnectServer(
    const QString& host, const QString& nameSpace, const std::optional<WmiCredentials>& credentials,
    QString* error)
{
    QString why;
    auto session = std::make_shared<WsmanSession>(options_, credentials);
    if (!session->open(host, &why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    // Identify needs no resource; asked with authentication it proves that
    // the host is there, speaks WS-Management and accepts the logon.
    WsmanResponseParser parser;
    std::optional<WsmanFault> fault;
    if (session->exchange(wsmanIdentifyEnvelope(), parser, &why, &fault) != Exchange::Ok) {
        // A host that answers with another fault did let us in.
        if (!fault || fault->subcodeName() == u"AccessDenied") {
            if (error)
                *error = why;
            return nullptr;
        }
    }
    // The namespace is only turned into the resource URI here; it is first used by the Enumerate
    // of the first query.
    return std::make_unique<WsmanServices>(std::move(session), wmiResourceUri(nameSpace), options_);
}

}  // namespace corvatrix
