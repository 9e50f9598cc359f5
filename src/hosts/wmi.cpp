#include "wmi.h"

#include <QTimeZone>

#include <cstdlib>

namespace corvatrix {

QString dmtfDateTime(const QDateTime& moment)
{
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
    const QDateTime moment = isLocal ? QDateTime(value.date(), value.time())
                                     : QDateTime(value.date(), value.time(), QTimeZone::utc());
    value_ = dmtfDateTime(moment);
}

}  // namespace corvatrix
