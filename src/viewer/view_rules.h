#pragma once

#include "event_record.h"
#include "event_types.h"

#include <QByteArrayView>
#include <QStringList>

#include <optional>
#include <string>
#include <unordered_map>

namespace corvatrix {

// TypeFilter: the ticked state of the eight type boxes; all ticked at start.
struct TypeFilter {
    bool sysInformations = true;
    bool sysWarnings = true;
    bool sysErrors = true;
    bool appInformations = true;
    bool appWarnings = true;
    bool appErrors = true;
    bool secSucc = true;
    bool secFail = true;
};

// Whether a log accepts a type, and if so the state of the box that governs
// it. Audit failures belong to the Application log (under its error box) only
// when `appAuditFailures` is set.
std::optional<bool> typeBoxTicked(const TypeFilter& boxes, LogKind kind, EventType type, bool appAuditFailures);

// What a load reads from the window: the boxes, the two menu options and the
// alert and ignore lists.
struct ViewRules {
    TypeFilter boxes;
    bool hideIgnored = false;  // "Hide Ignored Event Codes": IgnoreFilter
    bool highlight = false;    // "Highlight Alert Patterns": AlertHighlight
    QStringList ignoreList;
    QStringList alertList;
};

// Entries of the alert or ignore list, matched against an event code as whole
// texts without regard to case; an entry standing twice counts twice.
class CodeList {
public:
    CodeList() = default;
    explicit CodeList(const QStringList& entries);
    bool isEmpty() const { return counts_.empty(); }
    // How many entries equal the code.
    int count(QByteArrayView utf8Code) const;

private:
    std::unordered_map<std::string, int> counts_;  // folded UTF-8 → entries
};

}  // namespace corvatrix
