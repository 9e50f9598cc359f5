#pragma once

#include <QPlainTextEdit>

namespace corvatrix {

// A read-only box for a text of any length. A line far longer than a screen
// (a 15 MB event message) is held in pieces, so that only what is on screen
// is laid out; text() and a copy of a selection give the text as it was set,
// without the cuts.
class LongTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // A longer line is cut into pieces of at most this many characters.
    static constexpr qsizetype kPieceChars = 2000;

    explicit LongTextBox(QWidget* parent = nullptr);

    // Lines end at "\n".
    void setText(const QString& text);
    QString text() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    QString textBetween(int from, int to) const;
};

}  // namespace corvatrix
