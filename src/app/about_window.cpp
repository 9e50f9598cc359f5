/*
 * Builds the About dialog and makes its link labels act like hyperlinks. MakerInfo::ours supplies
 * the fixed texts and addresses. The constructor lays them out in a grid and turns each address
 * into a plain-text label through link, which stores the target URL as a property and routes the
 * label's events through eventFilter. On mouse release over such a label, the filter hands the URL
 * to the ShellOpener. The filter and event() also keep keyboard focus on a one-pixel line edit, so
 * the read-only product text never shows a caret.
 */
#include "about_window.h"

#include "program_info.h"
#include "qt_services.h"
#include "services.h"

#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace corvatrix {

MakerInfo MakerInfo::ours()
{
    MakerInfo m;
    m.supportMail = QStringLiteral("support@corvatrix.example");
    // Taken from makerServer(), the same source main uses for the application context's server.
    m.website = makerServer();
    m.credit1Caption = QStringLiteral("Log collection :");
    m.credit1Name = QStringLiteral("The Corvatrix team");
    m.credit1Mail = QStringLiteral("team@corvatrix.example");
    m.credit2Caption = QStringLiteral("Interface :");
    m.credit2Name = QStringLiteral("Corvatrix contributors");
    m.credit2Mail = QStringLiteral("contributors@corvatrix.example");
    m.notice = QStringLiteral("Copyright (C) the Corvatrix developers. All rights reserved.");
    return m;
}

AboutWindow::AboutWindow(ShellOpener& shell, QWidget* parent) : QDialog(parent), shell_(shell)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    useDialogTitleBar(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    const MakerInfo maker = MakerInfo::ours();

    auto* grid = new QGridLayout(this);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(64, 64));
    grid->addWidget(image1, 0, 0, 2, 1, Qt::AlignTop);

    productInformationBox_ = new QPlainTextEdit(this);
    productInformationBox_->setObjectName(QStringLiteral("Text1"));
    productInformationBox_->setReadOnly(true);
    productInformationBox_->setFixedHeight(80);
    // Both the text edit and its viewport are filtered: mouse presses arrive at the viewport,
    // focus events at the edit itself.
    productInformationBox_->installEventFilter(this);
    productInformationBox_->viewport()->installEventFilter(this);
    grid->addWidget(productInformationBox_, 0, 1, 1, 2);

    // Takes the focus so the caret never rests in the product information.
    focusCatcher_ = new QLineEdit(this);
    focusCatcher_->setObjectName(QStringLiteral("Text2"));
    focusCatcher_->setFixedSize(1, 1);
    focusCatcher_->setFrame(false);
    grid->addWidget(focusCatcher_, 1, 1);

    // Rows 0 and 1 hold the logo, the product text and the focus catcher, so the caption and link
    // rows start at 2.
    int row = 2;
    auto addLine = [&](const char* captionName, const QString& caption, QLabel* value) {
        auto* c = new QLabel(caption, this);
        c->setObjectName(QLatin1String(captionName));
        grid->addWidget(c, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
    };
    // Mail addresses are opened through a mailto: URL, while the label shows only the bare
    // address.
    addLine("Label1", QStringLiteral("Support :"),
            link("Label2", maker.supportMail, QStringLiteral("mailto:") + maker.supportMail));
    addLine("Label3", QStringLiteral("Website :"), link("lblHome", maker.website, maker.website));
    addLine("Label8", maker.credit1Caption,
            link("Label7", maker.credit1Name, QStringLiteral("mailto:") + maker.credit1Mail));
    addLine("Label6", maker.credit2Caption,
            link("Label5", maker.credit2Name, QStringLiteral("mailto:") + maker.credit2Mail));

    auto* label4 = new QLabel(this);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setText(maker.notice);  // set when the window loads
    grid->addWidget(label4, row, 0, 1, 3);

    // The hand picture, kept off the visible part of the window, is the link pointer.
    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    const QPixmap handPicture = QIcon(QStringLiteral(":/icons/hand.svg")).pixmap(32, 32);
    image2->setPixmap(handPicture);
    image2->setGeometry(-100, -100, 32, 32);
    // Falls back to the system pointing hand if the picture did not load; the hotspot is at x 6, y
    // 1 of the 32 by 32 picture.
    const QCursor hand = handPicture.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(handPicture, 6, 1);
    // links_ is complete only after the four addLine calls, so this loop must stay after them.
    for (QLabel* l : links_)
        l->setCursor(hand);
    setCursor(Qt::ArrowCursor);
}

QLabel* AboutWindow::link(const char* name, const QString& text, const QString& url)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    // Plain text, so a name containing markup characters is shown as typed; the link look comes
    // only from the blue style sheet.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: blue;"));
    // eventFilter finds the target through this property, so a watched object without it is never
    // treated as a link.
    l->setProperty("linkUrl", url);
    links_.append(l);
    l->installEventFilter(this);
    return l;
}

void AboutWindow::setProductInformation(const QString& text)
{
    // Kept separately from the box's text, and returned as it was set by productInformation.
    information_ = text;
    productInformationBox_->setPlainText(text);
}

QString AboutWindow::productInformation() const
{
    return information_;
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A focus-in or a press on the product text moves focus to the catcher. Only the press is
    // consumed, so the edit still handles the focus event it was sent.
    if ((watched == productInformationBox_ || watched == productInformationBox_->viewport())
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        focusCatcher_->setFocus();
        return event->type() == QEvent::MouseButtonPress;
    }
    // The link opens on release, not on press, and the event is consumed. A release on the product
    // text has no linkUrl property and falls through.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant url = watched->property("linkUrl");
        if (url.isValid()) {
            shell_.open(QUrl(url.toString()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool AboutWindow::event(QEvent* event)
{
    // Every activation of the window puts focus back on the catcher, keeping it off the product
    // text.
    if (event->type() == QEvent::WindowActivate)
        focusCatcher_->setFocus();
    return QDialog::event(event);
}

}  // namespace corvatrix
