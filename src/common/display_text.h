#pragma once

#include <QString>

namespace corvatrix {

// A host's texts (names, fault reasons) are outside input: shown in a
// status panel or written into a one-line log entry, they are cut to a
// readable length and cannot break the line.

// At most maxChars characters of text, with "…" where it was cut; a
// surrogate pair is never split.
QString boundedText(const QString& text, qsizetype maxChars);

// Control characters written visibly, so that the text stays on one line
// and cannot steer what shows it: NUL, CR, LF and TAB as \0, \r, \n and \t,
// the others (ESC, DEL, the C1 controls) as \x and two hex digits.
QString oneLineText(const QString& text);

// The longest fault text a status panel or an activity-log line takes.
inline constexpr qsizetype kMaxShownFaultChars = 2000;

}  // namespace corvatrix
