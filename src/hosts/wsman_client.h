#pragma once

// WMI over WS-Management, the protocol Windows' WinRM service serves WMI with:
// HTTPS on port 5986 with certificate verification, WQL Enumerate and Pull.

#include "wmi.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace corvatrix {

struct WsmanOptions {
    int port = 5986;
    // A CA file trusted on top of the system store (libcurl does not read
    // SSL_CERT_FILE by itself).
    QString caFile;
    int connectTimeoutSeconds = 20;
    // How long the host may work on one Enumerate or Pull before answering.
    int operationTimeoutSeconds = 60;
    // Upper bound of one HTTP exchange.
    int transferTimeoutSeconds = 300;
    // Pages: WinRM's defaults would make a WQL pull fetch one instance per
    // round trip; the envelope size caps what a page holds.
    int maxElements = 2000;
    int maxEnvelopeSize = 512000;
    // A Pull the host could not fill in time keeps its context and is asked again.
    int maxTimedOutPulls = 10;
    // Set by the program when it closes: once true, a transfer under way ends
    // within a fraction of a second and every call fails with "Stopped:
    // Corvatrix is closing". Open enumerations are then left to the host's
    // own time-out. Must outlive the locator and all it returned.
    const std::atomic<bool>* stop = nullptr;

    // Defaults, with caFile taken from SSL_CERT_FILE.
    static WsmanOptions fromEnvironment();
};

class WsmanLocator : public WmiLocator {
public:
    explicit WsmanLocator(WsmanOptions options = WsmanOptions::fromEnvironment());

    // Reaches https://host:5986/wsman and checks the credentials with an
    // authenticated Identify request. With credentials: NTLM (inside the
    // "Negotiate" WinRM offers, or "NTLM"), else Basic, also when the host
    // offers both and does not carry NTLM through; only ever inside TLS.
    // Without: Negotiate with the user's Kerberos ticket.
    std::unique_ptr<WmiServices> ConnectServer(const QString& host, const QString& nameSpace,
                                               const std::optional<WmiCredentials>& credentials,
                                               QString* error) override;

private:
    WsmanOptions options_;
};

// The resource URI of WQL queries in a WMI namespace ("root\cimv2").
QString wmiResourceUri(const QString& nameSpace);

// Request envelopes.
QByteArray wsmanIdentifyEnvelope();
QByteArray wsmanEnumerateEnvelope(const QString& to, const QString& resourceUri, const QString& wql,
                                  const WsmanOptions& options);
QByteArray wsmanPullEnvelope(const QString& to, const QString& resourceUri, const QString& context,
                             const WsmanOptions& options);
QByteArray wsmanReleaseEnvelope(const QString& to, const QString& resourceUri,
                                const QString& context, const WsmanOptions& options);

}  // namespace corvatrix
