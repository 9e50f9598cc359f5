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

    QPushButton* okButton() const { return command1_; }

protected:
    // Every showing starts from today, for the days from then on.
    void showEvent(QShowEvent* event) override;

private:
    void showSummary(const QDate& date);
    void MonthView1DateClick(const QDate& date);

    QCheckBox* chkSys_ = nullptr;
    QCheckBox* chkApp_ = nullptr;
    QCheckBox* chkSec_ = nullptr;
    QCalendarWidget* monthView1_ = nullptr;
    QCheckBox* chkSpecificDate_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* lblHostName_ = nullptr;
    QPushButton* command1_ = nullptr;
};

}  // namespace corvatrix
