/*
 * Builds the Event Details window's texts: the shown message and the clipboard copy.
 */
#include "event_details.h"

#include <QStringList>

namespace corvatrix {

QString detailsDescription(const QString& message)
{
    return QString(message).replace(u'~', QStringLiteral("\r\n"));
}

QString EventDetailsText(const EventDetailsFields& fields)
{
    // The Log line is the caption with every colon removed. Date and time share one line,
    // separated by a space.
    const QStringList lines{
        QStringLiteral("Host:\t\t") + fields.computer,
        QStringLiteral("Log:\t\t") + QString(fields.caption).remove(u':'),
        QStringLiteral("Type:\t\t") + fields.type,
        QStringLiteral("Date:\t\t") + fields.date + u' ' + fields.time,
        QStringLiteral("Source:\t\t") + fields.source,
        QStringLiteral("Event Code:\t") + fields.eventId,
        QStringLiteral("Username:\t") + fields.user,
        QStringLiteral("Message:\t") + fields.description,
    };
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace corvatrix
