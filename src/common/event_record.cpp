/*
 * Turns event-log records into pipe-separated lines (type, date, time, source, code, user,
 * computer, message), each ended by CR LF. Date and time are read from fixed positions of a DMTF
 * timestamp and written in locale-derived formats computed once per writer. The writer also caches
 * the formatted date of the last record, since consecutive records often share a day. It also maps
 * log kinds to and from their names.
 */
#include "event_record.h"

#include <cstring>

namespace corvatrix {

QString logKindSuffix(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return QStringLiteral("system");
    case LogKind::Application: return QStringLiteral("application");
    case LogKind::Security: return QStringLiteral("security");
    }
    return {};
}

QString logKindLogFile(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return QStringLiteral("System");
    case LogKind::Application: return QStringLiteral("Application");
    case LogKind::Security: return QStringLiteral("Security");
    }
    return {};
}

// The match is exact and case-sensitive on the bytes.
std::optional<LogKind> logKindFromLogFile(QByteArrayView utf8)
{
    if (utf8 == "System")
        return LogKind::System;
    if (utf8 == "Application")
        return LogKind::Application;
    if (utf8 == "Security")
        return LogKind::Security;
    return std::nullopt;
}

namespace {

inline int code(QChar c) { return c.unicode(); }
// Bytes are read as 0..255, so high bytes fail the digit test instead of going negative.
inline int code(char c) { return static_cast<unsigned char>(c); }

template <typename Text>
int digitsAt(const Text& text, qsizetype from, qsizetype count)
{
    // Text too short or with a non-digit gives -1, which the callers treat as unreadable.
    if (text.size() < from + count)
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const int c = code(text[i]);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

template <typename Text>
std::optional<QDate> dateOf(const Text& text)
{
    // Positions are fixed: "20240512134501.000000+060" gives 2024-05-12 and 13:45:01. Anything
    // after the 14th character is ignored.
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 4, 2);
    const int day = digitsAt(text, 6, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // QDate rejects values such as month 13 or 30 February.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

template <typename Text>
std::optional<QTime> timeOf(const Text& text)
{
    const int hour = digitsAt(text, 8, 2);
    const int minute = digitsAt(text, 10, 2);
    const int second = digitsAt(text, 12, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QTime time(hour, minute, second);
    // QTime rejects hour 24 or minute 60.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A run of the same format letter starting at i, outside quotes.
qsizetype runLength(const QString& format, qsizetype i)
{
    // For "dd.MM.yy" at index 6 this returns 2.
    qsizetype n = 1;
    while (i + n < format.size() && format[i + n] == format[i])
        ++n;
    return n;
}

}  // namespace

std::optional<QDate> WMIDateToDate(QStringView dmtf) { return dateOf(dmtf); }
std::optional<QTime> WMIDateToTime(QStringView dmtf) { return timeOf(dmtf); }
std::optional<QDate> WMIDateToDate(QByteArrayView dmtf) { return dateOf(dmtf); }
std::optional<QTime> WMIDateToTime(QByteArrayView dmtf) { return timeOf(dmtf); }

QString recordDateFormat(const QLocale& locale)
{
    // The C locale's "12 May 2024" is English words where no language was
    // chosen (services, containers, cron); a numeric date reads the same to all.
    if (locale.language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A quote toggles literal text; letters inside quotes are copied unchanged.
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == u'y') {
            const qsizetype n = runLength(format, i);
            // A one- or two-letter year becomes four digits, so "dd.MM.yy" gives "dd.MM.yyyy";
            // longer runs are kept.
            out += n <= 2 ? QStringLiteral("yyyy") : format.mid(i, n);
            i += n - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString recordTimeFormat(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("HH:mm:ss");
    // The long format has the seconds; its time-zone part is dropped because
    // the clock values are the host's own.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == u't') {
            const qsizetype n = runLength(format, i);
            i += n - 1;
            // The time-zone letters are dropped with one adjoining blank. "h:mm:ss AP t" becomes
            // "h:mm:ss AP", and "t HH:mm:ss" becomes "HH:mm:ss".
            if (out.endsWith(u' ')) {
                out.chop(1);
            } else if (i + 1 < format.size() && format[i + 1] == u' ') {
                ++i;
            }
            continue;
        }
        out += c;
    }
    // Blanks left at either end are removed.
    return out.trimmed();
}

EventRecordWriter::EventRecordWriter(const QLocale& locale)
    : locale_(locale), dateFormat_(recordDateFormat(locale)), timeFormat_(recordTimeFormat(locale))
{
}

bool EventRecordWriter::append(QByteArray& out, QByteArrayView type, QByteArrayView timeGenerated,
                               QByteArrayView source, QByteArrayView eventCode,
                               QByteArrayView user, QByteArrayView computer,
                               QByteArrayView message)
{
    const auto date = WMIDateToDate(timeGenerated);
    const auto time = WMIDateToTime(timeGenerated);
    // A record with an unreadable timestamp adds nothing to out.
    if (!date || !time)
        return false;
    // lastDate_ starts as an invalid QDate, so the first valid record always formats its date.
    if (*date != lastDate_) {
        lastDate_ = *date;
        lastDateText_ = locale_.toString(*date, dateFormat_).toUtf8();
    }
    const QByteArray timeText = locale_.toString(*time, timeFormat_).toUtf8();

    out.append(type);
    out.append('|');
    out.append(lastDateText_);
    out.append('|');
    out.append(timeText);
    out.append('|');
    out.append(source);
    out.append('|');
    out.append(eventCode);
    out.append('|');
    // An empty user is written as "N/A".
    if (user.isEmpty())
        out.append("N/A");
    else
        out.append(user);
    out.append('|');
    out.append(computer);
    out.append('|');
    // CR LF pairs become "~"; everything else is copied as it is.
    const char* p = message.data();
    const char* end = p + message.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\r', static_cast<size_t>(end - p));
        if (!hit) {
            out.append(p, end - p);
            break;
        }
        const char* cr = static_cast<const char*>(hit);
        out.append(p, cr - p);
        if (cr + 1 < end && cr[1] == '\n') {
            out.append('~');
            p = cr + 2;
        } else {
            out.append('\r');
            p = cr + 1;
        }
    }
    out.append("\r\n", 2);
    return true;
}

bool EventRecordWriter::append(QByteArray& out, const EventRecord& r)
{
    // Each field is converted to UTF-8 before it is written.
    return append(out, r.type.toUtf8(), r.timeGenerated.toUtf8(), r.source.toUtf8(),
                  r.eventCode.toUtf8(), r.user.toUtf8(), r.computer.toUtf8(),
                  r.message.toUtf8());
}

QString EventRecordWriter::line(const EventRecord& record)
{
    QByteArray out;
    if (!append(out, record))
        return {};
    // The trailing CR LF is removed. A record that could not be written yields an empty string.
    out.chop(2);
    return QString::fromUtf8(out);
}

}  // namespace corvatrix
