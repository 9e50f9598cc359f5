#pragma once

// Mail through an SMTP server: the alert mail of the scheduled audit and the
// Settings window's test mail.

#include <QString>

#include <atomic>
#include <functional>

namespace corvatrix {

struct MailMessage {
    QString server;      // txtSmtpServer: "host" or "host:port" (port 25 when none is given)
    QString sender;      // txtSender: the sender's address, also its display name
    QString recipient;   // txtRecipient
    QString subject;
    QString body;        // lines ended by CR LF
    QString attachment;  // path of a file to attach; empty for none
    QString user;        // the logon, sent only when the server asks for one; empty for none
    QString password;
};

struct MailOutcome {
    bool sent = false;
    QString reason;      // why it was not sent, in words a user understands
};

// Texts that tell how the sending goes, one at a time, as they happen.
using MailStatus = std::function<void(const QString& text)>;

class MailSender {
public:
    virtual ~MailSender() = default;
    // Blocks until the mail is sent or has failed.
    virtual MailOutcome send(const MailMessage& message, const MailStatus& status) = 0;
    // A mail under way ends unsent soon after the flag is set (the window
    // that waits for it is closing).
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

protected:
    bool stopRequested() const { return stop_ && stop_->load(); }
    const std::atomic<bool>* stop_ = nullptr;
};

// libcurl over SMTP: STARTTLS whenever the server offers it. The mail goes
// first without a logon; only a server that refuses it for want of one (and
// offers AUTH inside TLS) gets the user name and password, on a second
// connection that insists on TLS. One that wants a logon without offering
// STARTTLS is refused, with the reason: the logon never travels in clear.
// The server's certificate is checked against the system's trust store and
// the CA file named by SSL_CERT_FILE.
class SmtpMailSender : public MailSender {
public:
    SmtpMailSender();
    MailOutcome send(const MailMessage& message, const MailStatus& status) override;

private:
    QString caFile_;
};

}  // namespace corvatrix
