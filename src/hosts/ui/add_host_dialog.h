#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace corvatrix {

// Form6, "Add Host": typed names go to the host list one at a time. The
// dialog stays open for further names until the user closes it.
class AddHostDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddHostDialog(QWidget* parent = nullptr);

signals:
    // A name to add, already in upper case (possibly empty).
    void hostEntered(const QString& host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addTyped();
    void addClicked();

    QLineEdit* nameBox_ = nullptr;    // AddHost
    QPushButton* addButton_ = nullptr;  // "Add"
};

}  // namespace corvatrix
