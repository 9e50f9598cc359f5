/*
 * Builds the custom audit dialog: three log check boxes, a calendar, a "Specific Date" box, a
 * summary label and a hidden label that holds the audit target. The controller sets the target and
 * reads the choices back through the getters once OK is clicked. Each showing resets the calendar
 * to today and unticks Specific Date. A date click or a toggle of that box rewrites the summary
 * from customAuditSummary, using the date and the flag as they are at that moment.
 */
#include "custom_audit_dialog.h"

#include "host_text.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvatrix {

const QString CustomAuditDialog::kSelected = QStringLiteral("selected");
const QString CustomAuditDialog::kAll = QStringLiteral("all");

CustomAuditDialog::CustomAuditDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Custom Audit"));
    // Closing the dialog ends it; its state goes with it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto box = [this](const char* name, const QString& caption, QWidget* parent) {
        auto* check = new QCheckBox(caption, parent);
        check->setObjectName(QLatin1String(name));
        // All three logs and the Specific Date box start ticked; showEvent unticks Specific Date
        // again before the user sees the dialog.
        check->setChecked(true);
        return check;
    };
    auto* logs = new QGroupBox(QStringLiteral("Event Logs"), this);
    systemBox_ = box("ChkSys", QStringLiteral("System Events"), logs);
    applicationBox_ = box("ChkApp", QStringLiteral("Application Events"), logs);
    securityBox_ = box("ChkSec", QStringLiteral("Security Events"), logs);
    auto* logColumn = new QVBoxLayout(logs);
    logColumn->addWidget(systemBox_);
    logColumn->addWidget(applicationBox_);
    logColumn->addWidget(securityBox_);
    logColumn->addStretch(1);

    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("MonthView1"));
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Only a click on a date refreshes the summary; moving the selection with the keyboard changes
    // the selected date but not the summary.
    connect(calendar_, &QCalendarWidget::clicked, this, &CustomAuditDialog::calendarDateClicked);

    specificDateBox_ = box("chkSpecificDate", QStringLiteral("Specific Date"), this);
    // Also when the dialog itself changes the box.
    connect(specificDateBox_, &QCheckBox::toggled, this,
            [this] { showSummary(calendar_->selectedDate()); });

    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("Label1"));
    targetLabel_ = new QLabel(this);
    targetLabel_->setObjectName(QStringLiteral("lblHostName"));
    // The label is never shown; it only carries the target between setTarget and target().
    targetLabel_->hide();

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("Command1"));

    auto* top = new QHBoxLayout;
    top->addWidget(logs);
    top->addWidget(calendar_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(specificDateBox_);
    bottom->addWidget(summaryLabel_, 1);
    bottom->addWidget(okButton_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(bottom);
    column->addWidget(targetLabel_);
}

void CustomAuditDialog::setTarget(const QString& target)
{
    targetLabel_->setText(target);
}

QString CustomAuditDialog::target() const
{
    return targetLabel_->text();
}

bool CustomAuditDialog::doSystem() const { return systemBox_->isChecked(); }
bool CustomAuditDialog::doApplication() const { return applicationBox_->isChecked(); }
bool CustomAuditDialog::doSecurity() const { return securityBox_->isChecked(); }
bool CustomAuditDialog::specificDate() const { return specificDateBox_->isChecked(); }
QDate CustomAuditDialog::auditDate() const { return calendar_->selectedDate(); }
QString CustomAuditDialog::summary() const { return summaryLabel_->text(); }

void CustomAuditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    okButton_->setFocus();
    const QDate today = QDate::currentDate();
    calendar_->setSelectedDate(today);
    calendar_->setCurrentPage(today.year(), today.month());
    // The summary is written with the flag off first. If the box was ticked, unticking it below
    // fires the toggled handler, which writes the same text again for today with the flag off.
    summaryLabel_->setText(customAuditSummary(today, false));
    specificDateBox_->setChecked(false);
}

void CustomAuditDialog::showSummary(const QDate& date)
{
    // The flag is read from the box at call time, so the summary always matches what
    // specificDate() reports.
    summaryLabel_->setText(customAuditSummary(date, specificDateBox_->isChecked()));
}

void CustomAuditDialog::calendarDateClicked(const QDate& date)
{
    okButton_->setFocus();
    showSummary(date);
}

}  // namespace corvatrix
