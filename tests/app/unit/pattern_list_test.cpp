/*
 * Exercises the alert-pattern file helpers on real files in a temporary folder made for each test.
 * loadPatternFile reads the entries, appendPatternEntry adds one, and rewritePatternFileWithout
 * replaces the whole file with a list minus one entry. Each call reports Ok, Created when a
 * missing file was made empty, or Failed when the path is unusable. The fixture writes raw bytes
 * first and reads them back afterwards, so tests can compare exact line endings and encodings.
 */
#include "pattern_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

class PatternListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("alertpatterns.txt"));

    QByteArray contents() const
    {
        QFile f(path);
        // The marker keeps a missing file apart from an empty one in comparisons.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void write(const QByteArray& bytes)
    {
        QFile f(path);
        // ASSERT inside a void helper stops only this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

}  // namespace

TEST_F(PatternListTest, LoadSkipsOnlyTrulyEmptyLines)
{
    write("529\r\n\r\n  \r\n680\r\n\r\n529\r\n");
    const PatternLoad load = loadPatternFile(path);
    EXPECT_EQ(load.status, PatternFileStatus::Ok);
    // Only zero-length lines are dropped; the whitespace-only line and the repeated 529 survive in
    // file order.
    EXPECT_EQ(load.entries, (QStringList{"529", "  ", "680", "529"}));
}

TEST_F(PatternListTest, MissingFileIsCreatedEmptyByEveryOperation)
{
    // Loading a missing file creates it empty instead of failing.
    EXPECT_EQ(loadPatternFile(path).status, PatternFileStatus::Created);
    EXPECT_EQ(contents(), QByteArray());

    QFile::remove(path);
    QString error;
    EXPECT_EQ(appendPatternEntry(path, QStringLiteral("529"), &error), PatternFileStatus::Created);
    EXPECT_EQ(contents(), QByteArray()) << "the entry is not written";

    QFile::remove(path);
    EXPECT_EQ(rewritePatternFileWithout(path, {QStringLiteral("1")}, QString(), &error), PatternFileStatus::Created);
    EXPECT_EQ(contents(), QByteArray());
}

TEST_F(PatternListTest, AppendWritesEntryAndEmptyLine)
{
    write("");
    QString error;
    EXPECT_EQ(appendPatternEntry(path, QStringLiteral("529"), &error), PatternFileStatus::Ok);
    EXPECT_EQ(appendPatternEntry(path, QStringLiteral("529"), &error), PatternFileStatus::Ok);
    EXPECT_EQ(appendPatternEntry(path, QString(), &error), PatternFileStatus::Ok);
    // Each append writes the entry then an empty line, both with CRLF, so an empty entry adds two
    // bare CRLFs.
    EXPECT_EQ(contents(), QByteArray("529\r\n\r\n529\r\n\r\n\r\n\r\n"));
    // Reading back drops the empty lines, leaving the two real entries.
    EXPECT_EQ(loadPatternFile(path).entries, (QStringList{"529", "529"}));
}

// Lists edited by hand on Linux or written by PowerShell: every line an
// entry; an added entry goes on a line of its own, in the file's encoding.
TEST_F(PatternListTest, HandEditedListsReadLineByLineAndTakeAnAddedEntry)
{
    struct Case {
        QByteArray bytes;
        QStringList entries;
    };
    // The bytes are QString's UTF-16 code units in host order, byte-order mark included.
    const QString powershell = QStringLiteral("\uFEFF529\r\n4625\r\n");
    const Case cases[] = {
        {"529\n4625\n", {"529", "4625"}},
        {"529\r4625", {"529", "4625"}},
        {"529\r\n\n4625\r\n680", {"529", "4625", "680"}},
        {QByteArray(reinterpret_cast<const char*>(powershell.utf16()), powershell.size() * 2), {"529", "4625"}},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        // The hex dump names the failing case, since the raw bytes may not print.
        EXPECT_EQ(loadPatternFile(path).entries, c.entries) << c.bytes.toHex().toStdString();
        QString error;
        ASSERT_EQ(appendPatternEntry(path, QStringLiteral("7036"), &error), PatternFileStatus::Ok);
        EXPECT_EQ(loadPatternFile(path).entries, c.entries + QStringList{"7036"}) << c.bytes.toHex().toStdString();
        // The entry is added after the existing bytes, not by rewriting them in another encoding
        // or line ending.
        EXPECT_TRUE(contents().startsWith(c.bytes)) << "what stood there stays";
    }
}

TEST_F(PatternListTest, RewriteDropsEveryCaseInsensitiveMatchAndEndsWithEmptyLine)
{
    write("abc\r\n\r\n");
    QString error;
    EXPECT_EQ(rewritePatternFileWithout(path, {"abc", "529", "ABC", "Abc", "x"}, QStringLiteral("aBc"), &error),
              PatternFileStatus::Ok);
    // Every entry equal to the dropped name ignoring case goes: abc, ABC and Abc. The rest are
    // written one per CRLF line with one empty line at the end, replacing the old contents.
    EXPECT_EQ(contents(), QByteArray("529\r\nx\r\n\r\n"));

    // No entry matches: every entry is written back, the earlier empty lines go.
    EXPECT_EQ(rewritePatternFileWithout(path, {"529", "x"}, QStringLiteral("zzz"), &error), PatternFileStatus::Ok);
    EXPECT_EQ(contents(), QByteArray("529\r\nx\r\n\r\n"));
}

TEST_F(PatternListTest, FileThatCannotBeCreatedFails)
{
    // The program folder is not a folder: nothing can be created there.
    write("x");
    // The parent of this path is a regular file, so the file can neither be opened nor created.
    const QString inside = path + QStringLiteral("/ignorelist.txt");
    QString error;
    EXPECT_EQ(loadPatternFile(inside).status, PatternFileStatus::Failed);
    EXPECT_EQ(appendPatternEntry(inside, QStringLiteral("1"), &error), PatternFileStatus::Failed);
    // A failure fills the error text out-parameter.
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PatternListTest, UnreadablePathFails)
{
    // A folder where the file should be cannot be read as a list.
    QDir(dir.path()).mkdir(QStringLiteral("ignorelist.txt"));
    // A directory sits at the file's path, so reading and rewriting both fail.
    const PatternLoad load = loadPatternFile(dir.filePath(QStringLiteral("ignorelist.txt")));
    EXPECT_EQ(load.status, PatternFileStatus::Failed);
    QString error;
    EXPECT_EQ(rewritePatternFileWithout(dir.filePath(QStringLiteral("ignorelist.txt")), {"1"}, QString(), &error),
              PatternFileStatus::Failed);
}
