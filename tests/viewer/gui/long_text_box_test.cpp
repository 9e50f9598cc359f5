// The description box of Event Details holds a line of any length in pieces
// and gives it back whole.

#include "long_text_box.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace corvatrix;

TEST(LongTextBox, GivesBackTheTextAsItWasSet)
{
    const QString longWord(4500, u'x');
    const QString longLine = QStringLiteral("word ").repeated(1500);  // cut after blanks
    QString pairs;
    for (int i = 0; i < 3000; ++i)
        pairs += QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair each
    const QString cases[] = {
        QString(), QStringLiteral("one line"), QStringLiteral("a\n\nb\n"),
        QString(LongTextBox::kPieceChars, u'y'), QString(LongTextBox::kPieceChars + 1, u'y'),
        longWord, longLine, pairs, QStringLiteral("start\n") + longWord + u'\n' + longLine + QStringLiteral("\nend"),
    };
    LongTextBox box;
    for (const QString& text : cases) {
        box.setText(text);
        EXPECT_EQ(box.text(), text) << text.size() << " characters";
        for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
            ASSERT_LE(block.length() - 1, LongTextBox::kPieceChars);
    }
    box.setText(pairs);
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
        EXPECT_FALSE(block.text().endsWith(QChar(0xD83D))) << "a pair is never cut";
}

TEST(LongTextBox, CopyOfASelectionAcrossACutHasNoBreak)
{
    LongTextBox box;
    const QString line = QString(3000, u'a') + QString(3000, u'b');
    box.setText(QStringLiteral("head\n") + line);
    ASSERT_GT(box.document()->blockCount(), 3);
    QTextCursor cursor(box.document());
    cursor.setPosition(2);
    // Positions of the document: each cut takes one, as a line break would.
    cursor.setPosition(5 + LongTextBox::kPieceChars + 1 + 500, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ad\n") + QString(LongTextBox::kPieceChars + 500, u'a'));
}
