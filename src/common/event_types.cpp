/*
 * Maps a record's Type text to an EventType, and an EventType to its list image number. Both
 * EventTypeNames overloads compare the whole text, case-folded, with the already folded words of
 * kTypeWords. The byte overload folds pure-ASCII input itself in a fixed stack buffer and passes
 * any other input to the text overload, which folds it with foldCase. DetailsTypeImage uses its
 * own table and plain lower-casing, apart from those.
 */
#include "event_types.h"

#include <array>
#include <cstring>

namespace corvatrix {

namespace {

// One spelling of a type name. Each type has two entries, and a lookup scans kTypeWords in order
// and takes the first whole-text match.
struct TypeWord {
    const char* folded;  // UTF-8, already case-folded
    EventType type;
};

constexpr std::array<TypeWord, 10> kTypeWords{{
    {"information", EventType::Information},
    {"informationen", EventType::Information},
    {"warning", EventType::Warning},
    {"warnung", EventType::Warning},
    {"error", EventType::Error},
    {"fehler", EventType::Error},
    {"audit success", EventType::AuditSuccess},
    {"\xc3\xbc" "berwachung erfolgreich", EventType::AuditSuccess},
    {"audit failure", EventType::AuditFailure},
    {"\xc3\xbc" "berwachungsfehler", EventType::AuditFailure},
}};

// Longer than any type word, even in UTF-16 code units.
constexpr qsizetype kLongestWord = 24;

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

int typeIcon(EventType type)
{
    switch (type) {
    case EventType::Information: return kIconInformation;
    case EventType::Warning: return kIconWarning;
    case EventType::Error: return kIconError;
    case EventType::AuditSuccess: return kIconAuditSuccess;
    case EventType::AuditFailure: return kIconAuditFailure;
    }
    // Reached only for a value outside the enumerators, such as an int cast to EventType; 0 is
    // none of the TypeIcon numbers.
    return 0;
}

QString foldCase(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = text[i].unicode();
        // An unpaired surrogate is folded as a code unit of its own rather than dropped, so every
        // input code point gives exactly one output code point.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            out.append(QChar(QChar::highSurrogate(folded)));
            out.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            out.append(QChar(static_cast<char16_t>(folded)));
        }
    }
    return out;
}

std::optional<EventType> EventTypeNames(QStringView text)
{
    // Rejects long text before foldCase allocates.
    if (text.size() > kLongestWord)
        return std::nullopt;
    const QString folded = foldCase(text);
    for (const TypeWord& word : kTypeWords) {
        if (folded == QString::fromUtf8(word.folded))
            return word.type;
    }
    return std::nullopt;
}

std::optional<EventType> EventTypeNames(QByteArrayView utf8)
{
    // Bytes at or above 0x80 need Unicode case folding, so only this path converts and allocates.
    if (!isAscii(utf8))
        return EventTypeNames(QStringView(QString::fromUtf8(utf8)));
    // Plain ASCII folds to ASCII lower case; no allocation on the hot path.
    if (utf8.size() > kLongestWord)
        return std::nullopt;
    char lower[kLongestWord];
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Only A to Z change, so "Audit Success" becomes "audit success" and matches, while every
        // other ASCII byte is kept as it is.
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    for (const TypeWord& word : kTypeWords) {
        const size_t length = std::strlen(word.folded);
        // The lengths are compared first, so a prefix such as "warn" never matches "warning".
        if (length == static_cast<size_t>(utf8.size()) && std::memcmp(lower, word.folded, length) == 0)
            return word.type;
    }
    return std::nullopt;
}

int DetailsTypeImage(const QString& typeText)
{
    struct Rule {
        const char* english;
        const char* german;
        int picture;
    };
    // First match in this order wins.
    static const Rule kRules[] = {
        {"warning", "warnung", 1},
        {"information", "informationen", 3},
        {"error", "fehler", 2},
        {"audit success", "\xc3\x9c" "berwachung erfolgreich", 4},
        {"audit failure", "\xc3\x9c" "berwachungsfehler", 5},
    };
    // Uses toLower on both sides rather than foldCase, so it can judge a character differently
    // from EventTypeNames where its lower-case and case-folded forms differ.
    const QString type = typeText.toLower();
    for (const Rule& rule : kRules) {
        if (type == QString::fromUtf8(rule.english).toLower() || type == QString::fromUtf8(rule.german).toLower())
            return rule.picture;
    }
    return 0;
}

}  // namespace corvatrix
