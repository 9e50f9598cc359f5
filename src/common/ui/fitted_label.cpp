/*
 * Draws plain text wrapped into at most maxLines_ lines, the last of which is cut short with an
 * ellipsis when text is left over. linesFor lays the text out with QTextLayout at a given text
 * width. heightForWidth, sizeHint, isElided, paintEvent and the tooltip handling all call
 * linesFor, so the size, the drawing and the tooltip agree. textWidth turns a widget width into a
 * text width by taking off the frame, the margins and the indent.
 */
#include "fitted_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace corvatrix {

namespace {

// The width a label asks for at most: the window's other controls decide it.
constexpr int kHintChars = 40;
// What a label needs at least: room for a few characters and the ellipsis.
constexpr int kMinimumChars = 6;

// Turns CR LF, a lone CR and LF into Unicode line separators, which QTextLayout treats as forced
// breaks. CR LF goes first so that it gives one break, not two: "a\r\nb" becomes "a", separator,
// "b".
QString withLineSeparators(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Drops the separators and whitespace a laid-out line ends with, so they are neither drawn nor
// compared in the ellipsis test; a line of only spaces becomes empty.
QString withoutTrailingBreak(QString line)
{
    while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
        line.chop(1);
    return line;
}

}  // namespace

// A maxLines below 1 becomes 1, so linesFor always has a last line that takes the rest of the
// text.
FittedLabel::FittedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(std::max(1, maxLines))
{
    // Outside text is shown as it is, even when it looks like markup.
    setTextFormat(Qt::PlainText);
}

FittedLabel* FittedLabel::statusLine(QWidget* parent)
{
    auto* line = new FittedLabel(3, parent);
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

int FittedLabel::effectiveIndent() const
{
    // As QLabel: a framed label without an indent of its own keeps half an "x" from the frame.
    if (indent() >= 0)
        return indent();
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
}

int FittedLabel::horizontalOverhead() const
{
    // The frame and contents margins, whatever the present size.
    const int frame = width() - contentsRect().width();
    return frame + 2 * margin() + effectiveIndent();
}

int FittedLabel::textWidth(int widgetWidth) const
{
    // Kept at least 1, so a widget narrower than its overhead still lays out: a width of 10 with
    // an overhead of 14 gives 1.
    return std::max(1, widgetWidth - horizontalOverhead());
}

int FittedLabel::extraHeight() const
{
    // The frame and both margins count vertically; the indent counts only horizontally.
    return height() - contentsRect().height() + 2 * margin();
}

FittedLabel::Lines FittedLabel::linesFor(int textWidth) const
{
    const QString text = withLineSeparators(this->text());
    const QFontMetrics metrics = fontMetrics();
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    Lines out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        if (int(out.texts.size()) == maxLines_ - 1) {
            // The last line shows the rest, cut short when it does not fit.
            QString rest = withoutTrailingBreak(text.mid(line.textStart()));
            rest.replace(QChar::LineSeparator, u' ');
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, textWidth);
            out.elided = shown != rest;
            out.texts.append(shown);
            break;
        }
        out.texts.append(withoutTrailingBreak(text.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    // Empty text gives no layout lines; one empty line keeps the height at one line and sends
    // painting to QLabel.
    if (out.texts.isEmpty())
        out.texts.append(QString());
    return out;
}

bool FittedLabel::hasHeightForWidth() const
{
    // A one-line label has the same height at any width.
    return maxLines_ > 1;
}

int FittedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const int lines = int(linesFor(textWidth(width)).texts.size());
    // The first line is a full font height and each further line adds lineSpacing: for 3 lines
    // with height 16 and spacing 18, that is 16 + 36 = 52, plus the frame and margins.
    return metrics.height() + (lines - 1) * metrics.lineSpacing() + extraHeight();
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int natural = 0;
    for (const QString& line : withLineSeparators(text()).split(QChar::LineSeparator))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    // The widest hard line, capped at kHintChars average characters; the height is then the one
    // needed at that width.
    const int hint = std::min(natural, kHintChars * metrics.averageCharWidth()) + horizontalOverhead();
    return {hint, heightForWidth(hint)};
}

QSize FittedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // One line high, so the layout may squeeze the label down to an elided single line.
    return {kMinimumChars * metrics.averageCharWidth() + horizontalOverhead(), metrics.height() + extraHeight()};
}

bool FittedLabel::isElided() const
{
    return linesFor(textWidth(width())).elided;
}

QString FittedLabel::shownToolTip() const
{
    return isElided() ? text() : toolTip();
}

void FittedLabel::paintEvent(QPaintEvent* event)
{
    const Lines lines = linesFor(textWidth(width()));
    // Anything else is drawn here line by line, without QLabel's own text interaction.
    if (lines.texts.size() == 1 && !lines.elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The indent goes on the side the text is aligned to, and none is added for centred text.
    if (align & Qt::AlignRight)
        area.setRight(area.right() - effectiveIndent());
    else if (!(align & Qt::AlignHCenter))
        area.setLeft(area.left() + effectiveIndent());

    const QFontMetrics metrics = fontMetrics();
    const int blockHeight = metrics.height() + int(lines.texts.size() - 1) * metrics.lineSpacing();
    int top = area.top();
    if (align & Qt::AlignVCenter)
        top += (area.height() - blockHeight) / 2;
    else if (align & Qt::AlignBottom)
        top = area.bottom() - blockHeight + 1;
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines.texts) {
        // Each line gets a rect one font height tall and is centred in it; the rects step by
        // lineSpacing, as heightForWidth counts them.
        const QRect lineRect(area.left(), top, area.width(), metrics.height());
        style()->drawItemText(&painter, lineRect, int(horizontal | Qt::AlignVCenter), palette(), isEnabled(), line,
                              foregroundRole());
        top += metrics.lineSpacing();
    }
}

bool FittedLabel::event(QEvent* event)
{
    // Returning true consumes the event, so QLabel does not show its own tooltip over the whole
    // text.
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

}  // namespace corvatrix
