/*
 * These tests cover OverAllAnalysis, which reads one section's log files from the Data folder and
 * builds AnalysisCounts. The counts hold one row per event code in first-met order, with icon,
 * instance count and first source, plus three chart columns counted from how each line begins.
 * Codes that differ only in case, or in how their bytes were encoded, share a row. The icon of a
 * new code is the last section type met, carried across lines and files. The tests also cover
 * analysisListing, the file choice, and the progress report per file. They check the block reader,
 * which stops between blocks, against a plain line-by-line count.
 */
#include "analysis_fixture.h"
#include "event_types.h"
#include "line_blocks.h"
#include "overall_analysis.h"
#include "text_file.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace corvatrix;
using corvatrix::test::AnalysisStore;
using corvatrix::test::CallLog;
using corvatrix::test::record;
using corvatrix::test::StoppingCallLog;

namespace {

// "code icon instances source" a row.
QStringList rowTexts(const AnalysisCounts& counts)
{
    QStringList out;
    for (const AnalysisRow& row : counts.rows)
        out.append(QStringLiteral("%1 %2 %3 %4").arg(row.code).arg(row.icon).arg(row.instances).arg(row.source));
    return out;
}

using Columns = std::array<qint64, 3>;

class AnalysisTest : public ::testing::Test {
protected:
    AnalysisStore store;
    CallLog log;

    // Clearing the calls first leaves only this run's progress and panel calls to compare.
    AnalysisCounts analyse(LogKind kind)
    {
        log.calls.clear();
        return OverAllAnalysis(store.logFolder(), kind, log, log);
    }
};

}  // namespace

// Files are read in name order, and the rows keep the order in which codes were first met. Each
// row keeps the icon and source of its first sighting: 7036 is first a warning from SCM, so it
// reads icon 2, three instances. The columns count error, information and warning lines, two each,
// and the Application file is not read.
TEST_F(AnalysisTest, CodesInFirstMetOrderOverAllHosts)
{
    store.write(QStringLiteral("PC1_system.log"), {
        record("warning", "7036", "SCM"),
        record("error", "1000", "App"),
        record("information", "7036", "Other"),
    });
    store.write(QStringLiteral("PC2_system.log"), {
        record("Informationen", "6005", "EventLog"),
        record("ERROR", "1000", "Later"),
        record("Warnung", "7036", "SCM"),
    });
    store.write(QStringLiteral("PC1_application.log"), {record("error", "1")});

    const AnalysisCounts counts = analyse(LogKind::System);
    EXPECT_EQ(rowTexts(counts), (QStringList{"7036 2 3 SCM", "1000 4 2 App", "6005 3 1 EventLog"}));
    EXPECT_EQ(counts.columns, (Columns{2, 2, 2}));
}

// In System, "audit" words and unknown words set nothing. 300 and 400 keep icon 2 from the warning
// before them, and 100 has 0 because no type has been met yet. The lone "Warnung" line sets 2
// again, for 600 and for 700 in the next file. In Security, "error" is not a section type, so code
// 1 gets 0.
TEST_F(AnalysisTest, NewCodesTakeTheLastTypeOfTheLogMet)
{
    store.write(QStringLiteral("A_system.log"), {
        record("audit success", "100"),  // not a System type: nothing met yet
        record("warning", "200"),
        record("audit failure", "300"),
        record("bogus", "400"),
        record("Fehler", "500"),
        "Warnung",                      // a type word alone is met too
        record("", "600"),
    });
    store.write(QStringLiteral("B_system.log"), {record("other", "700")});  // carried over from the last file
    EXPECT_EQ(rowTexts(analyse(LogKind::System)), (QStringList{"100 0 1 Srv", "200 2 1 Srv", "300 2 1 Srv",
                                                               "400 2 1 Srv", "500 4 1 Srv", "600 2 1 Srv",
                                                               "700 2 1 Srv"}));

    store.write(QStringLiteral("A_security.log"), {
        record("error", "1"),
        record("\xc3\x9c" "berwachung erfolgreich", "2"),
        record("information", "3"),
        record("AUDIT FAILURE", "4"),
    });
    EXPECT_EQ(rowTexts(analyse(LogKind::Security)), (QStringList{"1 0 1 Srv", "2 6 1 Srv", "3 6 1 Srv", "4 5 1 Srv"}));
}

// The columns count lines by their first letters, case ignored: "err" or "feh" in column 0, "inf"
// in column 1 and "war" in column 2. Column 0 counts error, "Error in the middle", ERRATA and
// fehler, which makes 4. "er" is too short to count. Only lines with five fields make rows. ERRATA
// and INFO are no type, so their codes carry icon 4.
TEST_F(AnalysisTest, ChartCountsHowLinesBeginAndRowsNeedFiveFields)
{
    store.write(QStringLiteral("A_application.log"), {
        record("error", "1"),
        "Error in the middle of a message",  // continuation line: counted, no row
        "Warnings|a|b|c",                   // four fields: counted, no row
        "ERRATA|a|b|c|2",
        record("fehler", "1"),
        record("INFO", "3"),
        record("audit failure", "4"),
        "",
        "er",
    });
    const AnalysisCounts counts = analyse(LogKind::Application);
    EXPECT_EQ(rowTexts(counts), (QStringList{"1 4 2 Srv", "2 4 1 c", "3 4 1 Srv", "4 4 1 Srv"}));
    EXPECT_EQ(counts.columns, (Columns{4, 1, 1}));
}

// The row shows the first spelling and first source met. abc, ABC and aBc make 3. UTF-8 Ü1, ü1 and
// Latin-1 Ü1 make 3. The Kelvin sign and k make 2. Windows-1252 Š2 and UTF-8 š2 make 2, and the
// source is decoded with its en dash.
TEST_F(AnalysisTest, CodesDifferingOnlyInCaseShareARow)
{
    store.write(QStringLiteral("A_system.log"), {
        record("error", "abc", "First"),
        record("error", "ABC"),
        record("error", "aBc"),
        record("error", "\xc3\x9c" "1", "Q\xc3\xa4"),  // UTF-8 "Ü1"
        record("error", "\xc3\xbc" "1"),               // UTF-8 "ü1"
        "error|d|t|s|\xdc" "1|u|c|Latin-1",            // Latin-1 "Ü1"
        record("error", "\xe2\x84\xaa" "9", "Kelvin"),  // KELVIN SIGN folds to "k"
        record("error", "k9"),
        record("error", "z", "S\xe4"),                  // Latin-1
        "error|d|t|Dienst\x96Manager|\x8a" "2|u|c|m",    // Windows-1252 "Š2", a dash in the source
        record("error", "\xc5\xa1" "2"),               // UTF-8 "š2"
    });
    EXPECT_EQ(rowTexts(analyse(LogKind::System)),
              (QStringList{"abc 4 3 First", QString::fromUtf16(u"\u00dc1 4 3 Q\u00e4"),
                           QString::fromUtf16(u"\u212a9 4 2 Kelvin"), QString::fromUtf16(u"z 4 1 S\u00e4"),
                           QString::fromUtf16(u"\u01602 4 2 Dienst\u2013Manager")}));
}

// In Security, column 0 counts failures and column 1 successes, in English or German, while column
// 2 stays 0. Failures are codes 1, 3 and 5, which makes 3. Successes are 2, 4, 6 and the "audit
// successful logon" line, which makes 4. Codes 7 and 8 take icon 6, carried from that logon line.
TEST_F(AnalysisTest, SecurityCountsFailuresAndSuccessesInBothLanguages)
{
    store.writeRaw(QStringLiteral("A_security.log"),
                   record("audit failure", "1") + "\r\n" + record("Audit Success", "2") + "\r\n"
                       + record("\xc3\x9c" "berwachungsfehler", "3") + "\r\n"
                       + record("\xc3\x9c" "BERWACHUNG ERFOLGREICH", "4") + "\r\n"
                       + record("\xdc" "berwachungsfehler", "5") + "\r\n"           // Latin-1
                       + record("\xfc" "berwachung erfolgreich", "6") + "\r\n"      // Latin-1
                       + "audit successful logon\r\n"                               // how the line begins counts
                       + record("\xc3\x9c" "berwachungsfehler", "7", "s", "\xff") + "\r\n"  // not UTF-8: no German word
                       + record("error", "8") + "\r\n");
    const AnalysisCounts counts = analyse(LogKind::Security);
    EXPECT_EQ(counts.columns, (Columns{3, 4, 0}));
    QStringList icons;
    for (const AnalysisRow& row : counts.rows)
        icons.append(row.code + u'=' + QString::number(row.icon));
    EXPECT_EQ(icons, (QStringList{"1=5", "2=6", "3=5", "4=6", "5=5", "6=6", "7=6", "8=6"}));
}

// Progress counts files, empty ones included. It starts at "value 0" with the maximum set to the
// file count, reports "n/m records processed" after each file, and ends by resetting to 0 and
// clearing panel 3.
TEST_F(AnalysisTest, ProgressCountsFilesAndEmptyFilesAddNothing)
{
    store.write(QStringLiteral("A_system.log"), {});
    store.write(QStringLiteral("B_system.log"), {record("error", "1")});
    store.write(QStringLiteral("C_system.log"), {});
    const AnalysisCounts counts = analyse(LogKind::System);
    EXPECT_EQ(rowTexts(counts), (QStringList{"1 4 1 Srv"}));
    EXPECT_EQ(log.calls, (QStringList{
                             "value 0", "max 3",
                             "value 1", "panel3 1/3 records processed",
                             "value 2", "panel3 2/3 records processed",
                             "value 3", "panel3 3/3 records processed",
                             "value 0", "panel3 ",
                         }));
}

// Unlike the search, the listing takes any name ending in "system.log", case ignored, so
// "system.log" and "xsystem.log" count too. Names beginning with a dot, ".bak" names and
// directories are passed over.
TEST_F(AnalysisTest, ListingTakesNamesEndingInTheLogsName)
{
    for (const char* name : {"system.log", "xsystem.log", "PC1_SYSTEM.LOG", "PC1_system.log.bak", ".PC2_system.log",
                             "PC1_application.log"})
        store.write(QString::fromLatin1(name), {record("error", "1")});
    QDir().mkpath(store.path(QStringLiteral("PC3_system.log")));
    EXPECT_EQ(analysisListing(store.logFolder(), LogKind::System),
              (QStringList{"PC1_SYSTEM.LOG", "system.log", "xsystem.log"}));
    EXPECT_EQ(analysisListing(store.logFolder(), LogKind::Application), (QStringList{"PC1_application.log"}));
    EXPECT_TRUE(analysisListing(store.logFolder(), LogKind::Security).isEmpty());

    // The data folder in another letter case, as a store copied from Windows has it.
    AnalysisStore other;
    // The data folder is found whatever its letter case.
    QDir().mkpath(other.logFolder() + QStringLiteral("/DATA"));
    QFile file(other.logFolder() + QStringLiteral("/DATA/h_security.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(analysisListing(other.logFolder(), LogKind::Security), (QStringList{"h_security.log"}));
}

// With no Data folder there is nothing to read. Progress goes to a maximum of 0 and panel 3 is
// cleared.
TEST_F(AnalysisTest, MissingDataFolderGivesNothing)
{
    const AnalysisCounts counts = analyse(LogKind::Security);
    EXPECT_TRUE(counts.rows.empty());
    EXPECT_EQ(counts.columns, (Columns{0, 0, 0}));
    EXPECT_EQ(log.calls, (QStringList{"value 0", "max 0", "value 0", "panel3 "}));
}

// The analysis reads whole blocks and splits only five fields; reading line by
// line and splitting every field must count the same, also where lines cross
// the reader's 1 MiB blocks.
TEST_F(AnalysisTest, BlockCountingAgreesWithLineByLineCounting)
{
    // A fixed seed builds the same file of at least 4 MiB every time. Every 5000th line carries a
    // 400000-byte message. Shape 0 makes a continuation line and shape 1 a three-field line ending
    // in a lone CR. Every other line is a full record whose message holds bars and a lone LF.
    quint64 state = 987654321;
    auto next = [&state](quint32 bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>((state >> 33) % bound);
    };
    static const char* const kTypes[] = {"error", "WARNING", "Informationen", "fehler", "audit failure", "Errata",
                                         "warn", "infinite"};
    static const char* const kCodes[] = {"7036", "abc", "ABC", "\xc3\x9c" "x", "\xdc" "x", "\xc3\xbc" "X", "", "k1",
                                         "\xe2\x84\xaa" "1", "1000", "1001", "\x8a" "1", "\xc5\xa1" "1"};
    QByteArray file;
    int line = 0;
    while (file.size() < 4 << 20) {
        const quint32 shape = next(20);
        const QByteArray code = kCodes[next(sizeof(kCodes) / sizeof(kCodes[0]))];
        const QByteArray source = "src" + QByteArray::number(line);
        const QByteArray type = kTypes[next(sizeof(kTypes) / sizeof(kTypes[0]))];
        if (++line % 5000 == 0)
            file += record(type, code, source, QByteArray(400000, 'm')) + "\r\n";
        else if (shape == 0)
            file += type + " continued~message\r\n";
        else if (shape == 1)
            file += type + "|a|b\r";
        else
            file += record(type, code, source, "text|with bars\nand a lone LF") + (shape % 2 ? "\r\n" : "\r");
    }
    store.writeRaw(QStringLiteral("A_application.log"), file);

    AnalysisCounts expected;
    QHash<QString, size_t> index;
    int carried = 0;
    LineReader reader(store.path(QStringLiteral("A_application.log")));
    ASSERT_TRUE(reader.open());
    QString text;
    // This is the reference count. It splits every field, carries the icon of each non-audit type
    // met, counts columns by first letters, and keys rows by the case-folded code with the first
    // source seen.
    while (reader.next(text)) {
        const QStringList fields = text.split(u'|');
        const std::optional<EventType> type = EventTypeNames(QStringView(fields[0]));
        if (type && *type != EventType::AuditFailure && *type != EventType::AuditSuccess)
            carried = typeIcon(*type);
        // A line can start with only one of "err" and "feh", so it adds at most 1 to column 0.
        for (const char* start : {"err", "feh"}) {
            if (text.startsWith(QLatin1String(start), Qt::CaseInsensitive))
                ++expected.columns[0];
        }
        expected.columns[1] += text.startsWith(QLatin1String("inf"), Qt::CaseInsensitive);
        expected.columns[2] += text.startsWith(QLatin1String("war"), Qt::CaseInsensitive);
        if (fields.size() < 5)
            continue;
        const QString key = foldCase(fields[4]);
        if (index.contains(key)) {
            ++expected.rows[index[key]].instances;
        } else {
            index.insert(key, expected.rows.size());
            expected.rows.push_back({fields[4], carried, 1, fields[3]});
        }
    }
    const AnalysisCounts counts = analyse(LogKind::Application);
    EXPECT_EQ(rowTexts(counts), rowTexts(expected));
    EXPECT_EQ(counts.columns, expected.columns);
    // More than five rows guarantees the comparison covers more than a trivial result.
    EXPECT_GT(counts.rows.size(), 5u);
}

// A stop (the window closing) ends the reading between two blocks of a file:
// the reader gives the lines of the blocks it has read and no more, and a
// run stopped inside its first file gives no counts, which would not be the
// store's.
TEST_F(AnalysisTest, AStopEndsTheReadingInsideAFile)
{
    // A_system.log spans about three 1 MiB blocks of CR LF lines.
    store.writeBlocksOf(QStringLiteral("A_system.log"), record("error", "41"));
    store.write(QStringLiteral("B_system.log"), {record("error", "7")});

    std::atomic<bool> stop{false};
    LineBlockReader reader(store.path(QStringLiteral("A_system.log")));
    ASSERT_TRUE(reader.open());
    reader.setStopFlag(&stop);
    QByteArrayView block;
    ASSERT_TRUE(reader.next(block));
    qsizetype lines = 0;
    forEachLine(block, [&lines](QByteArrayView) { ++lines; });
    QFile file(store.path(QStringLiteral("A_system.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line ends in CR LF, so counting CRs in the first 1 MiB shows that the block holds only
    // complete lines. The partial line is left for the next block.
    EXPECT_EQ(lines, file.read(1 << 20).count('\r')) << "the first 1 MiB block";
    stop = true;
    // A stop counts as stopped, not as failed, and the next call gives no further block.
    EXPECT_FALSE(reader.next(block));
    EXPECT_TRUE(reader.stopped());
    EXPECT_FALSE(reader.failed());

    stop = false;
    // The stop is set as the first file is taken, so the run gives back no counts at all rather
    // than counts for part of the store.
    StoppingCallLog stopping(1, stop);
    const AnalysisCounts counts = OverAllAnalysis(store.logFolder(), LogKind::System, stopping, stopping, &stop);
    EXPECT_TRUE(counts.stopped);
    EXPECT_TRUE(counts.rows.empty());
    EXPECT_EQ(counts.columns, (Columns{0, 0, 0}));
    EXPECT_EQ(stopping.calls, (QStringList{"value 0", "max 2", "value 1", "panel3 1/2 records processed"}))
        << "no further file, no closing report";
}
