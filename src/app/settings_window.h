#pragma once

#include "settings_fields.h"

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QGroupBox;

namespace corvatrix {

class BackgroundWork;
class MailSender;
class Prompts;
class StatusPanels;
class UpDown;

// What the Settings window changes on the main window.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    virtual ViewOptions viewOptions() const = 0;
    virtual void applyViewOptions(const ViewOptions& options) = 0;
    virtual void setScheduleTimerEnabled(bool enabled) = 0;
    virtual StatusPanels& statusPanels() = 0;
    // What the test mail goes through.
    virtual MailSender& mailSender() = 0;
    virtual BackgroundWork& backgroundWork() const = 0;
    virtual QString makerAddress() const = 0;
    virtual QDateTime now() const = 0;
};

// Form3 "Settings": four tabs, each with its own Save. Its fields are the live
// settings; closing the window discards it and unsaved edits with it.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(SettingsStore& store, QString defaultFolder, Prompts& prompts, SettingsHost& host,
                   QWidget* parent = nullptr);

    // The live settings as the fields hold them now.
    SettingsFields fields() const;
    void setFields(const SettingsFields& fields);

    // Copies the store into the fields and the main window's view options.
    void LoadSettings();

    void selectTab(int tab);  // 1..4, as a click on the tab strip
    int shownTab() const { return shownTab_; }
    QString statusText() const;

    // The four Saves.
    void saveAuditTab();
    void saveCredentialsTab();
    void saveScheduleTab();
    void saveMailTab();

    // The mail tab's "Test Settings" and the test mail it sends.
    void testSettingsClicked();
    void SendMailToUser();
    // lstStatus, which the alert mail empties too.
    void clearMailStatus();

private:
    void build();
    QGroupBox* buildAuditFrame();
    QGroupBox* buildCredentialsFrame();
    QGroupBox* buildScheduleFrame();
    QGroupBox* buildMailFrame();
    void showSaved(const QString& text, bool stored);
    void tabClicked(int index);
    void hourChanged(int value);
    void minuteChanged(int value);
    void daysChanged(int value);
    void addMailStatus(const QString& text);

    SettingsStore& store_;
    QString defaultFolder_;
    Prompts& prompts_;
    SettingsHost& host_;
    int shownTab_ = 1;

    QTabBar* tabStrip_ = nullptr;
    QGroupBox* frames_[4] = {};
    QLabel* st1_ = nullptr;
    // Audit
    QLineEdit* txtLogPath_ = nullptr;
    QLineEdit* txtArchivePath_ = nullptr;
    QRadioButton* optAppend_ = nullptr;
    QRadioButton* optOverwrite_ = nullptr;
    QRadioButton* optMove_ = nullptr;
    // Credentials
    QCheckBox* useAlternateCredentials_ = nullptr;
    QLineEdit* txtUsername_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    // Schedule
    QLineEdit* txtHour_ = nullptr;
    QLineEdit* txtMin_ = nullptr;
    QLineEdit* txtretlog_ = nullptr;
    UpDown* hourSpinner_ = nullptr;
    UpDown* minuteSpinner_ = nullptr;
    UpDown* daysSpinner_ = nullptr;
    QLineEdit* txtHosts_ = nullptr;
    QCheckBox* mailDayLog_ = nullptr;
    QCheckBox* scheduleEnabled_ = nullptr;
    // Mail
    QLineEdit* txtRecipient_ = nullptr;
    QLineEdit* txtSmtpServer_ = nullptr;
    QLineEdit* txtSender_ = nullptr;
    QListWidget* lstStatus_ = nullptr;
};

}  // namespace corvatrix
