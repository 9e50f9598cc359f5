#pragma once

// NTLMv2 logon messages. WinRM offers "Negotiate", which takes NTLM tokens as
// they are; libcurl's own Negotiate would log on with the user's Kerberos
// ticket instead of the alternate credentials. Used only inside TLS, so no
// signing or sealing keys are derived.

#include <QByteArray>
#include <QString>

namespace corvatrix::ntlm {

struct Identity {
    QString user;
    QString domain;
    QString password;
    QString workstation;
};

// "DOMAIN\user", "user@domain.example" (kept whole, empty domain) or "user".
Identity identityFromLogon(const QString& logon, const QString& password);

// NEGOTIATE_MESSAGE.
QByteArray negotiateMessage();

// AUTHENTICATE_MESSAGE answering a CHALLENGE_MESSAGE; empty when the
// challenge cannot be read. clientChallenge: 8 random bytes; fileTime: now,
// in 100 ns units since 1601 (the host's own time stamp wins when it sends one).
QByteArray authenticateMessage(const QByteArray& challenge, const Identity& identity,
                               const QByteArray& clientChallenge, quint64 fileTime);

// Pieces, for tests against published vectors.
QByteArray ntowfv2(const Identity& identity);
QByteArray ntProofString(const QByteArray& ntowf, const QByteArray& serverChallenge,
                         const QByteArray& blob);
// The client's blob: version, time, client challenge and the host's target info.
QByteArray clientBlob(quint64 fileTime, const QByteArray& clientChallenge, const QByteArray& targetInfo);

// Now, as a Windows FILETIME.
quint64 currentFileTime();

}  // namespace corvatrix::ntlm
