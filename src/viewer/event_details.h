#pragma once

#include <QString>

namespace corvatrix {

// The Event Details window's fields as they stand.
struct EventDetailsFields {
    QString caption;      // the window's caption
    QString type;         // lblType
    QString date;         // lbldate
    QString time;         // lblTime
    QString source;       // lblSource
    QString eventId;      // lblEventID
    QString user;         // lblUser
    QString computer;     // lblComputer
    QString description;  // txtDesc
};

// A stored message as the window shows it: every "~" becomes a line break (CR LF).
QString detailsDescription(const QString& message);

// EventDetailsText: the clipboard text, eight labelled lines joined by CR LF.
QString EventDetailsText(const EventDetailsFields& fields);

}  // namespace corvatrix
