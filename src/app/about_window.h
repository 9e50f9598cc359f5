#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace corvatrix {

class ShellOpener;

// The maker's data shown in the About window.
struct MakerInfo {
    QString supportMail;
    QString website;
    QString credit1Caption, credit1Name, credit1Mail;
    QString credit2Caption, credit2Name, credit2Mail;
    QString notice;
    static MakerInfo ours();
};

// AboutForm "About": product information, the maker's links and credits.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(ShellOpener& shell, QWidget* parent = nullptr);

    void setProductInformation(const QString& text);  // Text1
    QString productInformation() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QLabel* link(const char* name, const QString& text, const QString& url);

    ShellOpener& shell_;
    QPlainTextEdit* productInformationBox_ = nullptr;
    QLineEdit* focusCatcher_ = nullptr;
    QString information_;
    QList<QLabel*> links_;
};

}  // namespace corvatrix
