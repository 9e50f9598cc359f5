/*
 * Unit tests for building an event lookup address from a base address, event code and source, and
 * for laying out the details text of one event. The address tests fix the query order EvtSrc,
 * EvtID, ProdName, action, and show which characters are percent-encoded. The details test fills
 * every field and compares the whole CR LF text.
 */
#include "event_details.h"
#include "event_lookup.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace corvatrix;

TEST(EventLookupUrlTest, ValuesStandAsTheyAreInTheFixedQuery)
{
    EXPECT_EQ(EventLookupUrl(QStringLiteral("http://maker.test"), QStringLiteral("7036"),
                             QStringLiteral("Service Control Manager")),
              "http://maker.test/cgi-bin/corvtx.pl?EvtSrc=Service Control Manager&EvtID=7036"
              "&ProdName=Windows Operating System&action=corvatrix");
    // A trailing slash on the base is not doubled. Empty code and source still keep their keys,
    // with empty values.
    EXPECT_EQ(EventLookupUrl(QStringLiteral("http://maker.test/"), QString(), QString()),
              "http://maker.test/cgi-bin/corvtx.pl?EvtSrc=&EvtID=&ProdName=Windows Operating System&action=corvatrix");
}

// "+" becomes %2B, "%" becomes %25, "#" becomes %23 and "&" becomes %26, while spaces stay
// literal.
TEST(EventLookupUrlTest, CharactersThatWouldReshapeTheQueryAreEncoded)
{
    // A source read from a host must not add keys, cut the query or turn into blanks.
    EXPECT_EQ(EventLookupUrl(QStringLiteral("http://m"), QStringLiteral("1&action=x"), QStringLiteral("C++ 100% #1")),
              "http://m/cgi-bin/corvtx.pl?EvtSrc=C%2B%2B 100%25 %231&EvtID=1%26action=x"
              "&ProdName=Windows Operating System&action=corvatrix");
}

TEST(EventLookupUrlTest, HandedToTheDesktopAsTheSameAddress)
{
    const QUrl url = EventLookupAddress(QStringLiteral("http://maker.test"), QStringLiteral("529"),
                                        QStringLiteral("Security & Audit"));
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.host(), "maker.test");
    EXPECT_EQ(url.path(), "/cgi-bin/corvtx.pl");
    EXPECT_EQ(url.query(QUrl::FullyDecoded),
              "EvtSrc=Security & Audit&EvtID=529&ProdName=Windows Operating System&action=corvatrix");
    // FullyDecoded gives back the bare "&" in the source, while PrettyDecoded keeps it as %26, so
    // the query still splits into four keys.
    EXPECT_EQ(url.query(QUrl::PrettyDecoded),
              "EvtSrc=Security %26 Audit&EvtID=529&ProdName=Windows Operating System&action=corvatrix");
}

TEST(EventDetailsTextTest, EightLabelledLinesWithoutAFinalLineEnd)
{
    EventDetailsFields f;
    f.caption = QStringLiteral("Security Log: ");
    f.type = QStringLiteral("audit failure");
    f.date = QStringLiteral("01/02/2024");
    f.time = QStringLiteral("10:11:12");
    f.source = QStringLiteral("Security");
    f.eventId = QStringLiteral("529");
    f.user = QStringLiteral("N/A");
    f.computer = QStringLiteral("PC1");
    // Each "~" in the raw text becomes CR LF, as the Message line below shows.
    f.description = detailsDescription(QStringLiteral("Logon failure~Reason: bad password"));
    // The caption "Security Log: " loses its colon but keeps the space. Date and time are joined
    // by one space. The longer labels take one tab instead of two.
    EXPECT_EQ(EventDetailsText(f),
              "Host:\t\tPC1\r\n"
              "Log:\t\tSecurity Log \r\n"
              "Type:\t\taudit failure\r\n"
              "Date:\t\t01/02/2024 10:11:12\r\n"
              "Source:\t\tSecurity\r\n"
              "Event Code:\t529\r\n"
              "Username:\tN/A\r\n"
              "Message:\tLogon failure\r\nReason: bad password");
}
