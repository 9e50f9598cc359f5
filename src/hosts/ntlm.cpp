/*
 * Builds the NTLMv2 logon messages: negotiateMessage opens the exchange, and authenticateMessage
 * reads the host's CHALLENGE_MESSAGE and answers it. The answer checks the challenge's signature
 * and type, then takes the server challenge and the target info from it. Its LMv2 and NTv2
 * responses are keyed by ntowfv2. Little-endian put and get helpers write and read every fixed
 * field, while field and timestampOf bound their reads by the size of the data they read.
 */
#include "ntlm.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QtEndian>

#include <optional>

namespace corvatrix::ntlm {

namespace {

constexpr char kSignature[] = "NTLMSSP";  // with its NUL: 8 bytes

constexpr quint32 kUnicode = 0x00000001;
constexpr quint32 kRequestTarget = 0x00000004;
constexpr quint32 kNtlm = 0x00000200;
constexpr quint32 kAlwaysSign = 0x00008000;
constexpr quint32 kExtendedSessionSecurity = 0x00080000;
constexpr quint32 kTargetInfo = 0x00800000;
constexpr quint32 k128 = 0x20000000;
constexpr quint32 k56 = 0x80000000;
// Offered in the negotiate message and used as a mask over the host's flags, so the answer claims
// no flag outside this set.
constexpr quint32 kFlags =
    kUnicode | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSessionSecurity | kTargetInfo | k128 | k56;

constexpr quint16 kAvEol = 0;
constexpr quint16 kAvTimestamp = 7;

// Writes each UTF-16 code unit low byte first, so a surrogate pair passes through as two units;
// for example, 'A' (0x0041) becomes 41 00.
QByteArray utf16le(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// No bounds check: callers make sure that at+2 or at+4 lies within the array.
quint16 get16(const QByteArray& in, qsizetype at) { return qFromLittleEndian<quint16>(in.constData() + at); }
quint32 get32(const QByteArray& in, qsizetype at) { return qFromLittleEndian<quint32>(in.constData() + at); }

QByteArray hmacMd5(const QByteArray& key, const QByteArray& data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Md5);
}

// A field of a message: length, allocated length and offset of its payload.
bool field(const QByteArray& message, qsizetype at, QByteArray* value)
{
    // The descriptor is 8 bytes: length (2), allocated length (2, unread) and offset (4). The sum
    // is taken in 64 bits, so an offset near 0xFFFFFFFF cannot wrap past the check.
    if (message.size() < at + 8)
        return false;
    const quint16 length = get16(message, at);
    const quint32 offset = get32(message, at + 4);
    if (qint64(offset) + length > message.size())
        return false;
    *value = message.mid(offset, length);
    return true;
}

// The host's time stamp from its target info, if it sent one.
std::optional<quint64> timestampOf(const QByteArray& targetInfo)
{
    // Each AV pair is an id (2), a length (2) and its value. The walk ends at MsvAvEOL or at a
    // pair that runs past the end. For example, 07 00 08 00 followed by 8 bytes yields the time
    // stamp.
    qsizetype at = 0;
    while (at + 4 <= targetInfo.size()) {
        const quint16 id = get16(targetInfo, at);
        const quint16 length = get16(targetInfo, at + 2);
        if (id == kAvEol || at + 4 + length > targetInfo.size())
            break;
        if (id == kAvTimestamp && length == 8)
            return qFromLittleEndian<quint64>(targetInfo.constData() + at + 4);
        at += 4 + length;
    }
    return std::nullopt;
}

}  // namespace

Identity identityFromLogon(const QString& logon, const QString& password)
{
    Identity identity;
    identity.password = password;
    const qsizetype slash = logon.indexOf(u'\\');
    if (slash >= 0) {
        identity.domain = logon.left(slash);
        identity.user = logon.mid(slash + 1);
    } else {
        identity.user = logon;
    }
    return identity;
}

quint64 currentFileTime()
{
    // 100 ns intervals between 1601-01-01 and 1970-01-01.
    constexpr quint64 kEpochDelta = 116444736000000000ULL;
    // Milliseconds times 10000 gives 100 ns units, so the Unix epoch itself maps to kEpochDelta.
    return kEpochDelta + quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL;
}

QByteArray negotiateMessage()
{
    // Signature, type 1, flags, then two empty 8-byte field descriptors: 32 bytes in all.
    QByteArray out(kSignature, 8);
    put32(out, 1);
    put32(out, kFlags);
    put64(out, 0);  // domain: none
    put64(out, 0);  // workstation: none
    return out;
}

QByteArray ntowfv2(const Identity& identity)
{
    const QByteArray ntHash =
        QCryptographicHash::hash(utf16le(identity.password), QCryptographicHash::Md4);
    // MD4 of the UTF-16LE password keys an HMAC-MD5 over the upper-cased user followed by the
    // domain exactly as given.
    return hmacMd5(ntHash, utf16le(identity.user.toUpper() + identity.domain));
}

QByteArray clientBlob(quint64 fileTime, const QByteArray& clientChallenge, const QByteArray& targetInfo)
{
    QByteArray blob;
    // Layout: versions 1 and 1, 6 reserved zeros, the 8-byte time, the 8-byte client challenge, 4
    // zeros, the target info, then 4 closing zeros.
    blob.append("\x01\x01", 2);
    blob.append(QByteArray(6, '\0'));
    put64(blob, fileTime);
    blob.append(clientChallenge);
    blob.append(QByteArray(4, '\0'));
    blob.append(targetInfo);
    blob.append(QByteArray(4, '\0'));
    return blob;
}

QByteArray ntProofString(const QByteArray& ntowf, const QByteArray& serverChallenge, const QByteArray& blob)
{
    return hmacMd5(ntowf, serverChallenge + blob);
}

QByteArray authenticateMessage(const QByteArray& challenge, const Identity& identity,
                               const QByteArray& clientChallenge, quint64 fileTime)
{
    // 32 bytes reach the end of the server challenge: signature 8, type 4, target-name descriptor
    // 8, flags 4 at offset 20 and challenge 8 at offset 24.
    if (challenge.size() < 32 || !challenge.startsWith(QByteArray(kSignature, 8))
        || get32(challenge, 8) != 2 || clientChallenge.size() != 8)
        return {};
    const quint32 hostFlags = get32(challenge, 20);
    const QByteArray serverChallenge = challenge.mid(24, 8);
    QByteArray targetInfo;
    // A challenge shorter than 48 bytes goes on with empty target info, but a descriptor pointing
    // outside the message rejects the whole challenge.
    if ((hostFlags & kTargetInfo) && challenge.size() >= 48 && !field(challenge, 40, &targetInfo))
        return {};

    const auto hostTime = timestampOf(targetInfo);
    const QByteArray key = ntowfv2(identity);
    const QByteArray blob = clientBlob(hostTime.value_or(fileTime), clientChallenge, targetInfo);
    const QByteArray ntResponse = ntProofString(key, serverChallenge, blob) + blob;
    // With the host's time stamp the LMv2 response is left empty (zeros).
    const QByteArray lmResponse = hostTime ? QByteArray(24, '\0')
                                           : hmacMd5(key, serverChallenge + clientChallenge) + clientChallenge;

    const QByteArray domain = utf16le(identity.domain);
    const QByteArray user = utf16le(identity.user);
    const QByteArray workstation = utf16le(identity.workstation);
    const quint32 flags = (hostFlags & kFlags) | kUnicode | kNtlm;

    // 64 = signature 8 + type 4 + six 8-byte descriptors + flags 4, so payload offsets start at
    // 64. The addField calls must follow the message's field order.
    constexpr quint32 kHeader = 64;
    QByteArray out(kSignature, 8);
    put32(out, 3);
    QByteArray payload;
    auto addField = [&](const QByteArray& value) {
        put16(out, quint16(value.size()));
        put16(out, quint16(value.size()));
        put32(out, kHeader + quint32(payload.size()));
        payload.append(value);
    };
    addField(lmResponse);
    addField(ntResponse);
    addField(domain);
    addField(user);
    addField(workstation);
    addField({});  // no session key: TLS protects the messages
    put32(out, flags);
    out.append(payload);
    return out;
}

}  // namespace corvatrix::ntlm
