#include "long_text_box.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace corvatrix {

namespace {

// The block state of a piece that goes on the line of the block before it.
constexpr int kContinuesLine = 1;

// Where a piece of a long line ends: after a blank near the limit when there
// is one, so that the cut falls where the line would wrap anyway; never
// inside a surrogate pair.
qsizetype pieceEnd(QStringView line, qsizetype from)
{
    qsizetype end = from + LongTextBox::kPieceChars;
    if (end >= line.size())
        return line.size();
    for (qsizetype i = end; i > end - LongTextBox::kPieceChars / 10; --i) {
        if (line[i - 1] == u' ')
            return i;
    }
    if (line[end - 1].isHighSurrogate())
        --end;
    return end;
}

}  // namespace

LongTextBox::LongTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
}

void LongTextBox::setText(const QString& text)
{
    QString pieces;
    pieces.reserve(text.size() + text.size() / kPieceChars + 1);
    std::vector<bool> continues;  // per block of the document
    const QStringView all(text);
    qsizetype lineStart = 0;
    while (true) {
        qsizetype lineEnd = all.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        const QStringView line = all.sliced(lineStart, lineEnd - lineStart);
        qsizetype at = 0;
        do {
            const qsizetype end = pieceEnd(line, at);
            if (!continues.empty() || at > 0)
                pieces += u'\n';
            continues.push_back(at > 0);
            pieces += line.sliced(at, end - at);
            at = end;
        } while (at < line.size());
        if (lineEnd >= all.size())
            break;
        lineStart = lineEnd + 1;
    }
    setPlainText(pieces);
    QTextBlock block = document()->firstBlock();
    for (const bool piece : continues) {
        if (!block.isValid())
            break;
        block.setUserState(piece ? kContinuesLine : 0);
        block = block.next();
    }
}

QString LongTextBox::text() const
{
    return textBetween(0, document()->characterCount());
}

QString LongTextBox::textBetween(int from, int to) const
{
    QString out;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        if (block.position() > from && block.userState() != kContinuesLine)
            out += u'\n';
        const int start = std::max(from - block.position(), 0);
        const int end = std::min(to - block.position(), block.length() - 1);
        if (end > start)
            out += block.text().mid(start, end - start);
    }
    return out;
}

QMimeData* LongTextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

}  // namespace corvatrix
