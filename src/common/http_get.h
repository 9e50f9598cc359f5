#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace corvatrix {

struct HttpResult {
    bool ok = false;       // transfer done and HTTP status 200
    int httpStatus = 0;    // 0 when no answer was received
    QByteArray body;
    QString error;         // why it failed, for the user
};

// A short blocking GET of one small file.
class HttpGet {
public:
    virtual ~HttpGet() = default;
    virtual HttpResult get(const QString& url) = 0;
    // A transfer under way ends soon after the flag is set (the window that
    // waits for it is closing).
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

protected:
    bool stopRequested() const { return stop_ && stop_->load(); }
    const std::atomic<bool>* stop_ = nullptr;
};

// libcurl: bounded time-outs, at most three redirects (http and https only,
// never from https back to http), certificate checks always on (system trust
// store plus the CA file named by SSL_CERT_FILE when set), and an answer
// larger than 64 KiB counts as a failure.
class CurlHttpGet : public HttpGet {
public:
    explicit CurlHttpGet(int timeoutSeconds = 15);
    HttpResult get(const QString& url) override;

private:
    int timeoutSeconds_;
};

}  // namespace corvatrix
