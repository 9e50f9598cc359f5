#pragma once

#include <QLabel>

namespace corvatrix {

// A label for text that comes from outside (status lines, record fields): the
// text never widens its window. It wraps within the width the layout gives it,
// at word boundaries or inside a word too long for a line, up to maxLines
// lines; what does not fit ends in "…" and the whole text is the tooltip.
// text() stays the whole text. A text that fits on one line is drawn by
// QLabel itself, so selecting it with the mouse still works.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(int maxLines, QWidget* parent = nullptr);

    // A window's status line: a sunken panel along its bottom edge, up to
    // three lines of text.
    static FittedLabel* statusLine(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Part of the text is left out at the present width.
    bool isElided() const;
    // What the tooltip shows at the present width.
    QString shownToolTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Lines {
        QStringList texts;
        bool elided = false;
    };
    Lines linesFor(int textWidth) const;
    int effectiveIndent() const;
    int horizontalOverhead() const;
    int textWidth(int widgetWidth) const;
    int extraHeight() const;

    int maxLines_;
};

}  // namespace corvatrix
