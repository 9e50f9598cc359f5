#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QPushButton;

namespace corvatrix {

// Form4, "Custom Audit": which logs, from which date or on which day, and of
// which hosts (the hidden target). Its "Specific Date" box is also the audit
// engine's one-day flag. It keeps its state only while it exists.
class CustomAuditDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kSelected;  // "selected"
    static const QString kAll;       // "all"

    explicit CustomAuditDialog(QWidget* parent = nullptr);

    // lblHostName: "selected", "all" or one host name.
    void setTarget(const QString& target);
    QString target() const;

    bool doSystem() const;
    bool doApplication() const;
    bool doSecurity() const;
    bool specificDate() const;  // chkSpecificDate
    QDate auditDate() const;    // MonthView1
    QString summary() const;    // Label1

    QPushButton* okButton() const { return okButton_; }

protected:
    // Every showing starts from today, for the days from then on.
    void showEvent(QShowEvent* event) override;

private:
    void showSummary(const QDate& date);
    void calendarDateClicked(const QDate& date);

    QCheckBox* systemBox_ = nullptr;
    QCheckBox* applicationBox_ = nullptr;
    QCheckBox* securityBox_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QCheckBox* specificDateBox_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

}  // namespace corvatrix
