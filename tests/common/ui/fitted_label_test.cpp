// The label for outside text: it wraps within the width it is given, cuts the
// rest short and offers the whole text as its tooltip; it never asks for more
// width than a few dozen characters.

#include "fitted_label.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

const QString kLongReason = QStringLiteral(
    "The logon as \"CORP\\auditor\" to the directory server ldaps://dc01.corp.example:636 failed: Invalid "
    "credentials (49); 80090308: LdapErr: DSID-0C09044E, comment: AcceptSecurityContext error, data 52e, v4563");

// The number of lines the label takes at a width.
int linesAt(const FittedLabel& label, int width)
{
    const QFontMetrics metrics = label.fontMetrics();
    const int oneLine = label.minimumSizeHint().height();
    // Takes the one-line height from minimumSizeHint and counts one further line per line spacing.
    // Example: a one-line height of 17, a spacing of 16 and a height of 49 give 1 + 32 / 16 = 3
    // lines.
    return 1 + (label.heightForWidth(width) - oneLine) / metrics.lineSpacing();
}

}  // namespace

TEST(FittedLabelTest, WrapsUpToItsLinesAndCutsTheRestShort)
{
    // More than 120 characters without a place to break, so the label must cut inside the word.
    const QString unbroken = QStringLiteral("ldaps://") + QString(120, u'x') + QStringLiteral(".example");
    struct Case {
        const char* what;
        QString text;
        int maxLines;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"short", QStringLiteral("12 objects found"), 3, 1, false},
        {"line break", QStringLiteral("first\nsecond"), 3, 2, false},
        {"long", kLongReason, 3, 3, true},
        {"long, one line", kLongReason, 1, 1, true},
        {"one word longer than a line", unbroken, 3, 3, true},
        {"a word that fits two lines", QString(40, u'w'), 3, 2, false},
    };
    for (const Case& c : cases) {
        FittedLabel label(c.maxLines);
        label.setText(c.text);
        // About 30 wide characters wide: a word of 40 w characters fills two lines without being
        // cut, while the long texts need more than three.
        label.resize(label.fontMetrics().horizontalAdvance(QString(30, u'w')) + 8, 100);
        EXPECT_EQ(label.text(), c.text) << c.what << ": the whole text stays the label's";
        EXPECT_EQ(linesAt(label, label.width()), c.lines) << c.what;
        EXPECT_EQ(label.isElided(), c.elided) << c.what;
        // The tooltip holds the whole text only when part of it was cut.
        EXPECT_EQ(label.shownToolTip(), c.elided ? c.text : QString()) << c.what;
        // Whatever the text, the width the label asks for stays within about 40 average
        // characters.
        EXPECT_LE(label.sizeHint().width(), 40 * label.fontMetrics().averageCharWidth() + 8) << c.what;
    }
}

TEST(FittedLabelTest, NeverWidensItsWindowAndShowsTheWholeTextAsTooltip)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new FittedLabel(3, &window);
    label->setFrameShape(QFrame::Panel);
    layout->addWidget(label);
    window.resize(300, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Twice the long reason, far more than three lines at 300 pixels.
    label->setText(kLongReason + u' ' + kLongReason);
    // Posted layout requests are delivered first, so the label's new height is applied before the
    // window is measured.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    EXPECT_EQ(window.width(), 300);
    EXPECT_LT(window.minimumSizeHint().width(), 300);
    // The layout gives the label at least the height it needs at its width, so no shown line is
    // cropped.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "room for every line it shows";

    // A tooltip help event sent straight to the label must show the whole text, not the cut one.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &help);
    EXPECT_EQ(QToolTip::text(), label->text());
    QToolTip::hideText();
}
