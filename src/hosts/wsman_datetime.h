#pragma once

// WS-Management carries WMI date-time values as XML Schema text inside
// cim:Datetime, cim:Interval, cim:Date and cim:Time; the records keep them as
// DMTF text, with the host's wall-clock time and UTC offset as sent.

#include <QString>
#include <QStringView>

namespace corvatrix {

// WS-Man date-time forms into DMTF text, clock values and offset kept:
// "2013-04-29T11:43:11.203125-07:00" -> "20130429114311.203125-420".
// Empty when the text is not of that form.
QString wsmanDateTimeToDmtf(QStringView text);
// xs:duration "P1DT2H3M4.5S" -> "00000001020304.500000:000".
QString wsmanIntervalToDmtf(QStringView text);
// xs:date and xs:time into DMTF with the unknown parts as "*".
QString wsmanDateToDmtf(QStringView text);
QString wsmanTimeToDmtf(QStringView text);

}  // namespace corvatrix
