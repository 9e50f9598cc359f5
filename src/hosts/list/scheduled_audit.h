#pragma once

// The rules of the once-a-day scheduled audit: when a tick runs it, from
// which day it audits, the day log it writes and the alert scan of a host's
// stored logs.

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>

namespace corvatrix {

// The schedule's time as typed: txtHour ":" txtMin.
QString scheduleTime(const QString& hour, const QString& minute);

// Panel 5 at a tick: the clock as "HH:MM", " -  AutoAudit @: ", the schedule's time.
QString scheduleTickText(const QTime& now, const QString& at);

// Whether the clock, as "HH:MM", is the schedule's time (as text, exactly).
bool scheduleFallsDue(const QTime& now, const QString& at);

// LastAutoAuditDate's form: "MM/DD/YYYY".
QString autoAuditDay(const QDate& date);

// The day a run audits from, as the audit mode text "MM/D/YYYY": N days
// before today (N the leading number of txtretlog, halves to even), today
// when that falls before the 1st; month and year always today's.
QString autoAuditStartDate(const QDate& today, const QString& daysBack);

// The day log of a run, written anew: lines ended by CR LF. A link in its
// place is refused, never followed.
class AutoAuditDayLog {
public:
    explicit AutoAuditDayLog(const QString& path) : file_(path) {}
    bool open();  // false when it cannot be written
    QString errorString() const { return error_; }
    void line(const QString& text);
    void close() { file_.close(); }

private:
    QFile file_;
    QString error_;
};

// The result lines of one host in the day log.
QString hostDownLine(const QString& host);
QString auditErrorLine(const QString& host, const QString& panelText);
QString auditSuccessLine(const QString& host);

// The alert scan of a host audited without error: every stored line of its
// system, application and security logs whose event code equals an entry of
// the alert list (without regard to case) gives one alert line per equal
// entry.
// Once the stop flag is set the scan ends between two blocks of a file,
// stopped and without lines.
struct AlertScan {
    QStringList lines;
    bool hit = false;
    bool stopped = false;
};
AlertScan scanStoredAlerts(const QString& logFolder, const QString& host, const QStringList& alertList,
                           const std::atomic<bool>* stop = nullptr);

// The alert mail's subject and body, and the test mail's body.
QString alertMailSubject(bool hit);
QString alertMailBody(const QString& sentAt, const QString& makerAddress);
QString testMailBody(const QString& sentAt, const QString& makerAddress);

}  // namespace corvatrix
