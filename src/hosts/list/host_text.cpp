/*
 * Builds the fixed texts of the host list and the custom audit: host counts, names stripped of
 * backslash pairs, and dates in month/day/year order.
 */
#include "host_text.h"

namespace corvatrix {

QString hostCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" hosts");
}

QString withoutBackslashPairs(const QString& itemText)
{
    // Only pairs go: a name with two leading backslashes loses both, and one with three keeps one.
    return QString(itemText).remove(QStringLiteral("\\\\"));
}

QString auditDateText(const QDate& date)
{
    // Fixed order and digits, whatever the user's locale.
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

QString customAuditSummary(const QDate& date, bool specificDate)
{
    if (specificDate)
        return QStringLiteral("Perform audit for: ") + auditDateText(date);
    return QStringLiteral("Perform audit from: ") + auditDateText(date) + QStringLiteral(" onwards");
}

}  // namespace corvatrix
