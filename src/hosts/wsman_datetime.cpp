/*
 * Converts the XML Schema date, time, dateTime and duration text that WS-Management sends into
 * DMTF strings. Each public function trims its input and passes one position index through small
 * readers (date, clock, fraction, offset) that each consume a fixed shape and move the index
 * forward as they go. Any reader failing makes the whole result empty. The offset reader must also
 * reach the end of the text, so trailing characters reject the value. Durations are added up into
 * days, hours, minutes and seconds, then carried over into a fixed-width DMTF interval.
 */
#include "wsman_datetime.h"

#include <optional>

namespace corvatrix {

namespace {

// Reads exactly `count` digits at `pos`; -1 when they are not there.
int readDigits(QStringView t, qsizetype& pos, int count)
{
    // A text that is too short fails here instead of being read past its end.
    if (pos + count > t.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = t[pos + i].unicode();
        // Only ASCII digits count; pos moves only when all `count` digits are present.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    pos += count;
    return value;
}

bool expect(QStringView t, qsizetype& pos, char16_t c)
{
    // Consumes the character only when it matches, so a failed check leaves pos where it was.
    if (pos < t.size() && t[pos] == QChar(c)) {
        ++pos;
        return true;
    }
    return false;
}

// ".ffffff" (any number of digits) as six digits; pos stays when absent.
std::optional<QString> readFraction(QStringView t, qsizetype& pos)
{
    // With no fraction, pos is left at the offset or end.
    if (pos >= t.size() || t[pos] != u'.')
        return QStringLiteral("000000");
    ++pos;
    QString digits;
    // Digits past the sixth are consumed but dropped, which truncates: ".1234567" gives "123456".
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        if (digits.size() < 6)
            digits += t[pos];
        ++pos;
    }
    // A dot with no digits after it is malformed.
    if (digits.isEmpty())
        return std::nullopt;
    // Padded on the right: ".5" gives "500000".
    while (digits.size() < 6)
        digits += u'0';
    return digits;
}

// "Z", "+HH:MM", "-HH:MM" or nothing, as DMTF "+UUU"/"-UUU" minutes.
std::optional<QString> readOffset(QStringView t, qsizetype& pos)
{
    // A value with no offset is taken as UTC.
    if (pos == t.size())
        return QStringLiteral("+000");
    if (t[pos] == u'Z') {
        ++pos;
        return QStringLiteral("+000");
    }
    if (t[pos] != u'+' && t[pos] != u'-')
        return std::nullopt;
    const QChar sign = t[pos++];
    const int hours = readDigits(t, pos, 2);
    if (hours < 0 || !expect(t, pos, u':'))
        return std::nullopt;
    const int minutes = readDigits(t, pos, 2);
    if (minutes < 0 || minutes > 59)
        return std::nullopt;
    // "-07:00" gives 7*60+0 = 420, written as "-420". DMTF has three digits, so "+23:59" (1439
    // minutes) is refused.
    const int total = hours * 60 + minutes;
    if (total > 999)
        return std::nullopt;
    return QString(sign) + QStringLiteral("%1").arg(total, 3, 10, QChar(u'0'));
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

// "YYYY-MM-DD" as DMTF "YYYYMMDD"; empty when malformed.
QString readDate(QStringView t, qsizetype& pos)
{
    // The day is only checked against 1..31, not against the month.
    const int year = readDigits(t, pos, 4);
    if (year < 0 || !expect(t, pos, u'-'))
        return {};
    const int month = readDigits(t, pos, 2);
    if (month < 1 || month > 12 || !expect(t, pos, u'-'))
        return {};
    const int day = readDigits(t, pos, 2);
    if (day < 1 || day > 31)
        return {};
    return QStringLiteral("%1").arg(year, 4, 10, QChar(u'0')) + two(month) + two(day);
}

// "hh:mm:ss[.ffffff]" as DMTF "hhmmss.ffffff"; empty when malformed.
QString readClock(QStringView t, qsizetype& pos)
{
    const int hour = readDigits(t, pos, 2);
    // Hour 24 and second 60 are accepted, so end-of-day and leap-second forms pass.
    if (hour < 0 || hour > 24 || !expect(t, pos, u':'))
        return {};
    const int minute = readDigits(t, pos, 2);
    if (minute < 0 || minute > 59 || !expect(t, pos, u':'))
        return {};
    const int second = readDigits(t, pos, 2);
    if (second < 0 || second > 60)
        return {};
    const auto fraction = readFraction(t, pos);
    if (!fraction)
        return {};
    return two(hour) + two(minute) + two(second) + u'.' + *fraction;
}

// The offset that must end the text, or nothing when something else follows.
std::optional<QString> readFinalOffset(QStringView t, qsizetype& pos)
{
    const auto offset = readOffset(t, pos);
    if (!offset || pos != t.size())
        return std::nullopt;
    return offset;
}

}  // namespace

QString wsmanDateTimeToDmtf(QStringView text)
{
    // Surrounding whitespace from the XML text is ignored.
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    const QString date = readDate(t, pos);
    if (date.isEmpty() || !expect(t, pos, u'T'))
        return {};
    const QString clock = readClock(t, pos);
    if (clock.isEmpty())
        return {};
    const auto offset = readFinalOffset(t, pos);
    return offset ? date + clock + *offset : QString();
}

QString wsmanDateToDmtf(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    const QString date = readDate(t, pos);
    if (date.isEmpty())
        return {};
    const auto offset = readFinalOffset(t, pos);
    // The unknown clock is written as wildcards: "2013-04-29Z" gives "20130429******.******+000".
    return offset ? date + QStringLiteral("******.******") + *offset : QString();
}

QString wsmanTimeToDmtf(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    const QString clock = readClock(t, pos);
    if (clock.isEmpty())
        return {};
    const auto offset = readFinalOffset(t, pos);
    // The unknown date is eight wildcards.
    return offset ? QStringLiteral("********") + clock + *offset : QString();
}

QString wsmanIntervalToDmtf(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype pos = 0;
    // A duration must start with "P"; a leading sign is not accepted.
    if (!expect(t, pos, u'P'))
        return {};
    qint64 days = 0, hours = 0, minutes = 0, seconds = 0;
    QString fraction = QStringLiteral("000000");
    bool inTime = false;
    bool any = false;
    while (pos < t.size()) {
        if (t[pos] == u'T') {
            if (inTime)
                return {};
            inTime = true;
            ++pos;
            continue;
        }
        qint64 number = 0;
        int digits = 0;
        while (pos < t.size() && t[pos].unicode() >= u'0' && t[pos].unicode() <= u'9') {
            // At most nine digits per number, so every part stays below 10^9 and the qint64 sums
            // cannot overflow.
            if (++digits > 9)
                return {};
            number = number * 10 + (t[pos].unicode() - u'0');
            ++pos;
        }
        if (digits == 0 || pos >= t.size())
            return {};
        QChar unit = t[pos];
        // A fraction is allowed only in the time part and only before "S": in "4.5S" the fraction
        // reader takes ".5" as "500000" and the unit becomes "S".
        if (unit == u'.' && inTime) {
            const auto f = readFraction(t, pos);
            if (!f || pos >= t.size() || t[pos] != u'S')
                return {};
            fraction = *f;
            unit = t[pos];
        }
        ++pos;
        any = true;
        // Repeated designators add up: "PT1H1H" counts two hours.
        if (!inTime && unit == u'D')
            days += number;
        else if (inTime && unit == u'H')
            hours += number;
        else if (inTime && unit == u'M')
            minutes += number;
        else if (inTime && unit == u'S')
            seconds += number;
        else
            return {};  // years and months have no fixed length
    }
    // "P" or "PT" with nothing after it is refused.
    if (!any)
        return {};
    // Carry upward: "PT90M" gives 1 hour 30 minutes, so "00000000013000.000000:000".
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    days += hours / 24;
    hours %= 24;
    // DMTF gives days eight digits.
    if (days > 99999999)
        return {};
    return QStringLiteral("%1").arg(days, 8, 10, QChar(u'0')) + two(int(hours)) + two(int(minutes))
        + two(int(seconds)) + u'.' + fraction + QStringLiteral(":000");
}

}  // namespace corvatrix
