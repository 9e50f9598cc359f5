/*
 * Tallies the stored log files of one log kind: a count for each event-type column and a row for
 * each distinct event code. OverAllAnalysis lists the kind's files, reads each in blocks with
 * LineBlockReader, cuts the blocks into lines with forEachLine, and hands every line to a single
 * CodeCounter. CodeCounter::add counts the line's type from how the line begins and remembers the
 * last type word it saw. It then counts the code in field 3, keeping field 2 as the source. That
 * remembered icon carries over from line to line and from file to file in listing order. When the
 * stop flag ends a read, everything counted is dropped and only the stopped mark is returned.
 */
#include "overall_analysis.h"

#include "event_types.h"
#include "line_blocks.h"
#include "program_info.h"
#include "store_paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvatrix {

namespace {

// The type words, case-folded, and their icons.
constexpr std::string_view kAuditSuccess = "audit success";
constexpr std::string_view kAuditSuccessGerman = "\xc3\xbc" "berwachung erfolgreich";
constexpr std::string_view kAuditFailure = "audit failure";
constexpr std::string_view kAuditFailureGerman = "\xc3\xbc" "berwachungsfehler";

// folded is compared with appendFolded's output for field 0; on a match, icon becomes the icon
// that later new codes get.
struct TypeWord {
    std::string_view folded;
    int icon;
};
constexpr TypeWord kEventWords[] = {
    {"error", kIconError},
    {"fehler", kIconError},
    {"information", kIconInformation},
    {"informationen", kIconInformation},
    {"warning", kIconWarning},
    {"warnung", kIconWarning},
};
constexpr TypeWord kAuditWords[] = {
    {kAuditSuccess, kIconAuditSuccess},
    {kAuditSuccessGerman, kIconAuditSuccess},
    {kAuditFailure, kIconAuditFailure},
    {kAuditFailureGerman, kIconAuditFailure},
};
// Longer than any type word.
constexpr qsizetype kLongestWord = 24;

// Only A to Z change. Bytes outside ASCII pass through unchanged, so they never equal a letter of
// an ASCII word.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The caller must make sure text holds at least word.size() bytes, and word must already be lower
// case. For example, "ERROR|..." starts with "err".
bool startsWithLowered(const char* text, std::string_view word)
{
    for (size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(text[i]) != word[i])
            return false;
    }
    return true;
}

// Short codes hash in a few steps (FNV-1a).
struct CodeHash {
    size_t operator()(const std::string& key) const noexcept
    {
        quint64 h = 14695981039346656037ULL;
        for (const char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        return static_cast<size_t>(h);
    }
};

// Counts the lines of one log's files.
class CodeCounter {
public:
    explicit CodeCounter(LogKind kind) : kind_(kind) {}

    // Fields are cut at the first five "|". For "Error|d|t|Src|1001|msg", field 2 (between bars 2
    // and 3) is "Src" and field 3 is "1001". With exactly four bars, the code runs to the line's
    // end. Lines with fewer than four bars still count toward the type chart and may set the
    // carried icon.
    void add(QByteArrayView line)
    {
        // Resetting lineUtf8_ here means isUtf8Line runs at most once for each line.
        lineUtf8_ = -1;
        countType(line);

        // Only the first five fields are looked at; messages are long.
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        const char* bars[5];
        int found = 0;
        for (const char* from = begin; found < 5;) {
            const auto* bar = static_cast<const char*>(std::memchr(from, '|', static_cast<size_t>(end - from)));
            if (!bar)
                break;
            bars[found++] = bar;
            from = bar + 1;
        }
        // When the line has no bar, the whole line is tried as a type word.
        carryType(QByteArrayView(begin, found > 0 ? bars[0] : end), line);
        if (found < 4)
            return;
        const QByteArrayView source(bars[2] + 1, bars[3]);
        const QByteArrayView code(bars[3] + 1, found > 4 ? bars[4] : end);
        countCode(code, source, line);
    }

    // Call this once, after the last line; it leaves counts_ moved-from.
    AnalysisCounts take() { return std::move(counts_); }

private:
    // Whether the line is read as UTF-8 (else Windows-1252), judged once a line.
    bool lineIsUtf8(QByteArrayView line)
    {
        if (lineUtf8_ < 0)
            lineUtf8_ = isUtf8Line(line) ? 1 : 0;
        return lineUtf8_ == 1;
    }

    // The chart looks at how the whole line begins, not at field 0: lines
    // that continue a message count too.
    void countType(QByteArrayView line)
    {
        // Outside Security, a line of three bytes or more counts by its first three letters; "feh"
        // counts as an error too.
        const char* p = line.data();
        if (kind_ != LogKind::Security) {
            // None of these letters is the case folding of anything outside ASCII.
            if (line.size() < 3)
                return;
            if (startsWithLowered(p, "err") || startsWithLowered(p, "feh"))
                ++counts_.columns[0];
            else if (startsWithLowered(p, "inf"))
                ++counts_.columns[1];
            else if (startsWithLowered(p, "war"))
                ++counts_.columns[2];
            return;
        }
        constexpr qsizetype kAuditLength = 13;  // "audit failure", "audit success"
        // An ASCII line shorter than 13 bytes cannot be an audit word, so it counts nothing.
        const qsizetype head = std::min(line.size(), kAuditLength);
        if (isAsciiText(line.first(head))) {
            // The German words begin outside ASCII.
            if (head == kAuditLength) {
                if (startsWithLowered(p, kAuditFailure))
                    ++counts_.columns[0];
                else if (startsWithLowered(p, kAuditSuccess))
                    ++counts_.columns[1];
            }
            return;
        }
        // The line begins outside ASCII, so up to kLongestWord characters are folded to test the
        // German words as well as the English ones.
        scratch_.clear();
        appendFolded(line, lineIsUtf8(line), kLongestWord, scratch_);
        const std::string_view start(scratch_);
        if (start.starts_with(kAuditFailure) || start.starts_with(kAuditFailureGerman))
            ++counts_.columns[0];
        else if (start.starts_with(kAuditSuccess) || start.starts_with(kAuditSuccessGerman))
            ++counts_.columns[1];
    }

    // A record of one of the log's types sets the icon that new codes get.
    void carryType(QByteArrayView typeText, QByteArrayView line)
    {
        // No encoding here takes more than four bytes per character, so a longer field folds to
        // more characters than any type word has.
        if (typeText.isEmpty() || typeText.size() > kLongestWord * 4)
            return;
        scratch_.clear();
        // Folding stops at kLongestWord characters; reaching that limit means the field is longer
        // than every word. ASCII type text is read as UTF-8 whatever the rest of the line holds.
        if (appendFolded(typeText, isAsciiText(typeText) || lineIsUtf8(line), kLongestWord, scratch_) >= kLongestWord)
            return;
        const auto matches = [this](const auto& words) {
            for (const TypeWord& word : words) {
                if (scratch_ == word.folded) {
                    carried_ = word.icon;
                    return;
                }
            }
        };
        // An unmatched field leaves carried_ as it was, so continuation lines keep the last icon;
        // before any match, carried_ is 0.
        if (kind_ == LogKind::Security)
            matches(kAuditWords);
        else
            matches(kEventWords);
    }

    void countCode(QByteArrayView code, QByteArrayView source, QByteArrayView line)
    {
        // One key buffer for every line: no allocation in the common case.
        key_.clear();
        // The key is case-folded, so "ABC" and "abc" fall on one row, which keeps the spelling and
        // source of the first line seen.
        const bool asciiCode = isAsciiText(code);
        appendFolded(code, asciiCode || lineIsUtf8(line), code.size(), key_);
        const auto it = index_.find(key_);
        if (it != index_.end()) {
            ++counts_.rows[it->second].instances;
            return;
        }
        // When both the code and the source are ASCII, they are decoded as UTF-8 without checking
        // the rest of the line.
        const bool utf8 = asciiCode && isAsciiText(source) ? true : lineIsUtf8(line);
        counts_.rows.push_back({decodeAs(code, utf8), carried_, 1, decodeAs(source, utf8)});
        // Rows are only ever appended, so the stored positions stay valid.
        index_.emplace(key_, counts_.rows.size() - 1);
    }

    LogKind kind_;
    AnalysisCounts counts_;
    int carried_ = 0;
    int lineUtf8_ = -1;
    std::string key_;
    std::string scratch_;
    std::unordered_map<std::string, size_t, CodeHash> index_;  // case-folded code → row
};

}  // namespace

QStringList analysisListing(const QString& logFolder, LogKind kind)
{
    const QString folder = dataFolderPath(logFolder);
    // A missing folder gives an empty listing: OverAllAnalysis then sets the progress maximum to 0
    // and returns empty counts.
    if (!QFileInfo(folder).isDir())
        return {};
    // Name filters ignore case; QDir::Files leaves out folders, hidden and system entries.
    const QString pattern = u'*' + logKindSuffix(kind) + QStringLiteral(".log");
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

AnalysisCounts OverAllAnalysis(const QString& logFolder, LogKind kind, StatusPanels& panels, ProgressSink& progress,
                               const std::atomic<bool>* stop)
{
    progress.setProgressValue(0);
    const QString folder = dataFolderPath(logFolder);
    const QStringList names = analysisListing(logFolder, kind);
    const int total = static_cast<int>(names.size());
    progress.setProgressMaximum(total);

    CodeCounter counter(kind);
    int done = 0;
    for (const QString& name : names) {
        progress.setProgressValue(++done);
        // For the second of five files, this reads "2/5 records processed".
        panels.setPanelText(3, QStringLiteral("%1/%2 records processed").arg(done).arg(total));
        const QString path = joinPath(folder, name);
        // Empty files, and files that fail to open, still advance the progress but add nothing and
        // are not reported.
        if (QFileInfo(path).size() == 0)
            continue;
        LineBlockReader reader(path);
        if (!reader.open())
            continue;
        reader.setStopFlag(stop);
        QByteArrayView block;
        while (reader.next(block))
            forEachLine(block, [&counter](QByteArrayView line) { counter.add(line); });
        // The counts gathered before the stop are discarded rather than returned in part.
        if (reader.stopped()) {
            AnalysisCounts stopped;
            stopped.stopped = true;
            return stopped;
        }
    }
    progress.setProgressValue(0);
    panels.setPanelText(3, QString());
    return counter.take();
}

}  // namespace corvatrix
