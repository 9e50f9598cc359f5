/*
 * Helpers for the daily scheduled audit: schedule texts compared as "HH:mm" strings, the day a run
 * starts from, the CR LF day log, result lines and mail texts. The alert scan reads each stored
 * log of a host line by line with LineReader and matches field 4 against the alert list.
 */
#include "scheduled_audit.h"

#include "event_record.h"
#include "leading_number.h"
#include "posix_file.h"
#include "store_paths.h"
#include "text_file.h"

namespace corvatrix {

namespace {

// For each log kind, the text that opens an alert line and the label placed before the host field.
struct LogLabels {
    LogKind kind;
    const char* prefix;
    const char* hostLabel;
};
// The host label of the Security log has three blanks, the others two.
constexpr LogLabels kAlertLabels[] = {
    {LogKind::System, "Sys Event ", "  >>Host: "},
    {LogKind::Application, "App Event ", "  >>Host: "},
    {LogKind::Security, "Sec Event ", "   >>Host: "},
};

}  // namespace

QString scheduleTime(const QString& hour, const QString& minute)
{
    return hour + u':' + minute;
}

QString scheduleTickText(const QTime& now, const QString& at)
{
    return now.toString(QStringLiteral("HH:mm")) + QStringLiteral(" -  AutoAudit @: ") + at;
}

bool scheduleFallsDue(const QTime& now, const QString& at)
{
    // This is an exact text match, so a schedule typed as "9:05" never matches a clock reading of
    // "09:05".
    return now.toString(QStringLiteral("HH:mm")) == at;
}

QString autoAuditDay(const QDate& date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

QString autoAuditStartDate(const QDate& today, const QString& daysBack)
{
    // With today the 10th and daysBack "3", day is 7. With today the 2nd and "5", day is -3, so
    // today's day is kept.
    int day = today.day() - leadingNumber(daysBack, HalfRounding::ToEven);
    if (day < 1)
        day = today.day();
    // A number of days below zero would name a day after today's last: keep a real date.
    if (day > today.daysInMonth())
        day = today.day();
    // The month is padded to two digits, the day is unpadded and the year is padded to four, so
    // month 3 and day 7 give "03/7/" followed by the year.
    return QStringLiteral("%1/%2/%3")
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(day)
        .arg(today.year(), 4, 10, QLatin1Char('0'));
}

bool AutoAuditDayLog::open()
{
    // Rewrite mode starts the day log anew on each run; the failure reason is kept for
    // errorString().
    return openOwnFile(file_, file_.fileName(), OwnFileWrite::Rewrite, &error_);
}

void AutoAuditDayLog::line(const QString& text)
{
    file_.write(encodeLine(text));
}

QString hostDownLine(const QString& host)
{
    return host + QStringLiteral("  - Error: Host Down or Remote Port Blocked");
}

QString auditErrorLine(const QString& host, const QString& panelText)
{
    return host + QStringLiteral("  - Error: Audit Error - ") + panelText;
}

QString auditSuccessLine(const QString& host)
{
    return host + QStringLiteral("  - Ok: Audit Success");
}

AlertScan scanStoredAlerts(const QString& logFolder, const QString& host, const QStringList& alertList,
                           const std::atomic<bool>* stop)
{
    AlertScan scan;
    // An empty alert list, or a host text that isSafeHostText rejects, gives an empty scan that is
    // not marked stopped, without opening any file.
    if (alertList.isEmpty() || !isSafeHostText(host))
        return scan;
    for (const LogLabels& log : kAlertLabels) {
        LineReader reader(storedHostLogFilePath(logFolder, host, log.kind));
        if (!reader.open())
            continue;
        reader.setStopFlag(stop);
        QString line;
        while (reader.next(line)) {
            const QStringList fields = line.split(u'|');
            // Lines with fewer than seven fields are skipped. Field 4 is the code that is
            // compared, fields 1 and 2 go into the alert line, and field 6 follows the host label.
            if (fields.size() < 7)
                continue;
            // A line that equals two entries of the alert list gives two alert lines.
            for (const QString& pattern : alertList) {
                if (pattern.compare(fields.at(4), Qt::CaseInsensitive) != 0)
                    continue;
                scan.hit = true;
                scan.lines.append(QLatin1String(log.prefix) + fields.at(1) + u' ' + fields.at(2)
                                  + QStringLiteral("  >>Event:") + fields.at(4) + QLatin1String(log.hostLabel)
                                  + fields.at(6));
            }
        }
        if (reader.stopped()) {
            // Part of the hits is not the host's hits.
            scan = AlertScan();
            scan.stopped = true;
            return scan;
        }
    }
    return scan;
}

QString alertMailSubject(bool hit)
{
    return hit ? QStringLiteral("Corvatrix-Pattern Match Alert") : QStringLiteral("Corvatrix-No Alerts");
}

QString alertMailBody(const QString& sentAt, const QString& makerAddress)
{
    return QStringLiteral("Corvatrix Auto Audit Report. Message Sent at : ") + sentAt
        + QStringLiteral("\r\n\r\n\r\n") + makerAddress;
}

QString testMailBody(const QString& sentAt, const QString& makerAddress)
{
    return QStringLiteral("Email settings Check. Sent at : ") + sentAt + QStringLiteral("\r\n\r\n\r\n") + makerAddress;
}

}  // namespace corvatrix
