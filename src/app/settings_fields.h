#pragma once

#include "audit_option.h"
#include "leading_number.h"
#include "settings_store.h"

#include <QString>

namespace corvatrix {

// The fields of the Settings window: the live settings every command reads.
// Defaults are the window's design values.
struct SettingsFields {
    // Audit Settings
    QString txtLogPath;
    QString txtArchivePath;
    AuditOption auditOption = AuditOption::Overwrite;
    // Alternate Credentials
    bool useAlternateCredentials = false;  // Check1
    QString txtUsername;
    QString txtPassword;  // plain text while loaded
    // Scheduled Audits
    QString txtHour = QStringLiteral("00");
    QString txtMin = QStringLiteral("00");
    QString txtretlog = QStringLiteral("0");
    int hourSpinner = 0;    // UpDown1
    int minuteSpinner = 0;  // UpDown3
    int daysSpinner = 0;    // UpDown2
    QString txtHosts;
    bool mailDayLog = false;         // Check6: mail the day log after each scheduled run
    bool scheduleEnabled = false;  // chkEnableschedule: the scheduled audit runs
    // Mail Settings
    QString txtRecipient;
    QString txtSender;
    QString txtSmtpServer;
};

// The three view options of the Preferences menu.
struct ViewOptions {
    bool showgrid = false;
    bool highpat = false;
    bool hideignore = false;
};


// Spinner change rules: the field text for a value, and the value after wrapping.
struct SpinnerState {
    int value;
    QString text;
};
SpinnerState hourSpinnerChanged(int value);    // wraps past 23 and below 0
SpinnerState minuteSpinnerChanged(int value);  // wraps past 59 and below 0
SpinnerState daysSpinnerChanged(int value);    // plain digits

inline constexpr int kDaysSpinnerMax = 20;

// Copies the store into the fields and view options, in the loader's order. A
// missing log or archive folder becomes defaultFolder (the user's data folder).
void LoadSettings(const SettingsStore& store, const QString& defaultFolder, SettingsFields& fields,
                  ViewOptions& view);

// The four Saves: each writes its tab's values in order and returns whether
// the store took every one (else SettingsStore::lastFailure() says why).
bool saveAuditSettings(SettingsStore& store, const SettingsFields& fields);
bool saveCredentialSettings(SettingsStore& store, const SettingsFields& fields);
bool saveScheduleSettings(SettingsStore& store, const SettingsFields& fields);
// Writes only when recipient, sender and server are all non-empty; false when it did not.
bool saveMailSettings(SettingsStore& store, const SettingsFields& fields);

// The scrambling key: the "scramblekey" setting, else the built-in key.
QString scrambleKey(const SettingsStore& store);

inline QString flagText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace corvatrix
