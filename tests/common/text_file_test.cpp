/*
 * Tests the line and list readers of the text file layer. readLines ends lines only at CR LF or a
 * lone CR and decodes each line as UTF-8, falling back to Windows-1252 for that line alone.
 * windows1252ToUtf8 and decodeWindows1252 are held to the same result as decodeLine, and
 * encodeLine writes UTF-8 ending in CR LF. splitListText, readListLines and listAppendBytes handle
 * hand-written lists: they also end lines at a lone LF, drop a UTF-8 mark, read UTF-16 in either
 * byte order and append in the file's own encoding. LineReader hands out lines as byte views and,
 * once its stop flag is set, ends at the block it has read.
 */
#include "text_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

// Writes the bytes to a fresh file in a temporary directory and reads them back through readLines,
// so each case goes through a real file; the directory is removed when dir goes out of scope.
QStringList linesOf(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile f(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before reading so the written bytes are on disk when readLines opens the file.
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
    // An empty file gives no lines, a final line without its end still counts, and a single CR LF
    // gives one empty line. Example: "a\r\n\r\nb\r\n" has three line ends and gives "a", "" and
    // "b".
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

TEST(TextFile, DecodesUtf8AndFallsBackToWindows1252PerLine)
{
    // Only the first line is valid UTF-8; each following line falls back to Windows-1252 on its
    // own, which shows the choice is made per line, not per file.
    const QByteArray bytes = QByteArray("\xc3\x9c" "berwachung erfolgreich\r\n")  // UTF-8
                             + "M\xfcller\r\n"
                             + "K\xf6ln: \x80 100, \x93zitiert\x94 \x96 \x8aKODA \x9f\r\n"
                             + "\x81\x8d\x8f\x90\x9d\xa0\xff\r\n";  // undefined in the code page
    const QStringList lines = linesOf(bytes);
    // ASSERT so the indexing below never runs past a short list.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Überwachung erfolgreich"));
    EXPECT_EQ(lines[1], QStringLiteral("Müller"));
    EXPECT_EQ(lines[2], QString::fromUtf16(u"K\u00f6ln: \u20ac 100, \u201czitiert\u201d \u2013 \u0160KODA \u0178"));
    EXPECT_EQ(lines[3], QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d\u00a0\u00ff"));
}

// The fast loaders keep rows as UTF-8: every 8-bit byte becomes what decodeLine makes of it.
TEST(TextFile, Windows1252ToUtf8AgreesWithDecodeLine)
{
    // An ASCII byte, then every byte from 0x80 to 0xFF, so the whole upper half is compared in one
    // call.
    QByteArray all = "x";
    for (int b = 0x80; b <= 0xFF; ++b)
        all += char(b);
    // The output starts with unrelated content to check that windows1252ToUtf8 replaces it rather
    // than appending to it.
    QByteArray utf8 = "left over from an earlier, longer line";
    windows1252ToUtf8(all, utf8);
    EXPECT_EQ(utf8, decodeLine(all).toUtf8());
    EXPECT_EQ(decodeWindows1252(all), decodeLine(all));
    // Empty input must leave the output empty, clearing what the previous call wrote.
    windows1252ToUtf8("", utf8);
    EXPECT_TRUE(utf8.isEmpty());
}

// If the CR ending one block and the LF starting the next were taken as two line ends, an extra
// empty line would appear and three lines would come back instead of two.
TEST(TextFile, CrLfSplitAcrossBlocksIsOneLineEnd)
{
    // The reader works in 1 MiB blocks; put the CR as the last byte of the first block.
    QByteArray bytes(1 << 20, 'x');
    bytes[(1 << 20) - 1] = '\r';
    bytes += "\nnext\r\n";
    const QStringList lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 2);
    // The buffer holds 1048576 bytes and its last one is the CR, so the first line is 1048575
    // characters of x.
    EXPECT_EQ(lines[0].size(), (1 << 20) - 1);
    EXPECT_EQ(lines[1], QStringLiteral("next"));
}

TEST(TextFile, MissingFileIsAnError)
{
    QStringList lines;
    QString error;
    // With the error pointer given, a failed read both returns false and fills in a message.
    EXPECT_FALSE(readLines(QStringLiteral("/nonexistent/corvatrix/file.txt"), lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFile, EncodeLineEndsWithCrLf)
{
    // Output is UTF-8 (Ü is written as two bytes), and CR LF is added after the text.
    EXPECT_EQ(encodeLine(QStringLiteral("Ü1")), QByteArray("\xc3\x9c" "1\r\n"));
}

namespace {

// Builds UTF-16 bytes led by the FF FE mark by copying the QString's code units in host byte
// order.
QByteArray utf16le(const QString& text)
{
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Builds UTF-16 big-endian bytes led by the FE FF mark, writing each code unit high byte first.
QByteArray utf16be(const QString& text)
{
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : text)
        out += char(c.unicode() >> 8), out += char(c.unicode() & 0xFF);
    return out;
}

}  // namespace

// Lists written by hand on Linux, on Windows or by PowerShell read alike.
TEST(TextFile, HandWrittenListsEndLinesAtCrLfCrOrLf)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Unlike readLines, a lone LF also ends a line here, so "a\r\r\n" ends at the CR and then at
    // the CR LF. A leading UTF-8 mark is dropped, and UTF-16 is read when its mark leads. A mark
    // with nothing after it gives no lines.
    const Case cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},                         // Linux
        {"a\r\nb\r\n", {"a", "b"}},                     // Windows
        {"a\rb\r", {"a", "b"}},                         // CR alone
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},         // mixed; the last line lacks its end
        {"a\n\nb\r\n\r\nc\r\r\n", {"a", "", "b", "", "c", ""}},
        {"\n", {""}},
        {"\xEF\xBB\xBFsrv1\nsrv2", {"srv1", "srv2"}},   // UTF-8 mark dropped
        {"m\xfcller\n\xc3\xbc\n", {QStringLiteral("müller"), QStringLiteral("ü")}},  // Windows-1252, UTF-8
        {utf16le(QStringLiteral("DC01\r\nm\u00fcller\r\n\r\nWS-17\r\n")), {"DC01", QStringLiteral("müller"), "", "WS-17"}},
        {utf16le(QStringLiteral("a\nb")), {"a", "b"}},
        {utf16be(QStringLiteral("a\r\nb\r\n")), {"a", "b"}},
        {QByteArray("\xFF\xFE", 2), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitListText(c.bytes), c.lines) << c.bytes.toHex().toStdString();

    // readListLines reads the same way from disk; a UTF-16 file must split into its lines, and a
    // missing file must fail with a message.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hosts.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf16le(QStringLiteral("DC01\r\nWS-17\r\n")));
    f.close();
    QStringList lines;
    EXPECT_TRUE(readListLines(path, lines));
    EXPECT_EQ(lines, (QStringList{"DC01", "WS-17"}));
    QString error;
    EXPECT_FALSE(readListLines(dir.filePath(QStringLiteral("missing.txt")), lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

// An appended entry is a line of its own, in the file's own encoding.
TEST(TextFile, AppendingToAHandWrittenList)
{
    struct Case {
        QByteArray existing;
        QByteArray appended;
    };
    // The appended bytes begin with CR LF only when the existing text lacks a final line end; LF
    // or CR alone counts as one. The empty second entry makes the trailing empty line, so "529"
    // and "" become "529\r\n\r\n". For UTF-16 files the bytes follow the file's byte order, and
    // mid(2) strips the mark the helpers add, since the file already starts with one.
    const Case cases[] = {
        {"", "529\r\n\r\n"},
        {"41\r\n", "529\r\n\r\n"},
        {"41\n", "529\r\n\r\n"},
        {"41\r", "529\r\n\r\n"},
        {"41", "\r\n529\r\n\r\n"},                      // last line without its end
        {"\xEF\xBB\xBF", "529\r\n\r\n"},                 // only a mark
        {utf16le(QStringLiteral("41\r\n")), utf16le(QStringLiteral("529\r\n\r\n")).mid(2)},
        {utf16le(QStringLiteral("41")), utf16le(QStringLiteral("\r\n529\r\n\r\n")).mid(2)},
        {utf16be(QStringLiteral("41\n")), utf16be(QStringLiteral("529\r\n\r\n")).mid(2)},
        {QByteArray("\xFF\xFE", 2), utf16le(QStringLiteral("529\r\n\r\n")).mid(2)},
    };
    for (const Case& c : cases) {
        const QByteArray appended = listAppendBytes(c.existing, {QStringLiteral("529"), QString()});
        EXPECT_EQ(appended, c.appended) << c.existing.toHex().toStdString();
        // The first line after the old ones must be "529", which shows the entry did not run on
        // into the old last line.
        EXPECT_EQ(splitListText(c.existing + appended).mid(splitListText(c.existing).size()).value(0), "529")
            << c.existing.toHex().toStdString();
    }
}

// A stop (the window closing) ends the reading at the end of the block read:
// the lines of the first 1 MiB block come, the line it cuts does not.
TEST(TextFile, AStopEndsTheReadingAtTheNextBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    const QByteArray line = "information|01/02/2024|10:11:12|Srv|7036|N/A|HOST1|Message text\r\n";
    QByteArray bytes;
    // Repeats the line until the file holds at least 3 MiB, so it spans several of the reader's
    // blocks.
    while (bytes.size() < 3 << 20)
        bytes += line;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    std::atomic<bool> stop{false};
    // The stop flag is given as a pointer after open, so the test can raise it between calls.
    LineReader reader(path);
    ASSERT_TRUE(reader.open());
    reader.setStopFlag(&stop);
    QByteArrayView read;
    // Reading the first line loads the first block before the stop is raised.
    ASSERT_TRUE(reader.nextBytes(read));
    stop = true;
    // Starts at 1 to count the line already read.
    qsizetype lines = 1;
    while (reader.nextBytes(read)) {
        // Each line comes without its CR LF.
        EXPECT_EQ(read, QByteArrayView(line).chopped(2));
        ++lines;
    }
    EXPECT_TRUE(reader.stopped());
    // Each line end in the first 1 MiB carries one CR, so the expected count is the number of
    // lines that end inside the first block.
    EXPECT_EQ(lines, bytes.left(1 << 20).count('\r'));
}
