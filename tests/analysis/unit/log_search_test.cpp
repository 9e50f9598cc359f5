/*
 * These tests cover runSearch, which reads each requested section's log files from the store's
 * Data folder. It keeps the records of that section's event types whose line contains the search
 * text, and reports progress and panel text through the sink it is given. They also cover the two
 * helpers a search rests on: choosing a section's files by name, and matching a raw line against
 * the text. Lines may arrive as UTF-8, Latin-1 or Windows-1252, and matching must ignore case
 * across all of them. Further cases trace alert highlighting, unreadable files, lines that cross
 * the reader's blocks, and a stop raised mid-file. SearchTest keeps one store, one call log and
 * one request for a whole test, so a change to the request carries over to later searches in that
 * test.
 */
#include "analysis_fixture.h"
#include "log_search.h"
#include "text_file.h"
#include "support/event_rows_cells.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvatrix;
using corvatrix::test::AnalysisStore;
using corvatrix::test::CallLog;
using corvatrix::test::column;
using corvatrix::test::highlights;
using corvatrix::test::icons;
using corvatrix::test::record;
using corvatrix::test::StoppingCallLog;

namespace {

// The result keeps one EventRows per section, indexed in LogKind order.
const EventRows& rowsOf(const SearchResult& result, LogKind kind)
{
    return result.rows[static_cast<size_t>(kind)];
}

class SearchTest : public ::testing::Test {
protected:
    AnalysisStore store;
    CallLog log;
    SearchRequest request;

    // All three sections start switched on.
    SearchTest()
    {
        request.logFolder = store.logFolder();
        request.logs = {true, true, true};
    }

    // Clearing the calls first means each expectation sees only this run. The one CallLog serves
    // as both the status panels and the progress sink.
    SearchResult search(const QString& text)
    {
        request.text = text;
        log.calls.clear();
        return runSearch(request, log, log);
    }
};

}  // namespace

// The cases show a case-insensitive match on "_<section>.log" found anywhere after the first
// character. "pc1_System.Log.log" belongs because "_System.Log" sits at index 3. "_SYSTEM.LOG.log"
// does not belong because its only match is at index 0.
TEST(SearchSectionTest, AFileBelongsByItsSuffixAnywhereButAtTheStart)
{
    struct Case {
        const char* name;
        LogKind kind;
        bool belongs;
    };
    const Case cases[] = {
        {"PC1_system.log", LogKind::System, true},
        {"PC1_SYSTEM.LOG", LogKind::System, true},
        {"pc1_System.Log.log", LogKind::System, true},
        {"_system.log", LogKind::System, false},
        {"_SYSTEM.LOG.log", LogKind::System, false},
        {"xsystem.log", LogKind::System, false},
        {"PC1_system.log", LogKind::Application, false},
        {"PC1_Application.log", LogKind::Application, true},
        {"PC1_security.log", LogKind::Security, true},
        {"_security.log", LogKind::Security, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(belongsToSearchSection(QString::fromLatin1(c.name), c.kind), c.belongs) << c.name;
}

// Each bar in the line reads as a blank, so "error|01/02|x" is searched as "error 01/02 x". A bar
// in the text never matches, even against "a|b". An empty text matches every line, including an
// empty one. Case folding is simple, one character to one: the Kelvin sign matches k and the long
// s matches s, but ß never matches "ss".
TEST(SearchLineMatchesTest, BarsReadAsBlanksAndCaseIsIgnored)
{
    struct Case {
        QByteArray line;
        QString text;
        bool matches;
    };
    const Case cases[] = {
        {"error|01/02/2024|x", QStringLiteral("error 01/02"), true},
        {"Error|x", QStringLiteral("eRROR X"), true},
        {"a|b", QStringLiteral("a|b"), false},
        {"a|b", QStringLiteral("|"), false},
        {"anything", QString(), true},
        {"", QString(), true},
        {"abc", QStringLiteral("abd"), false},
        {"one\ntwo", QStringLiteral("E\nT"), true},                      // a lone LF is part of the line
        {"gr\xfc\xdf" "e", QString::fromUtf16(u"GR\u00dc\u00df"), true},  // Latin-1
        {"gr\xc3\xbc\xc3\x9f" "e", QString::fromUtf16(u"GR\u00dc"), true},
        {"\xe2\x84\xaa" "elvin", QStringLiteral("KELVIN"), true},         // U+212A KELVIN SIGN
        {"kelvin", QString::fromUtf16(u"\u212aelvin"), true},
        {"\xc5\xbf" "ystem", QStringLiteral("system"), true},            // U+017F LONG S
        {"Stra\xc3\x9f" "e", QStringLiteral("strasse"), false},          // no full case folding
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchLineMatches(c.line, c.text), c.matches) << c.line.toStdString() << " / " << c.text.toStdString();
}

// With an empty text, a record is kept by its type alone. Names starting at "_", names beginning
// with a dot, .txt files and a directory are all passed over. Records keep their icons: System
// shows error 4, warning 2 and information 3, Application shows information 3 and Fehler 4, and
// Security shows success 6 and failure 5. Lines without a type, and types foreign to the section,
// are dropped.
TEST_F(SearchTest, EmptyTextFindsEveryRecordOfTheSectionsTypes)
{
    store.write(QStringLiteral("PC1_system.log"), {
        record("error", "1"),
        record("Warnung", "2"),
        record("INFORMATIONEN", "3"),
        record("audit success", "4"),  // not a System type
        "",
        "continued message",
        "Fehler|x",                   // short records keep their fields
    });
    store.write(QStringLiteral("PC2_SYSTEM.LOG"), {record("warning", "5")});
    store.write(QStringLiteral("_system.log"), {record("error", "6")});
    store.write(QStringLiteral(".PC3_system.log"), {record("error", "7")});
    store.write(QStringLiteral("PC4_system.txt"), {record("error", "8")});
    QDir().mkpath(store.path(QStringLiteral("PC5_system.log")));
    store.write(QStringLiteral("PC1_application.log"), {
        record("information", "10"),
        record("audit failure", "11"),  // not an Application type
        record("Fehler", "12"),
    });
    store.write(QStringLiteral("PC1_security.log"), {
        record("audit success", "20"),
        record("\xc3\x9c" "berwachungsfehler", "21"),
        record("error", "22"),
        record("\xc3\x9c" "BERWACHUNG ERFOLGREICH", "23"),
    });

    const SearchResult result = search(QString());
    const EventRows& system = rowsOf(result, LogKind::System);
    EXPECT_EQ(column(system, 4), (QStringList{"1", "2", "3", "", "5"}));
    EXPECT_EQ(icons(system), (std::vector<int>{4, 2, 3, 4, 2}));
    // Row 3 is "Fehler|x". It is kept with only its two fields, which is why its column 4 reads ""
    // above.
    EXPECT_EQ(system.row(3).fieldCount, 2);
    EXPECT_EQ(column(rowsOf(result, LogKind::Application), 4), (QStringList{"10", "12"}));
    EXPECT_EQ(icons(rowsOf(result, LogKind::Application)), (std::vector<int>{3, 4}));
    EXPECT_EQ(column(rowsOf(result, LogKind::Security), 4), (QStringList{"20", "21", "23"}));
    EXPECT_EQ(icons(rowsOf(result, LogKind::Security)), (std::vector<int>{6, 5, 6}));
    EXPECT_TRUE(result.unreadable.isEmpty());

    // A section that is not asked for reads nothing.
    request.logs = {false, true, false};
    // Only Application's two records come back; the unrequested sections are left empty.
    const SearchResult some = search(QString());
    EXPECT_TRUE(rowsOf(some, LogKind::System).empty());
    EXPECT_EQ(rowsOf(some, LogKind::Application).size(), 2);
    EXPECT_TRUE(rowsOf(some, LogKind::Security).empty());
}

// Record 4 reads "Started | stopped", which becomes "Started   stopped" with three blanks, so only
// the three-space text finds it. "ERROR|01" and "address conflict|" find nothing, because they
// hold a bar. "dIsK 3 n/a" spans fields 3 to 5 of record 3 only.
TEST_F(SearchTest, TextMatchesWithBarsAsBlanksAndWithoutRegardToCase)
{
    store.write(QStringLiteral("PC1_system.log"), {
        record("error", "1", "Disk", "Bad block"),
        record("Warning", "2", "Tcpip", "Address conflict"),
        record("ERROR", "3", "Disk", "Controller error"),
        record("information", "4", "EventLog", "Started | stopped"),
    });
    const struct {
        QString text;
        QStringList codes;
    } cases[] = {
        {QStringLiteral("error 01/02"), {"1", "3"}},
        {QStringLiteral("ERROR|01"), {}},
        {QStringLiteral("DISK"), {"1", "3"}},
        {QStringLiteral("dIsK 3 n/a"), {"3"}},
        {QStringLiteral("started   stopped"), {"4"}},
        {QStringLiteral("address conflict|"), {}},
        {QStringLiteral("Address Conflict"), {"2"}},
        {QStringLiteral("host1 bad block"), {"1"}},
        {QStringLiteral("nowhere"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(rowsOf(search(c.text), LogKind::System), 4), c.codes) << c.text.toStdString();
}

TEST_F(SearchTest, Latin1LinesAndCharactersThatFoldToAscii)
{
    store.writeRaw(QStringLiteral("PC1_system.log"),
                   "error|d|t|s|1|u|c|M\xe4rz\r\n"                       // Latin-1
                   "error|d|t|s|2|u|c|\xe2\x84\xaa" "ernel\r\n"          // KELVIN SIGN + "ernel"
                   "error|d|t|s|3|u|c|\xc5\xbf" "ector\r\n"              // LONG S + "ector"
                   "error|d|t|s|4|u|c|plain kernel\r\n"
                   "error|d|t|s|5|u|c|\xe2\x84\xaa\xff\r\n");           // not UTF-8: no Kelvin sign
    const struct {
        QString text;
        QStringList codes;
    } cases[] = {
        {QString::fromUtf16(u"m\u00c4RZ"), {"1"}},
        {QString::fromUtf16(u"\u00e4"), {"1"}},
        {QStringLiteral("KERNEL"), {"2", "4"}},
        {QStringLiteral("k"), {"2", "4"}},
        {QStringLiteral("sector"), {"3"}},
        {QString::fromUtf16(u"\u017fECTOR"), {"3"}},
        {QString::fromUtf16(u"\u212a"), {"2", "4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(rowsOf(search(c.text), LogKind::System), 4), c.codes) << c.text.toStdString();

    // Rows hold UTF-8, whatever the file held.
    const SearchResult latin1 = search(QStringLiteral("rz"));
    // Field 7 of the first row is the message, decoded to the text it showed.
    EXPECT_EQ(rowsOf(latin1, LogKind::System).field(0, 7), QString::fromUtf16(u"M\u00e4rz"));
}

// Lines written in Windows-1252 are searched as they are shown.
TEST_F(SearchTest, Windows1252LinesMatchTheTextTheyShow)
{
    // Bytes 0x80 to 0x9f take their Windows-1252 meaning where one exists. The euro sign, the
    // curly quotes, Š, the en dash and Ÿ are all found, and in either case. Byte 0x81 has no such
    // meaning and stays the control U+0081. Searching for U+0080 or U+0093 therefore finds
    // nothing.
    store.writeRaw(QStringLiteral("PC1_system.log"),
                   "error|d|t|s|1|u|c|K\xf6ln: \x80 100, \x93zitiert\x94\r\n"
                   "error|d|t|s|2|u|c|\x8aKODA \x96 \x9f\r\n"
                   "error|d|t|s|3|u|c|\x81 stays a control\r\n");
    const struct {
        QString text;
        QStringList codes;
    } cases[] = {
        {QString::fromUtf16(u"\u20ac"), {"1"}},
        {QStringLiteral("zitiert"), {"1"}},
        {QString::fromUtf16(u"\u201cZITIERT\u201d"), {"1"}},
        {QString::fromUtf16(u"k\u00d6ln: \u20ac 1"), {"1"}},
        {QString::fromUtf16(u"\u0161koda \u2013 \u00ff"), {"2"}},  // Š and Ÿ in the other case
        {QString::fromUtf16(u"\u0081"), {"3"}},
        {QString::fromUtf16(u"\u0080"), {}},  // the byte 0x80 is the euro sign
        {QString::fromUtf16(u"\u0093"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(rowsOf(search(c.text), LogKind::System), 4), c.codes) << c.text.toStdString();
    // The whole message comes back decoded, euro sign and quotes included.
    EXPECT_EQ(rowsOf(search(QStringLiteral("100")), LogKind::System).field(0, 7),
              QString::fromUtf16(u"K\u00f6ln: \u20ac 100, \u201czitiert\u201d"));
}

// The alert list is matched against the event field ignoring case, so "ABC" flags "abc". "529 "
// with a trailing blank does not match "529". A Security line with no event field flags nothing.
TEST_F(SearchTest, AlertCodesPaintRowsAndFlagTheirSection)
{
    store.write(QStringLiteral("PC1_system.log"), {record("error", "529"), record("warning", "7036")});
    store.write(QStringLiteral("PC1_application.log"), {record("error", "1000"), record("error", "529 ")});
    store.write(QStringLiteral("PC1_security.log"), {record("audit failure", "abc"), "audit success|no code"});
    request.alertList = {QStringLiteral("ABC"), QStringLiteral("529")};

    // Without request.highlight, no row is painted and no section is flagged, even though two
    // codes match.
    SearchResult result = search(QString());
    EXPECT_EQ(highlights(rowsOf(result, LogKind::System)), (std::vector<bool>{false, false}));
    EXPECT_EQ(result.alert, (std::array<bool, 3>{false, false, false}));

    // A section's alert is set when any of its rows is painted. Here that is System through 529
    // and Security through abc.
    request.highlight = true;
    result = search(QString());
    EXPECT_EQ(highlights(rowsOf(result, LogKind::System)), (std::vector<bool>{true, false}));
    EXPECT_EQ(highlights(rowsOf(result, LogKind::Application)), (std::vector<bool>{false, false}));
    EXPECT_EQ(highlights(rowsOf(result, LogKind::Security)), (std::vector<bool>{true, false}));
    EXPECT_EQ(result.alert, (std::array<bool, 3>{true, false, true}));
}

// The maximum counts the files of earlier sections plus this one. System sets 2, Application 2+1=3
// and Security 3+3=6, and values run on from 1 to 6 across sections. Only the System pass clears
// panel 3 at the start, and only it ends with "value 0" and "max 1000".
TEST_F(SearchTest, ProgressRunsOnOverTheSections)
{
    for (const char* name : {"A_system.log", "B_system.log", "A_application.log", "A_security.log",
                             "B_security.log", "C_security.log"})
        store.write(QString::fromLatin1(name), {record("error", "1")});

    search(QStringLiteral("x"));
    EXPECT_EQ(log.calls, (QStringList{
                             "max 2", "shown", "panel1 Searching System logs.Please wait", "panel3 ",
                             "value 1", "value 2", "value 0", "max 1000",
                             "max 3", "shown", "panel1 Searching Application logs.Please wait...", "value 3",
                             "max 6", "shown", "panel1 Searching Security logs.Please wait...",
                             "value 4", "value 5", "value 6",
                         }));

    // With System off, the count starts at the Application file, so the maxima are 1 and then 4.
    request.logs = {false, true, true};
    search(QStringLiteral("x"));
    EXPECT_EQ(log.calls, (QStringList{
                             "max 1", "shown", "panel1 Searching Application logs.Please wait...", "value 1",
                             "max 4", "shown", "panel1 Searching Security logs.Please wait...",
                             "value 2", "value 3", "value 4",
                         }));
}

// A file that fails goes into `unreadable` as "path: reason", in file order, and its section goes
// on: rows from A and C still come back.
TEST_F(SearchTest, FilesThatCannotBeReadAreNamedAndPassedOver)
{
    store.write(QStringLiteral("A_system.log"), {record("error", "1")});
    store.write(QStringLiteral("C_system.log"), {record("error", "3")});
    QDir().mkpath(store.dataFolder());
    // Opens, but every read fails.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), store.path(QStringLiteral("B_system.log"))));
    // Cannot be opened: a file without permissions, or for root a write-only kernel setting.
    const QString closed = store.path(QStringLiteral("D_system.log"));
    store.write(QStringLiteral("D_system.log"), {record("error", "4")});
    QFile::setPermissions(closed, {});
    // If D still opens, the permissions had no effect, as happens for root. In that case D is
    // replaced by a link to a kernel setting that cannot be opened for reading.
    if (QFile(closed).open(QIODevice::ReadOnly)) {
        QFile::remove(closed);
        QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), closed);
    }
    // If even the replacement opens, D reads normally and only B is expected to be unreadable.
    const bool canOpenD = QFile(closed).open(QIODevice::ReadOnly);

    const SearchResult result = search(QString());
    EXPECT_EQ(column(rowsOf(result, LogKind::System), 4), (QStringList{"1", "3"}));
    ASSERT_EQ(result.unreadable.size(), canOpenD ? 1 : 2);
    EXPECT_TRUE(result.unreadable[0].startsWith(store.path(QStringLiteral("B_system.log")) + QStringLiteral(": ")));
    // The reason after "path: " must not be empty.
    EXPECT_GT(result.unreadable[0].size(), store.path(QStringLiteral("B_system.log")).size() + 2);
    if (!canOpenD) {
        EXPECT_TRUE(result.unreadable[1].startsWith(closed + QStringLiteral(": ")));
    }
}

// The search looks through whole blocks of the file; line by line matching
// must find the same rows, also where lines and line ends cross the reader's
// 1 MiB blocks.
TEST_F(SearchTest, BlockSearchFindsWhatLineByLineMatchingFinds)
{
    // A fixed seed builds the same file on every run. The pieces put bars, lone LFs, multibyte
    // forms and Latin-1 bytes into messages, and about one line in five ends with a lone CR.
    QByteArray file;
    quint64 state = 12345;
    // Returns a value below `bound`, taken from the high bits of the advanced state.
    auto next = [&state](quint32 bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>((state >> 33) % bound);
    };
    static const char* const kPieces[] = {
        "needle", "NeEdLe", "need|le", "nee dle", "ss", "\xc5\xbf", "\xe2\x84\xaa", "k", "\xe4",
        "gr\xc3\xbc\xc3\x9f" "e", "GR\xc3\x9c\xc3\x9f" "E", "a\nb", "\n", "plain words", "|", "~", "x",
    };
    static const char* const kTypes[] = {"error", "Warning", "INFORMATION", "Fehler", "audit success", "more"};
    int id = 0;
    auto addLine = [&](const QByteArray& message, const char* end) {
        file += QByteArray(kTypes[next(6)]) + "|d|t|src|" + QByteArray::number(id++) + "|u|c|" + message + end;
    };
    // Lines are added until the file is just under 1 MiB, leaving room for the boundary line built
    // next.
    while (file.size() < (1 << 20) - 200) {
        QByteArray message;
        for (quint32 n = next(8); n > 0; --n)
            message += kPieces[next(sizeof(kPieces) / sizeof(kPieces[0]))];
        addLine(message, next(5) == 0 ? "\r" : "\r\n");
    }
    // A CR as the last byte of the first block, its LF the first of the next.
    const QByteArray prefix = "error|d|t|src|" + QByteArray::number(id++) + "|u|c|";
    // The pad length is 2^20 − 1 − size − prefix − 6. That puts the "needle" line's CR at byte
    // 2^20 − 1, which the assertion checks.
    file += prefix + QByteArray((1 << 20) - 1 - file.size() - prefix.size() - 6, 'y') + "needle\r\n";
    ASSERT_EQ(file.indexOf("\r\n", (1 << 20) - 10), (1 << 20) - 1);
    // A line longer than a block, and one crossing the next boundary.
    file += "error|d|t|src|" + QByteArray::number(id++) + "|u|c|" + QByteArray(1 << 20, 'z') + "needle k\r\n";
    // Every 1000th of these lines is "NEEDLE", so 40 of them match "needle" in whatever case.
    for (int i = 0; i < 40000; ++i)
        addLine(i % 1000 == 0 ? QByteArray("NEEDLE") : QByteArray(kPieces[next(17)]), "\r\n");
    // The last line has no line end, so the final line must be found at end of file.
    addLine("needle at the end without a line end", "");
    store.writeRaw(QStringLiteral("PC1_system.log"), file);
    // Only System is searched, since the expected rows are built for System types.
    request.logs = {true, false, false};

    // "yneedle" matches only the boundary line, and "\n" only lines with a lone LF. The empty text
    // keeps every typed record.
    const QString texts[] = {
        QStringLiteral("needle"), QStringLiteral("NEEDLE K"), QStringLiteral("ss"), QStringLiteral("k"),
        QStringLiteral("e "), QStringLiteral("\nb"), QStringLiteral("\n"), QStringLiteral("yneedle"),
        QString::fromUtf16(u"gr\u00dc\u00dfe"), QString::fromUtf16(u"\u00fc"), QString::fromUtf16(u"\u212a"),
        QString::fromUtf16(u"\u00e4x"), QStringLiteral("~x"), QString(),
    };
    for (const QString& text : texts) {
        // This is the line-by-line reference. A line counts when searchLineMatches accepts it, it
        // has at least five fields, and its type is not one of the two in kTypes that System
        // drops.
        QStringList expected;
        LineReader reader(store.path(QStringLiteral("PC1_system.log")));
        ASSERT_TRUE(reader.open());
        QByteArrayView line;
        while (reader.nextBytes(line)) {
            const QStringList fields = decodeLine(line).split(u'|');
            if (searchLineMatches(line, text) && fields.size() > 4 && fields[0].compare(QStringLiteral("more")) != 0
                && fields[0].compare(QStringLiteral("audit success")) != 0)
                expected.append(fields[4]);
        }
        const SearchResult result = search(text);
        EXPECT_EQ(column(rowsOf(result, LogKind::System), 4), expected) << text.toStdString();
        // Each text must find something, so the comparison cannot pass on two empty lists.
        EXPECT_FALSE(expected.isEmpty()) << text.toStdString();
    }
    // No 16-bit limits.
    EXPECT_GT(rowsOf(search(QString()), LogKind::System).size(), 40000);
}

// A stop (the window closing) as the search takes its first file ends it
// inside that file: no section after it runs, and the result says that it
// was stopped.
TEST_F(SearchTest, AStopEndsTheSearchInsideTheFileItReads)
{
    // A_system.log spans about three 1 MiB blocks. The stop is set when progress reaches 1, which
    // is the moment the first file is taken.
    store.writeBlocksOf(QStringLiteral("A_system.log"), record("error", "41"));
    store.write(QStringLiteral("B_system.log"), {record("error", "7")});
    store.write(QStringLiteral("A_security.log"), {record("audit success", "528")});

    std::atomic<bool> stop{false};
    StoppingCallLog stopping(1, stop);
    // Even rows the first block already matched are not returned, and the search ends with
    // progress at "value 1".
    const SearchResult result = runSearch(request, stopping, stopping, &stop);
    EXPECT_TRUE(result.stopped);
    for (const LogKind kind : kLogKinds)
        EXPECT_EQ(rowsOf(result, kind).size(), 0) << int(kind);
    EXPECT_TRUE(result.unreadable.isEmpty());
    EXPECT_EQ(stopping.calls,
              (QStringList{"max 2", "shown", "panel1 Searching System logs.Please wait", "panel3 ", "value 1"}));
}
