/*
 * Tests the word tables that turn event type texts into types, icons and filter boxes.
 * EventTypeNames matches whole English or German words, without regard to case, from either UTF-8
 * bytes or UTF-16 text. typeIcon gives each type its list icon, and typeBoxTicked says which
 * filter box covers a type in each log. CodeList counts entries that are equal without regard to
 * case, and DetailsTypeImage gives the details pane its own picture numbers.
 */
#include "event_types.h"
#include "view_rules.h"

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

struct WordCase {
    const char* text;  // UTF-8
    // nullopt where the text must name no type.
    std::optional<EventType> type;
};

}  // namespace

TEST(EventTypeNamesTest, WholeWordsInBothLanguagesWithoutRegardToCase)
{
    // The German words are given with both a capital and a small umlaut, so matching without
    // regard to case has to cover letters beyond ASCII.
    const WordCase cases[] = {
        {"information", EventType::Information},
        {"Informationen", EventType::Information},
        {"INFORMATION", EventType::Information},
        {"warning", EventType::Warning},
        {"Warnung", EventType::Warning},
        {"WARNUNG", EventType::Warning},
        {"error", EventType::Error},
        {"ERROR", EventType::Error},
        {"Fehler", EventType::Error},
        {"audit success", EventType::AuditSuccess},
        {"Audit Success", EventType::AuditSuccess},
        {"\xc3\x9c" "berwachung erfolgreich", EventType::AuditSuccess},
        {"\xc3\x9c" "BERWACHUNG ERFOLGREICH", EventType::AuditSuccess},
        {"audit failure", EventType::AuditFailure},
        {"\xc3\xbc" "berwachungsfehler", EventType::AuditFailure},
        {"\xc3\x9c" "BERWACHUNGSFEHLER", EventType::AuditFailure},
        // Not trimmed, not partial.
        {" information", std::nullopt},
        {"error ", std::nullopt},
        {"errors", std::nullopt},
        {"audit  success", std::nullopt},
        {"Uberwachungsfehler", std::nullopt},
        {"", std::nullopt},
        {"critical", std::nullopt},
    };
    for (const WordCase& c : cases) {
        const QByteArray utf8(c.text);
        // Both overloads have to agree: the raw UTF-8 bytes and the same text decoded to UTF-16.
        EXPECT_EQ(EventTypeNames(QByteArrayView(utf8)), c.type) << c.text;
        EXPECT_EQ(EventTypeNames(QStringView(QString::fromUtf8(utf8))), c.type) << c.text;
    }
}

TEST(EventTypeNamesTest, TypeIconsOfTheEventTypes)
{
    // These are the icon numbers the loader tests expect on the rows, such as 4 for an error.
    EXPECT_EQ(typeIcon(EventType::Warning), 2);
    EXPECT_EQ(typeIcon(EventType::Information), 3);
    EXPECT_EQ(typeIcon(EventType::Error), 4);
    EXPECT_EQ(typeIcon(EventType::AuditFailure), 5);
    EXPECT_EQ(typeIcon(EventType::AuditSuccess), 6);
}

TEST(EventTypeNamesTest, EachLogAcceptsItsOwnTypesUnderItsOwnBoxes)
{
    // Three boxes are cleared; the answers of true for other types come from the defaults of
    // TypeFilter.
    TypeFilter boxes;
    boxes.sysWarnings = false;
    boxes.appErrors = false;
    boxes.secFail = false;
    using E = EventType;
    // nullopt means the log has no box for that type, so the type does not belong to that log;
    // true or false gives the state of the box that covers it.
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::System, E::Information, false), true);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::System, E::Warning, false), false);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::System, E::AuditSuccess, false), std::nullopt);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::System, E::AuditFailure, true), std::nullopt);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Security, E::AuditSuccess, false), true);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Security, E::AuditFailure, false), false);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Security, E::Error, false), std::nullopt);
    // Audit failures of the Application log fall under its error box, and only when allowed.
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Application, E::AuditFailure, false), std::nullopt);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Application, E::AuditFailure, true), false);
    boxes.appErrors = true;
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Application, E::AuditFailure, true), true);
    EXPECT_EQ(typeBoxTicked(boxes, LogKind::Application, E::AuditSuccess, true), std::nullopt);
}

TEST(EventTypeNamesTest, CodeListsCountEqualEntriesWithoutRegardToCase)
{
    // The list holds a duplicate, an entry with a blank before it, and a word beginning with a
    // capital umlaut.
    const CodeList list(QStringList{"529", "abc", "529", " 680", "\xc3\x84rger"});
    EXPECT_EQ(list.count("529"), 2);
    EXPECT_EQ(list.count("ABC"), 1);
    EXPECT_EQ(list.count("680"), 0);   // an entry with a blank before it is another text
    EXPECT_EQ(list.count(" 680"), 1);
    EXPECT_EQ(list.count("52"), 0);
    // Equality without regard to case also holds across the capital and small umlaut.
    EXPECT_EQ(list.count("\xc3\xa4RGER"), 1);
    EXPECT_EQ(list.count(""), 0);
    EXPECT_TRUE(CodeList().isEmpty());
}

TEST(DetailsTypeImageTest, OwnNumberingAfterLowerCasing)
{
    // A numbering of its own, apart from typeIcon: warning is 1 here but 2 there. An unknown word,
    // or a known one with a blank before it, gives 0.
    const std::pair<const char*, int> cases[] = {
        {"warning", 1},       {"Warnung", 1},    {"ERROR", 2},  {"fehler", 2},
        {"Information", 3},   {"informationen", 3}, {"audit success", 4},
        {"\xc3\x9c" "berwachung erfolgreich", 4}, {"AUDIT FAILURE", 5},
        {"\xc3\x9c" "BERWACHUNGSFEHLER", 5}, {"critical", 0}, {"-", 0}, {" error", 0},
    };
    for (const auto& [type, picture] : cases)
        EXPECT_EQ(DetailsTypeImage(QString::fromUtf8(type)), picture) << type;
}
