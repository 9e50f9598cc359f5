/*
 * Writes moments as DMTF date-time text and backs SWbemDateTime's SetVarDate, which reads a date
 * and time as UTC or as local time and moves a local time that a daylight-saving gap skips to a
 * valid one.
 */
#include "wmi.h"

#include <QTimeZone>

#include <cstdlib>

namespace corvatrix {

QString dmtfDateTime(const QDateTime& moment)
{
    // Seconds to minutes: UTC+5:30 gives 330, written "+330"; UTC-5 gives -300, written "-300".
    const int offsetMinutes = moment.offsetFromUtc() / 60;
    const QDate date = moment.date();
    const QTime time = moment.time();
    return QStringLiteral("%1%2%3%4%5%6.%7%8%9")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(time.hour(), 2, 10, QChar(u'0'))
        .arg(time.minute(), 2, 10, QChar(u'0'))
        .arg(time.second(), 2, 10, QChar(u'0'))
        .arg(time.msec() * 1000, 6, 10, QChar(u'0'))
        .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
        .arg(std::abs(offsetMinutes), 3, 10, QChar(u'0'));
}

void SWbemDateTime::SetVarDate(const QDateTime& value, bool isLocal)
{
    if (!isLocal) {
        // The same date and time, read as UTC, so the offset is "+000".
        value_ = dmtfDateTime(QDateTime(value.date(), value.time(), QTimeZone::utc()));
        return;
    }
    QDateTime moment(value.date(), value.time());
    // A local time that a daylight-saving change skips (some zones skip
    // midnight itself) stands for the first moment after the gap.
    if (!moment.isValid() && value.time() == QTime(0, 0))
        moment = value.date().startOfDay();
    // Steps one minute at a time, at most 180 of them: 02:30 in a gap from 02:00 to 03:00 becomes
    // 03:00 after 30 steps.
    for (int minutes = 1; !moment.isValid() && minutes <= 180; ++minutes)
        moment = QDateTime(value.date(), value.time().addSecs(minutes * 60));
    value_ = dmtfDateTime(moment);
}

}  // namespace corvatrix
