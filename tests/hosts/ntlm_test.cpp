/*
 * Checks the NTLM functions against the published NTLMv2 example. It covers the NTOWFv2 key and NT
 * proof string, an authenticate message built as the answer to a hand-made challenge message, and
 * the splitting of logon texts into domain and user. challengeMessage builds the input, and
 * fieldOf reads single fields back out of the answer so each one can be compared on its own.
 */
#include "ntlm.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace corvatrix::ntlm {
namespace {

// The NTLMv2 example of the protocol's published documentation.
const Identity kUser{QStringLiteral("User"), QStringLiteral("Domain"), QStringLiteral("Password"), {}};
const QByteArray kServerChallenge = QByteArray::fromHex("0123456789abcdef");
const QByteArray kClientChallenge = QByteArray::fromHex("aaaaaaaaaaaaaaaa");
const QByteArray kTargetInfo = QByteArray::fromHex(
    "02000c0044006f006d00610069006e00"    // NetBIOS domain "Domain"
    "01000c005300650072007600650072000000"  // NetBIOS computer "Server"
    "0000");

// Lays out a type 2 message in little-endian fields: signature, type, an empty target name, fixed
// flags, the server challenge, eight zero bytes, then the target-info length twice with offset 48,
// where the target info follows at once.
QByteArray challengeMessage(const QByteArray& targetInfo)
{
    QByteArray m("NTLMSSP\0", 8);
    // Appends any integer as sizeof(value) little-endian bytes, so quint16 gives 2 bytes and
    // quint32 gives 4.
    auto put = [&](auto value) {
        char b[sizeof(value)];
        qToLittleEndian(value, b);
        m.append(b, sizeof(value));
    };
    put(quint32(2));
    // Length and maximum length 0 with offset 48, the size of the header, since no target-name
    // bytes follow.
    put(quint16(0)); put(quint16(0)); put(quint32(48));  // target name: none
    put(quint32(0xe2898215));
    m.append(kServerChallenge);
    // These eight bytes end at offset 39, which puts the target-info length at offset 40.
    m.append(QByteArray(8, '\0'));
    put(quint16(targetInfo.size())); put(quint16(targetInfo.size())); put(quint32(48));
    m.append(targetInfo);
    return m;
}

// Reads a 2-byte length, skips the 2-byte maximum length and reads a 4-byte offset, all starting
// at at, and returns those bytes; message must hold at least at + 8 bytes.
QByteArray fieldOf(const QByteArray& message, int at)
{
    const quint16 length = qFromLittleEndian<quint16>(message.constData() + at);
    const quint32 offset = qFromLittleEndian<quint32>(message.constData() + at + 4);
    return message.mid(offset, length);
}

TEST(Ntlm, PublishedNtlmV2Vectors)
{
    const QByteArray key = ntowfv2(kUser);
    EXPECT_EQ(key.toHex(), "0c868a403bfd7a93a3001ef22ef02e3f");
    EXPECT_EQ(ntProofString(key, kServerChallenge, clientBlob(0, kClientChallenge, kTargetInfo)).toHex(),
              "68cd0ab851e51c96aabc927bebef6a1c");
}

TEST(Ntlm, AuthenticateMessageAnswersTheChallenge)
{
    const QByteArray message =
        authenticateMessage(challengeMessage(kTargetInfo), kUser, kClientChallenge, 0);
    ASSERT_GE(message.size(), 64);
    EXPECT_TRUE(message.startsWith(QByteArray("NTLMSSP\0\3\0\0\0", 12)));
    // Offsets 12, 20, 28 and 36 hold the pairs for the LM answer, NT answer, domain and user; this
    // LM answer ends with the client challenge.
    EXPECT_EQ(fieldOf(message, 12).toHex(), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");  // LMv2
    // The first 16 bytes of the NT answer are the proof string checked in the first test.
    EXPECT_EQ(fieldOf(message, 20).left(16).toHex(), "68cd0ab851e51c96aabc927bebef6a1c");
    // Names travel as UTF-16LE, each ASCII letter followed by a zero byte.
    EXPECT_EQ(fieldOf(message, 28), QByteArray("D\0o\0m\0a\0i\0n\0", 12));
    EXPECT_EQ(fieldOf(message, 36), QByteArray("U\0s\0e\0r\0", 8));

    // With the host's time stamp, its time goes into the blob and the LM answer is empty.
    QByteArray withTime = QByteArray::fromHex("07000800") + QByteArray::fromHex("0102030405060708") + kTargetInfo;
    const QByteArray timed = authenticateMessage(challengeMessage(withTime), kUser, kClientChallenge, 42);
    EXPECT_EQ(fieldOf(timed, 12), QByteArray(24, '\0'));
    // Skips the 16-byte proof and the blob's first 8 bytes to reach the time stamp the host sent.
    EXPECT_EQ(fieldOf(timed, 20).mid(16 + 8, 8).toHex(), "0102030405060708");

    EXPECT_TRUE(authenticateMessage("NTLMSSP", kUser, kClientChallenge, 0).isEmpty());
    QByteArray lying = challengeMessage(kTargetInfo);
    // Byte 40 is the low byte of the target-info length, so the length now runs past the bytes
    // present.
    lying[40] = char(0xff);  // target info longer than the message
    EXPECT_TRUE(authenticateMessage(lying, kUser, kClientChallenge, 0).isEmpty());
}

TEST(Ntlm, LogonTexts)
{
    // A backslash splits domain from user; a name with @ stays whole as the user with an empty
    // domain.
    const Identity domainUser = identityFromLogon(QStringLiteral("CORP\\auditor"), QStringLiteral("pw"));
    EXPECT_EQ(domainUser.domain, u"CORP");
    EXPECT_EQ(domainUser.user, u"auditor");
    const Identity upn = identityFromLogon(QStringLiteral("auditor@corp.example"), QStringLiteral("pw"));
    EXPECT_EQ(upn.domain, u"");
    EXPECT_EQ(upn.user, u"auditor@corp.example");
}

}  // namespace
}  // namespace corvatrix::ntlm
