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
        check->setChecked(true);
        return check;
    };
    auto* logs = new QGroupBox(QStringLiteral("Event Logs"), this);
    chkSys_ = box("ChkSys", QStringLiteral("System Events"), logs);
    chkApp_ = box("ChkApp", QStringLiteral("Application Events"), logs);
    chkSec_ = box("ChkSec", QStringLiteral("Security Events"), logs);
    auto* logColumn = new QVBoxLayout(logs);
    logColumn->addWidget(chkSys_);
    logColumn->addWidget(chkApp_);
    logColumn->addWidget(chkSec_);
    logColumn->addStretch(1);

    monthView1_ = new QCalendarWidget(this);
    monthView1_->setObjectName(QStringLiteral("MonthView1"));
    monthView1_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(monthView1_, &QCalendarWidget::clicked, this, &CustomAuditDialog::MonthView1DateClick);

    chkSpecificDate_ = box("chkSpecificDate", QStringLiteral("Specific Date"), this);
    // Also when the dialog itself changes the box.
    connect(chkSpecificDate_, &QCheckBox::toggled, this,
            [this] { showSummary(monthView1_->selectedDate()); });

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    lblHostName_ = new QLabel(this);
    lblHostName_->setObjectName(QStringLiteral("lblHostName"));
    lblHostName_->hide();

    command1_ = new QPushButton(QStringLiteral("OK"), this);
    command1_->setObjectName(QStringLiteral("Command1"));

    auto* top = new QHBoxLayout;
    top->addWidget(logs);
    top->addWidget(monthView1_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkSpecificDate_);
    bottom->addWidget(label1_, 1);
    bottom->addWidget(command1_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(bottom);
    column->addWidget(lblHostName_);
}

void CustomAuditDialog::setTarget(const QString& target)
{
    lblHostName_->setText(target);
}

QString CustomAuditDialog::target() const
{
    return lblHostName_->text();
}

bool CustomAuditDialog::doSystem() const { return chkSys_->isChecked(); }
bool CustomAuditDialog::doApplication() const { return chkApp_->isChecked(); }
bool CustomAuditDialog::doSecurity() const { return chkSec_->isChecked(); }
bool CustomAuditDialog::specificDate() const { return chkSpecificDate_->isChecked(); }
QDate CustomAuditDialog::auditDate() const { return monthView1_->selectedDate(); }
QString CustomAuditDialog::summary() const { return label1_->text(); }

void CustomAuditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    command1_->setFocus();
    const QDate today = QDate::currentDate();
    monthView1_->setSelectedDate(today);
    monthView1_->setCurrentPage(today.year(), today.month());
    label1_->setText(customAuditSummary(today, false));
    chkSpecificDate_->setChecked(false);
}

void CustomAuditDialog::showSummary(const QDate& date)
{
    label1_->setText(customAuditSummary(date, chkSpecificDate_->isChecked()));
}

void CustomAuditDialog::MonthView1DateClick(const QDate& date)
{
    command1_->setFocus();
    showSummary(date);
}

}  // namespace corvatrix
