/*
 * Builds and runs the modal Settings dialog: a tab strip over four frames stacked in one grid
 * cell, with only the selected frame visible. The constructor builds the widgets, shows the first
 * frame and then loads the store into them through corvatrix::LoadSettings. Widget values travel
 * as a SettingsFields value: fields() collects them and setFields() writes them back. Each tab's
 * Save button passes fields() to the matching save function and shows the outcome in the st1
 * status line. The spinners rewrite their text fields through the change rules, and Test Settings
 * sends a mail in the background using the mail fields as currently typed.
 */
#include "settings_window.h"

#include "background_work.h"
#include "event_record.h"
#include "fitted_label.h"
#include "pickers.h"
#include "qt_services.h"
#include "services.h"
#include "scheduled_audit.h"
#include "smtp_mail.h"
#include "up_down.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace corvatrix {

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog push buttons are auto-default, so pressing Enter in a line edit would click
    // one. Turning this off stops Enter from triggering a Save or Browse.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsStore& store, QString defaultFolder, Prompts& prompts,
                               SettingsHost& host, QWidget* parent)
    : QDialog(parent), store_(store), defaultFolder_(std::move(defaultFolder)), prompts_(prompts), host_(host)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Settings"));
    useDialogTitleBar(this);
    // The dialog is deleted when it closes, which is why SendMailToUser reaches the window through
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // build must run first, because the frame loop and LoadSettings below use frames_ and the
    // widgets it creates.
    build();
    // Load: frames stacked, first tab shown, settings read.
    for (int k = 1; k < 4; ++k)
        frames_[k]->hide();
    // shownTab_ counts from 1, so 1 means frames_[0].
    shownTab_ = 1;
    {
        // Blocking the strip keeps tabClicked from running here; the frames are shown and hidden
        // by hand just above and below.
        const QSignalBlocker block(tabStrip_);
        tabStrip_->setCurrentIndex(0);
    }
    frames_[0]->show();
    // The store is read only after every widget exists, since LoadSettings starts from the
    // widgets' current values.
    LoadSettings();
}

void SettingsWindow::build()
{
    auto* outer = new QVBoxLayout(this);
    tabStrip_ = new QTabBar(this);
    tabStrip_->setObjectName(QStringLiteral("TabStrip1"));
    tabStrip_->setExpanding(false);
    // Tab index k belongs to frames_[k], which tabClicked relies on.
    for (const char* caption : {"Audit Settings", "Alternate Credentials", "Scheduled Audits", "Mail Settings"})
        tabStrip_->addTab(QLatin1String(caption));
    outer->addWidget(tabStrip_);

    auto* stack = new QGridLayout;
    frames_[0] = buildAuditFrame();
    frames_[1] = buildCredentialsFrame();
    frames_[2] = buildScheduleFrame();
    frames_[3] = buildMailFrame();
    // All four frames share cell (0,0), so they overlap and only the visible one is seen.
    // tabClicked swaps which frame is visible.
    for (int k = 0; k < 4; ++k) {
        frames_[k]->setObjectName(QStringLiteral("SetFrame(%1)").arg(k));
        stack->addWidget(frames_[k], 0, 0);
    }
    outer->addLayout(stack, 1);

    // The status line shows the outcome of each Save through showSaved, and is cleared around a
    // test mail.
    st1_ = FittedLabel::statusLine(this);
    st1_->setObjectName(QStringLiteral("st1"));
    st1_->setMinimumHeight(20);
    outer->addWidget(st1_);

    connect(tabStrip_, &QTabBar::currentChanged, this, &SettingsWindow::tabClicked);
    resize(520, 360);
}

QGroupBox* SettingsWindow::buildAuditFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Audit Default Settings"), this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(label(frame, QStringLiteral(" Download the logs to the directory [program path\\data]")), 0, 0, 1, 2);
    txtLogPath_ = lineEdit(frame, "txtLogPath");
    grid->addWidget(txtLogPath_, 1, 0);
    auto* logBrowse = button(frame, "cmdLogPathBrowse", QStringLiteral("..."));
    logBrowse->setFixedWidth(32);
    grid->addWidget(logBrowse, 1, 1);
    grid->addWidget(label(frame, QStringLiteral(" Archive folder (for moving older event logs)[program path\\archive]")), 2, 0, 1, 2);
    txtArchivePath_ = lineEdit(frame, "txtArchivePath");
    grid->addWidget(txtArchivePath_, 3, 0);
    auto* archiveBrowse = button(frame, "cmdArchiveBrowse", QStringLiteral("..."));
    archiveBrowse->setFixedWidth(32);
    grid->addWidget(archiveBrowse, 3, 1);

    optAppend_ = new QRadioButton(QStringLiteral("Append new downloads to downloaded logs"), frame);
    optAppend_->setObjectName(QStringLiteral("optAppend"));
    optOverwrite_ = new QRadioButton(QStringLiteral("Overwrite older downloded event logs"), frame);
    optOverwrite_->setObjectName(QStringLiteral("optOverwrite"));
    optMove_ = new QRadioButton(QStringLiteral("Move old event logs to archive folder"), frame);
    optMove_->setObjectName(QStringLiteral("optMove"));
    // Overwrite starts checked, matching the SettingsFields default, so fields() reports Overwrite
    // until a load or a click changes it.
    optOverwrite_->setChecked(true);
    grid->addWidget(optAppend_, 4, 0, 1, 2);
    grid->addWidget(optOverwrite_, 5, 0, 1, 2);
    grid->addWidget(optMove_, 6, 0, 1, 2);
    grid->addWidget(label(frame, QStringLiteral("(These settings apply for scheduled audits also)")), 7, 0, 1, 2);
    auto* save = button(frame, "cmdAuditSave", QStringLiteral("&Save"));
    grid->addWidget(save, 8, 1);
    grid->setRowStretch(9, 1);

    // The chosen folder replaces the path text with whatever BrowseForFolder returns.
    connect(logBrowse, &QPushButton::clicked, this, [this] {
        txtLogPath_->setText(BrowseForFolder(prompts_, QStringLiteral("Select the Log File Destination"), QString()));
    });
    connect(archiveBrowse, &QPushButton::clicked, this, [this] {
        txtArchivePath_->setText(BrowseForFolder(prompts_, QStringLiteral("Select the Archive Path"), QString()));
    });
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveAuditTab);
    return frame;
}

QGroupBox* SettingsWindow::buildCredentialsFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Alternate Credentials"), this);
    auto* grid = new QGridLayout(frame);
    useAlternateCredentials_ = new QCheckBox(QStringLiteral("Use Alternate Credentials"), frame);
    useAlternateCredentials_->setObjectName(QStringLiteral("Check1"));
    grid->addWidget(useAlternateCredentials_, 0, 0, 1, 3);
    grid->addWidget(label(frame, QStringLiteral("Username")), 1, 0);
    txtUsername_ = lineEdit(frame, "TxtUsername");
    grid->addWidget(txtUsername_, 1, 1);
    auto* hint = label(frame, QStringLiteral("<domainname>\\<username>"));
    // Plain text format stops QLabel from reading "<domainname>" as a rich-text tag and hiding it.
    hint->setTextFormat(Qt::PlainText);
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    grid->addWidget(hint, 1, 2);
    grid->addWidget(label(frame, QStringLiteral("Password")), 2, 0);
    txtPassword_ = lineEdit(frame, "TxtPassword");
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    grid->addWidget(txtPassword_, 2, 1);
    auto* save = button(frame, "Command2", QStringLiteral("&Save"));
    grid->addWidget(save, 3, 2);
    grid->setRowStretch(4, 1);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveCredentialsTab);
    return frame;
}

QGroupBox* SettingsWindow::buildScheduleFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Scheduled Audit"), this);
    auto* grid = new QGridLayout(frame);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(label(frame, QStringLiteral("Run Event Audits Everyday At")));
    txtHour_ = lineEdit(frame, "txtHour");
    txtHour_->setMaxLength(2);
    txtHour_->setFixedWidth(32);
    txtHour_->setText(QStringLiteral("00"));
    hourSpinner_ = new UpDown(-1, 24, frame);  // one step beyond each end, wrapped by the change rule
    hourSpinner_->setObjectName(QStringLiteral("UpDown1"));
    txtMin_ = lineEdit(frame, "txtMin");
    txtMin_->setMaxLength(2);
    txtMin_->setFixedWidth(32);
    txtMin_->setText(QStringLiteral("00"));
    // As with the hour spinner, -1 and 60 lie one step outside 0..59, and minuteChanged wraps
    // them.
    minuteSpinner_ = new UpDown(-1, 60, frame);
    minuteSpinner_->setObjectName(QStringLiteral("UpDown3"));
    timeRow->addWidget(txtHour_);
    timeRow->addWidget(hourSpinner_);
    timeRow->addWidget(txtMin_);
    timeRow->addWidget(minuteSpinner_);
    timeRow->addWidget(label(frame, QStringLiteral("hours (HH:MM)")));
    timeRow->addStretch(1);
    grid->addLayout(timeRow, 0, 0, 1, 3);

    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(label(frame, QStringLiteral("Retreive Event Logs From")));
    txtretlog_ = lineEdit(frame, "txtretlog");
    txtretlog_->setFixedWidth(40);
    txtretlog_->setText(QStringLiteral("0"));
    // The days spinner needs no wrap, so its range is exactly the one LoadSettings clamps to.
    daysSpinner_ = new UpDown(0, kDaysSpinnerMax, frame);
    daysSpinner_->setObjectName(QStringLiteral("UpDown2"));
    daysRow->addWidget(txtretlog_);
    daysRow->addWidget(daysSpinner_);
    daysRow->addWidget(label(frame, QStringLiteral("days older than current date")));
    daysRow->addStretch(1);
    grid->addLayout(daysRow, 1, 0, 1, 3);

    grid->addWidget(label(frame, QStringLiteral("Use Host Names Listed in :")), 2, 0);
    txtHosts_ = lineEdit(frame, "txtHosts");
    grid->addWidget(txtHosts_, 2, 1);
    auto* browse = button(frame, "Command4", QStringLiteral("Browse"));
    grid->addWidget(browse, 2, 2);

    mailDayLog_ = new QCheckBox(QStringLiteral("Send Email Alert On Alert Pattern Match"), frame);
    mailDayLog_->setObjectName(QStringLiteral("Check6"));
    grid->addWidget(mailDayLog_, 3, 0, 1, 3);
    scheduleEnabled_ = new QCheckBox(QStringLiteral("Enable scheduled event audit"), frame);
    scheduleEnabled_->setObjectName(QStringLiteral("chkEnableschedule"));
    grid->addWidget(scheduleEnabled_, 4, 0, 1, 3);
    auto* save = button(frame, "Command7", QStringLiteral("&Save"));
    grid->addWidget(save, 5, 2);
    grid->setRowStretch(6, 1);

    // Each spinner change rewrites its text field through the matching change rule.
    connect(hourSpinner_, &UpDown::changed, this, &SettingsWindow::hourChanged);
    connect(minuteSpinner_, &UpDown::changed, this, &SettingsWindow::minuteChanged);
    connect(daysSpinner_, &UpDown::changed, this, &SettingsWindow::daysChanged);
    connect(browse, &QPushButton::clicked, this, [this] {
        txtHosts_->setText(BrowseForFile(prompts_, QStringLiteral("c:\\"), QStringLiteral("Text File (*.txt);*.txt"), QString()));
    });
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveScheduleTab);
    return frame;
}

QGroupBox* SettingsWindow::buildMailFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Mail Settings"), this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(label(frame, QStringLiteral("To:")), 0, 0);
    txtRecipient_ = lineEdit(frame, "txtRecipient");
    txtRecipient_->setToolTip(QStringLiteral("Send the mails to..."));
    grid->addWidget(txtRecipient_, 0, 1, 1, 2);
    grid->addWidget(label(frame, QStringLiteral("SMTP")), 1, 0);
    txtSmtpServer_ = lineEdit(frame, "txtSmtpServer");
    txtSmtpServer_->setToolTip(QStringLiteral("Mail server address"));
    grid->addWidget(txtSmtpServer_, 1, 1, 1, 2);
    grid->addWidget(label(frame, QStringLiteral("Sender:")), 2, 0);
    txtSender_ = lineEdit(frame, "txtSender");
    txtSender_->setToolTip(QStringLiteral("Sender Email Address (must be a email address only)"));
    grid->addWidget(txtSender_, 2, 1, 1, 2);
    auto* save = button(frame, "Command3", QStringLiteral("&Save"));
    auto* test = button(frame, "Command1", QStringLiteral("Test Settings"));
    grid->addWidget(test, 3, 1);
    grid->addWidget(save, 3, 2);
    lstStatus_ = new QListWidget(frame);
    lstStatus_->setObjectName(QStringLiteral("lstStatus"));
    grid->addWidget(lstStatus_, 4, 0, 1, 3);
    grid->setRowStretch(4, 1);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveMailTab);
    connect(test, &QPushButton::clicked, this, &SettingsWindow::testSettingsClicked);
    return frame;
}

void SettingsWindow::tabClicked(int index)
{
    // shownTab_ counts from 1 and index from 0. Choosing the third tab (index 2) hides the frame
    // shown so far, sets shownTab_ to 3 and shows frames_[2].
    frames_[shownTab_ - 1]->hide();
    shownTab_ = index + 1;
    frames_[shownTab_ - 1]->show();
}

void SettingsWindow::selectTab(int tab)
{
    // Takes a tab number counted from 1. QTabBar emits currentChanged only when the index actually
    // changes, and that signal runs tabClicked to swap frames. Selecting the tab already shown
    // does nothing.
    tabStrip_->setCurrentIndex(tab - 1);
}

void SettingsWindow::testSettingsClicked()
{
    // Clearing before and after the send means no earlier save message is left next to the mail
    // result.
    st1_->clear();
    SendMailToUser();
    st1_->clear();
}

void SettingsWindow::clearMailStatus()
{
    lstStatus_->clear();
}

void SettingsWindow::addMailStatus(const QString& text)
{
    // Selecting the last line and then none scrolls the list to its end.
    lstStatus_->addItem(text);
    lstStatus_->setCurrentRow(lstStatus_->count() - 1);
    lstStatus_->setCurrentRow(-1);
    lstStatus_->clearSelection();
}

void SettingsWindow::SendMailToUser()
{
    clearMailStatus();
    // Reads the widgets rather than the store, so the test uses unsaved edits, including the
    // plain-text password.
    const SettingsFields f = fields();
    const QLocale locale;
    const QDateTime now = host_.now();
    MailMessage message;
    message.server = f.txtSmtpServer;
    message.sender = f.txtSender;
    message.recipient = f.txtRecipient;
    message.subject = QStringLiteral("Corvatrix");
    // The body carries the host's current date and time, formatted with the locale's record
    // formats and joined by a space, together with makerAddress.
    message.body = testMailBody(locale.toString(now.date(), recordDateFormat(locale)) + u' '
                                    + locale.toString(now.time(), recordTimeFormat(locale)),
                                host_.makerAddress());
    message.user = f.txtUsername;
    message.password = f.txtPassword;
    BackgroundWork& work = host_.backgroundWork();
    MailSender& mail = host_.mailSender();
    // Closing deletes the window while status texts may still be queued. The QPointer then turns
    // null, and the posted call skips the line.
    const QPointer<SettingsWindow> self(this);
    // The window stays until the mail has gone or stopped, and takes its
    // answer; the hourglass shows meanwhile.
    const BackgroundWork::Command command(work, this);
    // The status texts show while the mail goes, in order.
    const MailOutcome outcome = work.run([&] {
        // Each status text the sender reports is posted through work rather than added directly.
        // The posted call holds only self and its own copy of the text.
        return mail.send(message, [&work, self](const QString& text) {
            work.post(0, [self, text] {
                if (self)
                    self->addMailStatus(text);
            });
        });
    });
    // A sent mail adds a success line. A failure not caused by a stop shows the reason in a
    // critical message. A stopped send shows nothing.
    if (outcome.sent)
        addMailStatus(QStringLiteral("Mail Sent Successfully!"));
    else if (!work.stopRequested())  // stopped: the window is closing
        prompts_.message(QStringLiteral("Your attempt to send mail failed for the following reason(s): \r\n")
                             + outcome.reason,
                         Prompts::Icon::Critical);
}

QString SettingsWindow::statusText() const
{
    // Returns the status line text: a save message or store failure set by showSaved, or empty
    // after a test mail.
    return st1_->text();
}

void SettingsWindow::hourChanged(int value)
{
    const SpinnerState s = hourSpinnerChanged(value);
    txtHour_->setText(s.text);
    // For example, 24 becomes {0, "00"}, so the spinner is reset to 0. Any change signal that
    // reset raises carries 0, which the rule returns unchanged, so it goes no further. A value of
    // 5 only sets the text "05".
    if (s.value != value)
        hourSpinner_->setValue(s.value);
}

void SettingsWindow::minuteChanged(int value)
{
    const SpinnerState s = minuteSpinnerChanged(value);
    txtMin_->setText(s.text);
    // For example, -1 becomes {59, "59"} and the spinner is set to 59, while 60 becomes 0.
    if (s.value != value)
        minuteSpinner_->setValue(s.value);
}

void SettingsWindow::daysChanged(int value)
{
    // The spinner's own range keeps the value in 0..kDaysSpinnerMax, so only the text follows it.
    txtretlog_->setText(daysSpinnerChanged(value).text);
}

SettingsFields SettingsWindow::fields() const
{
    SettingsFields f;
    f.txtLogPath = txtLogPath_->text();
    f.txtArchivePath = txtArchivePath_->text();
    // When neither Append nor Move is checked, the option reads as Overwrite.
    f.auditOption = optAppend_->isChecked() ? AuditOption::Append
                    : optMove_->isChecked() ? AuditOption::Move
                                            : AuditOption::Overwrite;
    f.useAlternateCredentials = useAlternateCredentials_->isChecked();
    f.txtUsername = txtUsername_->text();
    f.txtPassword = txtPassword_->text();
    f.txtHour = txtHour_->text();
    f.txtMin = txtMin_->text();
    f.txtretlog = txtretlog_->text();
    f.hourSpinner = hourSpinner_->value();
    f.minuteSpinner = minuteSpinner_->value();
    f.daysSpinner = daysSpinner_->value();
    f.txtHosts = txtHosts_->text();
    f.mailDayLog = mailDayLog_->isChecked();
    f.scheduleEnabled = scheduleEnabled_->isChecked();
    f.txtRecipient = txtRecipient_->text();
    f.txtSender = txtSender_->text();
    f.txtSmtpServer = txtSmtpServer_->text();
    return f;
}

void SettingsWindow::setFields(const SettingsFields& f)
{
    txtLogPath_->setText(f.txtLogPath);
    txtArchivePath_->setText(f.txtArchivePath);
    optAppend_->setChecked(f.auditOption == AuditOption::Append);
    optOverwrite_->setChecked(f.auditOption == AuditOption::Overwrite);
    optMove_->setChecked(f.auditOption == AuditOption::Move);
    useAlternateCredentials_->setChecked(f.useAlternateCredentials);
    txtUsername_->setText(f.txtUsername);
    txtPassword_->setText(f.txtPassword);
    // With signals blocked, hourChanged and the other handlers do not run, so they cannot rewrite
    // the field texts or reset the spinners. The texts are then set from f exactly as the loader
    // produced them.
    for (UpDown* spinner : {hourSpinner_, minuteSpinner_, daysSpinner_})
        spinner->blockSignals(true);
    hourSpinner_->setValue(f.hourSpinner);
    minuteSpinner_->setValue(f.minuteSpinner);
    daysSpinner_->setValue(f.daysSpinner);
    for (UpDown* spinner : {hourSpinner_, minuteSpinner_, daysSpinner_})
        spinner->blockSignals(false);
    txtHour_->setText(f.txtHour);
    txtMin_->setText(f.txtMin);
    txtretlog_->setText(f.txtretlog);
    txtHosts_->setText(f.txtHosts);
    mailDayLog_->setChecked(f.mailDayLog);
    scheduleEnabled_->setChecked(f.scheduleEnabled);
    txtRecipient_->setText(f.txtRecipient);
    txtSender_->setText(f.txtSender);
    txtSmtpServer_->setText(f.txtSmtpServer);
}

void SettingsWindow::LoadSettings()
{
    // Starts from the widgets and the host's view options, so a setting the loader leaves alone
    // keeps what the window shows. Examples are a missing "autoauditat" or an unknown "AuditOpt".
    SettingsFields f = fields();
    ViewOptions view = host_.viewOptions();
    corvatrix::LoadSettings(store_, defaultFolder_, f, view);
    setFields(f);
    // The view options go back to the host even when nothing changed them.
    host_.applyViewOptions(view);
}

void SettingsWindow::showSaved(const QString& text, bool stored)
{
    // A store that did not take the values says why instead.
    st1_->setText(stored ? text : store_.lastFailure());
}

void SettingsWindow::saveAuditTab()
{
    const WaitCursor wait;
    // The wait cursor covers every write, and the status line updates only after they finish.
    const bool stored = saveAuditSettings(store_, fields());
    showSaved(QStringLiteral("Audit Settings Saved...."), stored);
}

void SettingsWindow::saveCredentialsTab()
{
    const WaitCursor wait;
    const bool stored = saveCredentialSettings(store_, fields());
    showSaved(QStringLiteral("Credential Settings Saved...."), stored);
}

void SettingsWindow::saveScheduleTab()
{
    const WaitCursor wait;
    const SettingsFields f = fields();
    const bool stored = saveScheduleSettings(store_, f);
    // The schedule timer follows the checkbox even when the store refused the write.
    host_.setScheduleTimerEnabled(f.scheduleEnabled);
    // With the schedule off, panel 5 of the host's status panels is emptied.
    if (!f.scheduleEnabled)
        host_.statusPanels().setPanelText(5, QString());
    showSaved(QStringLiteral("Schedule Audit Settings Saved...."), stored);
}

void SettingsWindow::saveMailTab()
{
    const SettingsFields f = fields();
    // Checked before the wait cursor and any write. If any field is empty, the method returns with
    // no write and no new status text, and st1 keeps its earlier text.
    if (f.txtRecipient.isEmpty() || f.txtSender.isEmpty() || f.txtSmtpServer.isEmpty())
        return;
    const WaitCursor wait;
    const bool stored = saveMailSettings(store_, f);
    showSaved(QStringLiteral("Email Settings Saved...."), stored);
}

}  // namespace corvatrix
