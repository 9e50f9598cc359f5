#pragma once

// Texts and host-name rules of the host list and the audit commands.

#include <QDate>
#include <QString>

namespace corvatrix {

// Panel 4: the number of listed hosts followed by " hosts" ("1 hosts" too).
QString hostCountText(qsizetype count);

// The full audits probe and audit a listed name with every "\\" pair removed,
// so a network name's leading "\\" goes.
QString withoutBackslashPairs(const QString& itemText);

// The date of a custom audit as the audit engine reads it: month/day/year,
// each without leading zeros.
QString auditDateText(const QDate& date);

// The Custom Audit dialog's summary of the date choice.
QString customAuditSummary(const QDate& date, bool specificDate);

}  // namespace corvatrix
