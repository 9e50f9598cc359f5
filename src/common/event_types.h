#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace corvatrix {

// The event types a record's Type field can name.
enum class EventType { Information, Warning, Error, AuditSuccess, AuditFailure };

// TypeIcon: image numbers of the list images shared by the host list and the
// three event lists.
enum TypeIcon : int {
    kIconHost = 1,
    kIconWarning = 2,
    kIconInformation = 3,
    kIconError = 4,
    kIconAuditFailure = 5,
    kIconAuditSuccess = 6,
    kIconHostAuditOk = 7,
    kIconHostAuditError = 8,
};

int typeIcon(EventType type);

// EventTypeNames: "information"/"Informationen", "warning"/"Warnung",
// "error"/"Fehler", "audit success"/"Überwachung erfolgreich",
// "audit failure"/"Überwachungsfehler", compared with the whole text,
// without regard to case and without trimming.
std::optional<EventType> EventTypeNames(QStringView text);
std::optional<EventType> EventTypeNames(QByteArrayView utf8);

// The text with every character case-folded one for one, the equality that
// QString::compare(..., Qt::CaseInsensitive) uses.
QString foldCase(QStringView text);

// DetailsTypeImage: the picture number of the Event Details window for a type
// text (1 warning, 2 error, 3 information, 4 audit success, 5 audit failure),
// compared after lower-casing; 0 when the type is none of them.
int DetailsTypeImage(const QString& typeText);

}  // namespace corvatrix
