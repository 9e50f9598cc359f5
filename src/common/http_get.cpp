#include "http_get.h"

#include "curl_stop.h"
#include "program_info.h"

#include <QByteArray>

#include <curl/curl.h>

#include <algorithm>

namespace corvatrix {

namespace {

// Our files are a few bytes; a larger answer is a wrong or hostile server.
constexpr qsizetype kMaxBodyBytes = 64 * 1024;
constexpr long kMaxRedirects = 3;

void ensureCurlInitialised()
{
    // A function-local static runs exactly once, even with concurrent first callers.
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)rc;
}

struct Sink {
    QByteArray body;
    bool tooLarge = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink->body.size() + static_cast<qsizetype>(bytes) > kMaxBodyBytes) {
        sink->tooLarge = true;
        return 0;  // makes libcurl stop the transfer
    }
    sink->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

bool isHttps(const QByteArray& url)
{
    return url.trimmed().toLower().startsWith("https:");
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    ~EasyHandle() { if (h) curl_easy_cleanup(h); }
};

}  // namespace

CurlHttpGet::CurlHttpGet(int timeoutSeconds)
    : timeoutSeconds_(std::max(1, timeoutSeconds))
{
}

HttpResult CurlHttpGet::get(const QString& url)
{
    ensureCurlInitialised();
    HttpResult result;
    EasyHandle easy;
    if (!easy.h) {
        result.error = QStringLiteral("could not start a transfer");
        return result;
    }
    CURL* h = easy.h;

    Sink sink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray address = url.toUtf8();
    const QByteArray userAgent = "Corvatrix/" + programVersion().toUtf8();
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");

    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM games in a threaded program
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed below, one at a time: libcurl could only be told
    // which schemes to follow, not that https must never lead back to http.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds_));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Debian's libcurl ignores SSL_CERT_FILE; the default CA path stays trusted.
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    endTransferOnStop(h, stop_);

    CURLcode rc = CURLE_OK;
    long status = 0;
    for (long redirects = 0;; ++redirects) {
        curl_easy_setopt(h, CURLOPT_URL, address.constData());
        sink = Sink();
        errorBuffer[0] = '\0';
        rc = curl_easy_perform(h);
        status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        const char* location = nullptr;
        if (rc != CURLE_OK || sink.tooLarge || status / 100 != 3
            || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            break;
        if (redirects == kMaxRedirects) {
            rc = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        // An answer that came over TLS is only worth something if every hop did.
        const QByteArray next(location);
        if (isHttps(address) && !isHttps(next)) {
            result.httpStatus = static_cast<int>(status);
            result.error = QStringLiteral("not following a redirect from https to plain http (%1)")
                               .arg(QString::fromUtf8(next));
            return result;
        }
        address = next;
    }
    result.httpStatus = static_cast<int>(status);

    if (rc != CURLE_OK && stopRequested()) {
        result.error = QStringLiteral("Stopped: Corvatrix is closing");
        return result;
    }
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.error = QStringLiteral("the answer is larger than %1 KiB").arg(kMaxBodyBytes / 1024);
        return result;
    }
    if (rc != CURLE_OK) {
        result.error = QString::fromUtf8(curl_easy_strerror(rc));
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (!detail.isEmpty() && detail != result.error)
            result.error += QStringLiteral(": ") + detail;
        return result;
    }
    if (status != 200) {
        result.error = QStringLiteral("HTTP status %1").arg(status);
        return result;
    }
    result.ok = true;
    result.body = std::move(sink.body);
    return result;
}

}  // namespace corvatrix
