#include "text_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

QStringList linesOf(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QStringList lines;
    EXPECT_TRUE(readLines(path, lines));
    return lines;
}

}  // namespace

TEST(TextFile, LineEnds)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"one\ntwo\r\n", {"one\ntwo"}},  // a lone LF stays in the line
        {"\r\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(TextFile, DecodesUtf8AndFallsBackToLatin1PerLine)
{
    const QByteArray bytes = QByteArray("\xc3\x9c" "berwachung erfolgreich\r\n") + QByteArray("M\xfcller\r\n");
    const QStringList lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Überwachung erfolgreich"));
    EXPECT_EQ(lines[1], QStringLiteral("Müller"));
}

TEST(TextFile, CrLfSplitAcrossBlocksIsOneLineEnd)
{
    // The reader works in 1 MiB blocks; put the CR as the last byte of the first block.
    QByteArray bytes(1 << 20, 'x');
    bytes[(1 << 20) - 1] = '\r';
    bytes += "\nnext\r\n";
    const QStringList lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), (1 << 20) - 1);
    EXPECT_EQ(lines[1], QStringLiteral("next"));
}

TEST(TextFile, MissingFileIsAnError)
{
    QStringList lines;
    QString error;
    EXPECT_FALSE(readLines(QStringLiteral("/nonexistent/corvatrix/file.txt"), lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFile, EncodeLineEndsWithCrLf)
{
    EXPECT_EQ(encodeLine(QStringLiteral("Ü1")), QByteArray("\xc3\x9c" "1\r\n"));
}
