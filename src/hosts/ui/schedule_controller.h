#pragma once

#include "settings_fields.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace corvatrix {

class BackgroundWork;
class HostsController;
class MailSender;
class Prompts;
class StatusPanels;

// What the scheduled audit reads and uses besides the host commands.
struct ScheduleContext {
    HostsController* hosts = nullptr;
    StatusPanels* panels = nullptr;
    Prompts* prompts = nullptr;
    BackgroundWork* work = nullptr;
    MailSender* mail = nullptr;
    std::function<SettingsFields()> liveSettings;
    std::function<QStringList()> alertPatterns;   // AlertList
    std::function<void()> clearMailStatus;        // the Settings window's lstStatus
    std::function<QDateTime()> now;                // the clock; tests give their own
    QString makerAddress;                          // ends the mail's body
};

// The once-a-day scheduled audit, driven by the main window's tmrAutoAudit:
// the tick, AutoAudit with its day log and alert scan, and the alert mail.
class ScheduleController : public QObject {
    Q_OBJECT
public:
    explicit ScheduleController(ScheduleContext context, QObject* parent = nullptr);

    // tmrAutoAudit's tick.
    void tick();
    // A tick held back during a command: it refreshes panel 5, and a run
    // falling due then starts when the command has ended.
    void tickHeld();
    // One scheduled run (the tick calls it when its minute has come).
    void AutoAudit();
    void SendMailToEndUser(const QString& attachment, const QString& subject);

    QString lastAutoAuditDate() const { return lastAutoAuditDate_; }
    bool autoAuditBusy() const { return autoAuditBusy_; }

private:
    // Panel 5's clock; the day, when the scheduled minute has come.
    std::optional<QDate> showClock();
    // A run that fell due during a command starts when it has ended.
    void waitForCommand(const QDate& day);
    void startWhenAuditsEnd();

    ScheduleContext context_;
    QString lastAutoAuditDate_;   // LastAutoAuditDate, "MM/DD/YYYY"
    bool autoAuditBusy_ = false;  // AutoAuditBusy
    bool waitingForAudit_ = false;
};

}  // namespace corvatrix
