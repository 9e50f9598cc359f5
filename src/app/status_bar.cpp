/*
 * Builds a status bar of five sunken label panels placed side by side from design widths in twips,
 * plus a progress bar that waits hidden in another parent until placeProgressBar moves it onto
 * this bar. Every text change and every resize reruns layOutPanels, which widens panels to fit
 * their text and lets panel 1 shrink to make room. The progress bar follows panel 2's left edge.
 * The progress maximum is kept apart from the bar's own range, so a maximum of 0 reads back as 0.
 */
#include "status_bar.h"

#include "main_layout.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace corvatrix {

namespace {

// Design widths in twips, each converted by twipsToPixels; their running sum gives each panel's
// left edge, so panel 3 starts at 4440 + 2440 = 6880 twips.
constexpr double kPanelWidths[5] = {4440, 2440, 3070, 1440, 2070};
constexpr double kHeight = 255;

}  // namespace

StatusBar::StatusBar(QWidget* parent, QWidget* progressParent) : QFrame(parent)
{
    setObjectName(QStringLiteral("st1"));
    double left = 0;
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("st1Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setIndent(2);
        QFont small = panel->font();
        // Panel text is drawn at 85% of the label's default point size.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        panel->setFont(small);
        panel->setGeometry(twipsToPixels(left), 0, twipsToPixels(kPanelWidths[i]), twipsToPixels(kHeight));
        left += kPanelWidths[i];
        panels_[i] = panel;
    }
    pbar1_ = new QProgressBar(progressParent);
    pbar1_->setObjectName(QStringLiteral("pbar1"));
    pbar1_->setTextVisible(false);
    pbar1_->setRange(0, 100);
    pbar1_->setValue(0);
    pbar1_->hide();
}

void StatusBar::placeProgressBar()
{
    // Once this bar is the parent, layOutPanels sees it and keeps the bar aligned with panel 2 on
    // each relayout.
    pbar1_->setParent(this);
    // The bar starts at panel 2's x and 50 twips down. It is 1440 - 30 = 1410 twips wide and 255 -
    // 65 = 190 twips high.
    pbar1_->setGeometry(panels_[1]->x(), twipsToPixels(50), twipsToPixels(kPanelWidths[3] - 30),
                        twipsToPixels(kHeight - 65));
    // It stays hidden until setProgressVisible(true).
    pbar1_->hide();
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layOutPanels();
}

void StatusBar::setPanelText(int panel, const QString& text)
{
    // Panels are numbered 1 to 5; any other number is ignored.
    if (panel < 1 || panel > 5)
        return;
    panels_[panel - 1]->setText(text);
    // A text longer than its panel is read whole from the tooltip.
    panels_[panel - 1]->setToolTip(text);
    layOutPanels();
}

void StatusBar::layOutPanels()
{
    // Panels keep their design widths and grow to show their whole text;
    // panel 1 gives up the room, down to a third of its width.
    int widths[5];
    int others = 0;
    for (int i = 0; i < 5; ++i) {
        const int design = twipsToPixels(kPanelWidths[i]);
        // Width the whole text needs, plus 8 pixels of margin.
        const int needed = panels_[i]->fontMetrics().horizontalAdvance(panels_[i]->text()) + 8;
        // Panel 2, where the progress bar sits, stays at its design width even when its text is
        // longer.
        widths[i] = i == 1 ? design : std::max(design, needed);
        if (i > 0)
            others += widths[i];
    }
    const int available = width() - others;
    // Panel 1 takes whatever width the others leave, but never less than a third of its design
    // width. Example: a 600 px bar whose other panels need 450 px leaves 150 px. If panel 1 wants
    // more, it gets 150 px, unless a third of its design width is larger. When the others exceed
    // the bar's width, that floor wins and the last panels run past the right edge.
    widths[0] = std::max({twipsToPixels(kPanelWidths[0]) / 3, std::min(widths[0], available)});
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        panels_[i]->setGeometry(left, 0, widths[i], height());
        left += widths[i];
    }
    // Before placeProgressBar the bar belongs to progressParent and is left where it is.
    if (pbar1_->parentWidget() == this)
        pbar1_->move(panels_[1]->x(), pbar1_->y());
}

QString StatusBar::panelText(int panel) const
{
    return panel >= 1 && panel <= 5 ? panels_[panel - 1]->text() : QString();
}

void StatusBar::setProgressMaximum(int maximum)
{
    // A maximum of 0 (nothing to go through) shows an empty bar: Qt's busy
    // indicator would look like work that never ends.
    maximum_ = maximum;
    // The bar's range never drops below 0..1, while maximum_ keeps the value the caller gave.
    pbar1_->setMaximum(std::max(1, maximum));
}

void StatusBar::setProgressValue(int value)
{
    pbar1_->setValue(value);
}

int StatusBar::progressValue() const
{
    return pbar1_->value();
}

int StatusBar::progressMaximum() const
{
    return maximum_;
}

void StatusBar::setProgressVisible(bool visible)
{
    pbar1_->setVisible(visible);
}

}  // namespace corvatrix
