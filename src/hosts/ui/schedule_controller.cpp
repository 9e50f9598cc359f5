/*
 * Runs the once-a-day scheduled audit. Each tick refreshes panel 5's clock; when the scheduled
 * minute comes and background work is busy, the run is only marked as waiting, and
 * BackgroundWork's idle signal starts it later. AutoAudit runs at most once per audit day: it
 * opens the day log, goes through the hosts file checking, auditing and scanning each host for
 * alerts, then can mail the day log. The whole run, mail included, is held as one
 * HostsController::AuditCommand.
 */
#include "schedule_controller.h"

#include "background_work.h"
#include "event_record.h"
#include "host_list_file.h"
#include "hosts_controller.h"
#include "scheduled_audit.h"
#include "smtp_mail.h"
#include "store_paths.h"
#include "store_repair.h"
#include "text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace corvatrix {

namespace {

// The general date form: short date and long time.
QString generalDate(const QDateTime& moment)
{
    // The default locale, so the text follows the same short-date and long-time forms as the event
    // records.
    const QLocale locale;
    return locale.toString(moment.date(), recordDateFormat(locale)) + u' '
        + locale.toString(moment.time(), recordTimeFormat(locale));
}

}  // namespace

ScheduleController::ScheduleController(ScheduleContext context, QObject* parent)
    : QObject(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("ScheduleController"));
    // The idle signal is the only way a run marked as waiting gets started.
    connect(context_.work, &BackgroundWork::idle, this, &ScheduleController::startWhenAuditsEnd);
}

std::optional<QDate> ScheduleController::showClock()
{
    const SettingsFields settings = context_.liveSettings();
    const QString at = scheduleTime(settings.txtHour, settings.txtMin);
    const QDateTime now = context_.now();
    context_.panels->setPanelText(5, scheduleTickText(now.time(), at));
    // Panel 5 is refreshed on every tick; the date is handed on only when scheduleFallsDue accepts
    // the current time.
    if (!scheduleFallsDue(now.time(), at))
        return std::nullopt;
    return now.date();
}

void ScheduleController::tickHeld()
{
    // The clock goes on during a command; only the run waits for its end.
    if (const std::optional<QDate> due = showClock())
        waitForCommand(*due);
}

void ScheduleController::waitForCommand(const QDate& day)
{
    // A day whose run is already recorded is not marked again, so later ticks in the same minute
    // change nothing.
    if (lastAutoAuditDate_ != autoAuditDay(day))
        waitingForAudit_ = true;
}

void ScheduleController::tick()
{
    const std::optional<QDate> due = showClock();
    if (!due)
        return;
    // The reachability window serves one host at a time: a run that falls due
    // during a command starts once that command has ended.
    if (context_.work->busy()) {
        waitForCommand(*due);
        return;
    }
    AutoAudit();
}

void ScheduleController::startWhenAuditsEnd()
{
    if (!waitingForAudit_)
        return;
    // Cleared before the deferred call, so several idle signals in a row queue at most one start.
    waitingForAudit_ = false;
    // Out of the signal's own stack.
    QTimer::singleShot(0, this, [this] {
        // Another command may have begun between the signal and this call; the run then waits for
        // a later tick.
        if (!context_.work->busy())
            AutoAudit();
    });
}

void ScheduleController::AutoAudit()
{
    const QDateTime started = context_.now();
    // lastAutoAuditDate_ holds autoAuditDay text, so a second call on the same audit day returns
    // without a word.
    if (lastAutoAuditDate_ == autoAuditDay(started.date()))
        return;
    if (autoAuditBusy_) {
        context_.panels->setPanelText(1, QStringLiteral("Auto Audit Already In Progress"));
        return;
    }
    autoAuditBusy_ = true;
    // Recorded before the hosts file is checked, so a missing or empty hosts file still uses up
    // the day's run.
    lastAutoAuditDate_ = autoAuditDay(started.date());
    context_.panels->setPanelText(5, QStringLiteral("Auto Audit In Progress.."));

    const SettingsFields settings = context_.liveSettings();
    if (settings.txtHosts.isEmpty() || !QFileInfo(settings.txtHosts).isFile()) {
        context_.panels->setPanelText(1, QStringLiteral("Empty Hosts File or No Host File Selected"));
        autoAuditBusy_ = false;
        return;
    }
    // Derived from today's date and settings.txtretlog; every host in this run is audited from the
    // same date.
    const QString date = autoAuditStartDate(started.date(), settings.txtretlog);
    QString error;
    const QString logs = ensureStoreFolder(settings.txtLogPath, kLogsFolderName, &error);
    const QString dayLogPath = autoAuditDayLogPath(settings.txtLogPath, started.date());
    AutoAuditDayLog dayLog(dayLogPath);
    if (logs.isEmpty() || !dayLog.open()) {
        // No day log, no mail: say so rather than report a run that left nothing.
        context_.panels->setPanelText(
            1, logs.isEmpty() ? error
                              : QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(dayLogPath),
                                                                        dayLog.errorString()));
        autoAuditBusy_ = false;
        context_.panels->setPanelText(5, QString());
        return;
    }

    // Lives until AutoAudit returns, so the alert scans and the mail below also count as this one
    // command.
    const HostsController::AuditCommand command(*context_.hosts);
    // A file that cannot be read names the hosts read until then, or none.
    QStringList hostList;
    readListLines(settings.txtHosts, hostList);
    bool hit = false;
    const QStringList alerts = context_.alertPatterns();
    BackgroundWork& work = *context_.work;
    QString stoppedText;
    for (qsizetype done = 0; done < hostList.size(); ++done) {
        if (work.stopRequested())
            break;
        // The name is upper-cased before the check, the audit and every day-log line that names
        // it.
        const QString host = hostList.at(done).toUpper();
        dayLog.line(QStringLiteral("#############"));
        dayLog.line(QStringLiteral(" "));
        const Reachability reachable = context_.hosts->ReachabilityCheck(host);
        if (work.stopRequested()) {
            // No audit starts.
            stoppedText = context_.hosts->noteStoppedRun(host, int(done), int(hostList.size()));
            if (!stoppedText.isEmpty())
                dayLog.line(auditErrorLine(host, stoppedText));
            break;
        }
        if (reachable != Reachability::HostOk) {
            // Sets the last outcome to Error and writes a down line; the next host still goes
            // ahead.
            context_.hosts->noteUnreachable();
            dayLog.line(hostDownLine(host));
            continue;
        }
        if (context_.hosts->auditOnSchedule(host, date) == AuditStat::Error) {
            // The error line takes whatever panel 1 shows after the failed audit.
            dayLog.line(auditErrorLine(host, context_.panels->panelText(1)));
            continue;
        }
        dayLog.line(auditSuccessLine(host));
        // Runs on a worker: an abandoned store write is undone before the host's stored logs are
        // scanned, and the stop flag lets the scan end early.
        const AlertScan scan = work.run([&] {
            undoAbandonedStoreWrite(settings.txtLogPath);
            return scanStoredAlerts(settings.txtLogPath, host, alerts, work.stopFlag());
        });
        if (scan.stopped)
            break;  // the program is closing
        // Any one host with a hit makes the whole day's mail subject an alert one.
        hit = hit || scan.hit;
        for (const QString& alert : scan.lines)
            dayLog.line(alert);
    }
    // Closed before mailing, so the attached day log holds every line written.
    dayLog.close();

    // A run stopped by the closing program mails nothing: the program ends.
    if (settings.mailDayLog && !work.stopRequested())
        SendMailToEndUser(dayLogPath, alertMailSubject(hit));

    autoAuditBusy_ = false;
    context_.panels->setPanelText(5, QString());
    // When noteStoppedRun gave text, panel 1 keeps that text instead of the finish time.
    if (stoppedText.isEmpty())
        context_.panels->setPanelText(1, QStringLiteral("Auto Audit Finished At ") + generalDate(context_.now()));
}

void ScheduleController::SendMailToEndUser(const QString& attachment, const QString& subject)
{
    context_.panels->setPanelText(5, QStringLiteral("Sending Mail.."));
    // Emptied before the send so that only this attempt's status is left in it.
    context_.clearMailStatus();
    const SettingsFields settings = context_.liveSettings();
    MailMessage message;
    message.server = settings.txtSmtpServer;
    message.sender = settings.txtSender;
    message.recipient = settings.txtRecipient;
    message.subject = subject;
    message.body = alertMailBody(generalDate(context_.now()), context_.makerAddress);
    message.attachment = attachment;
    // The logon the test mail checks is the one the alert mail needs.
    message.user = settings.txtUsername;
    message.password = settings.txtPassword;
    // Within the scheduled run's command, under its hourglass.
    MailSender& mail = *context_.mail;
    // The send runs on a worker; its progress callback discards every message.
    const MailOutcome outcome = context_.work->run([&] { return mail.send(message, [](const QString&) {}); });
    // A failure while the program is stopping raises no prompt.
    if (!outcome.sent && !context_.work->stopRequested())
        context_.prompts->message(
            QStringLiteral("Your attempt to send mail failed for the following reason(s): \r\n") + outcome.reason,
            Prompts::Icon::Critical);
    // Both panels are cleared whatever the outcome; AutoAudit then writes its finish line to panel
    // 1.
    context_.panels->setPanelText(1, QString());
    context_.panels->setPanelText(5, QString());
}

}  // namespace corvatrix
