/*
 * Answers two questions for a load: whether a log takes an event type and, if so, the state of the
 * type box that governs it, and how many alert or ignore entries equal an event code regardless of
 * case. CodeList folds each entry once when it is built, and count() folds the looked-up code, so
 * both meet on folded keys.
 */
#include "view_rules.h"

namespace corvatrix {

// nullopt means the log does not take the type at all, which keeps it apart from a box that is
// merely unticked. For example, Security with Warning gives nullopt, while Application with
// AuditFailure and appAuditFailures set gives the state of appErrors.
std::optional<bool> typeBoxTicked(const TypeFilter& boxes, LogKind kind, EventType type, bool appAuditFailures)
{
    switch (kind) {
    case LogKind::Security:
        if (type == EventType::AuditSuccess)
            return boxes.secSucc;
        if (type == EventType::AuditFailure)
            return boxes.secFail;
        return std::nullopt;
    case LogKind::System:
        if (type == EventType::Information)
            return boxes.sysInformations;
        if (type == EventType::Warning)
            return boxes.sysWarnings;
        if (type == EventType::Error)
            return boxes.sysErrors;
        return std::nullopt;
    case LogKind::Application:
        if (type == EventType::Information)
            return boxes.appInformations;
        if (type == EventType::Warning)
            return boxes.appWarnings;
        if (type == EventType::Error)
            return boxes.appErrors;
        // Only with the flag does the Application log take audit failures, and then under its
        // error box rather than a box of their own.
        if (type == EventType::AuditFailure && appAuditFailures)
            return boxes.appErrors;
        return std::nullopt;
    }
    // Reached only for a LogKind value outside the three cases above.
    return std::nullopt;
}

namespace {

// If any byte is 0x80 or above, the whole code is decoded and passed through foldCase. Otherwise
// only A to Z are lowered in place, so "EventLog" becomes "eventlog" without building a QString.
std::string foldedKey(QByteArrayView utf8)
{
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii)
        return foldCase(QString::fromUtf8(utf8)).toStdString();
    std::string key(utf8.data(), static_cast<size_t>(utf8.size()));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return key;
}

}  // namespace

CodeList::CodeList(const QStringList& entries)
{
    for (const QString& entry : entries)
        ++counts_[foldCase(entry).toStdString()];
}

int CodeList::count(QByteArrayView utf8Code) const
{
    // An empty list answers 0 without folding the code.
    if (counts_.empty())
        return 0;
    const auto it = counts_.find(foldedKey(utf8Code));
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace corvatrix
