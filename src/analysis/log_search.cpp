#include "log_search.h"

#include "event_types.h"
#include "line_blocks.h"
#include "program_info.h"
#include "store_paths.h"
#include "text_file.h"
#include "view_rules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvatrix {

namespace {

constexpr int kTypeField = 0;
constexpr int kEventField = 4;

// The only characters outside ASCII whose case folding is ASCII (checked over
// all of Unicode against QString::contains): U+212A KELVIN SIGN folds to "k",
// U+017F LATIN SMALL LETTER LONG S to "s". In UTF-8:
constexpr char kKelvinSign[] = "\xE2\x84\xAA";
constexpr char kLongS[] = "\xC5\xBF";

// Finds the lines of a block of whole lines that match the text, without
// cutting the block into lines first. The text's longest run of characters
// that fold to ASCII (the whole text when it is ASCII) is looked for byte-wise
// over the whole block, folded to ASCII lower case with "|" read as a blank:
// 16 places at a time for two of its rarer characters, then by Horspool's
// skipping search at the block's end. For an ASCII text a hit is a match;
// lines holding a Kelvin sign or a long s (when the run holds "k" or "s"), and
// every line a hit falls into for any other text, are decoded and checked as
// searchLineMatches checks them.
class TextFinder {
public:
    explicit TextFinder(const QString& text) : text_(text)
    {
        if (text.isEmpty()) {
            mode_ = Mode::Every;
            return;
        }
        // Lines hold no CR, and "|" is gone from them before they are compared.
        if (text.contains(u'|') || text.contains(u'\r')) {
            mode_ = Mode::None;
            return;
        }
        std::string run;
        bool whole = true;
        for (const QChar c : text) {
            const char16_t folded = c.isSurrogate() ? char16_t(0xFFFF) : QChar::toCaseFolded(c.unicode());
            if (folded < 0x80) {
                run.push_back(static_cast<char>(folded));
            } else {
                whole = false;
                if (run.size() > anchor_.size())
                    anchor_ = run;
                run.clear();
            }
        }
        if (run.size() > anchor_.size())
            anchor_ = run;
        if (anchor_.empty()) {
            // No character of the text is ASCII in any case: only lines with
            // bytes outside ASCII can hold it.
            mode_ = Mode::NonAscii;
            return;
        }
        mode_ = whole ? Mode::Exact : Mode::Checked;
        kelvin_ = anchor_.find('k') != std::string::npos;
        longS_ = anchor_.find('s') != std::string::npos;

        for (int b = 0; b < 256; ++b)
            fold_[size_t(b)] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b == '|' ? ' ' : b);
        const size_t m = anchor_.size();
        pickProbes();
        shift_.fill(m);
        for (size_t k = 0; k + 1 < m; ++k) {
            for (int b = 0; b < 256; ++b) {
                if (fold_[size_t(b)] == static_cast<unsigned char>(anchor_[k]))
                    shift_[size_t(b)] = m - 1 - k;
            }
        }
    }

    // Calls onLine(line) for every line of the block that matches, in order.
    template <typename F>
    void forEachMatch(QByteArrayView block, F&& onLine) const
    {
        switch (mode_) {
        case Mode::None:
            return;
        case Mode::Every:
            forEachLine(block, onLine);
            return;
        case Mode::NonAscii:
            forEachLine(block, [&](QByteArrayView line) {
                if (!isAsciiText(line) && searchLineMatches(line, text_))
                    onLine(line);
            });
            return;
        case Mode::Exact:
        case Mode::Checked:
            break;
        }
        const char* data = block.data();
        const size_t size = static_cast<size_t>(block.size());
        size_t floor = 0;  // where the first line not yet looked at begins
        size_t hit = findAnchor(data, size, 0);
        size_t special = findSpecial(data, size, 0);
        for (;;) {
            const size_t at = std::min(hit, special);
            if (at == kNone)
                return;
            size_t start = floor;
            if (const void* cr = memrchr(data + floor, '\r', at - floor)) {
                start = static_cast<size_t>(static_cast<const char*>(cr) - data) + 1;
                if (start < size && data[start] == '\n')
                    ++start;
            }
            if (at < start) {
                // A hit on the LF of a line end (the text begins with LF).
                hit = findAnchor(data, size, at + 1);
                continue;
            }
            const void* cr = std::memchr(data + at, '\r', size - at);
            const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : size;
            const QByteArrayView line(data + start, static_cast<qsizetype>(end - start));
            if ((at == hit && mode_ == Mode::Exact) || searchLineMatches(line, text_))
                onLine(line);
            floor = end < size ? end + 1 : size;
            if (floor < size && data[floor] == '\n' && end < size)
                ++floor;
            if (hit < floor)
                hit = findAnchor(data, size, floor);
            if (special < floor)
                special = findSpecial(data, size, floor);
        }
    }

private:
    enum class Mode { None, Every, NonAscii, Exact, Checked };
    static constexpr size_t kNone = size_t(-1);

    // Where the anchor stands first at or after `from`.
    size_t findAnchor(const char* data, size_t size, size_t from) const
    {
#if defined(__SSE2__)
        const size_t at = findBySse2(data, size, from);
        if (at != kNone)
            return at;
#endif
        return findByHorspool(data, size, from);
    }

    bool matchesAt(const char* data, size_t at) const
    {
        const auto* hay = reinterpret_cast<const unsigned char*>(data + at);
        for (size_t k = 0; k < anchor_.size(); ++k) {
            if (fold_[hay[k]] != static_cast<unsigned char>(anchor_[k]))
                return false;
        }
        return true;
    }

    size_t findByHorspool(const char* data, size_t size, size_t from) const
    {
        const size_t m = anchor_.size();
        const auto* hay = reinterpret_cast<const unsigned char*>(data);
        const auto* needle = reinterpret_cast<const unsigned char*>(anchor_.data());
        const unsigned char last = needle[m - 1];
        for (size_t i = from; i + m <= size;) {
            const unsigned char b = hay[i + m - 1];
            if (fold_[b] == last) {
                size_t k = 0;
                while (k + 1 < m && fold_[hay[i + k]] == needle[k])
                    ++k;
                if (k + 1 >= m)
                    return i;
            }
            i += shift_[b];
        }
        return kNone;
    }

    // Two characters of the anchor that are seldom in text, and the bytes
    // that fold to each.
    void pickProbes()
    {
        // English letters from the most to the least frequent; others are rarer still.
        static constexpr std::string_view kFrequent = " etaoinshrdlcumwfgypbvkjxqz";
        auto rank = [](char c) {
            const size_t at = kFrequent.find(c);
            return at == std::string_view::npos ? kFrequent.size() : at;
        };
        const size_t m = anchor_.size();
        size_t first = m - 1;
        for (size_t k = 0; k < m; ++k) {
            if (rank(anchor_[k]) > rank(anchor_[first]))
                first = k;
        }
        size_t second = first == 0 ? m - 1 : 0;
        for (size_t k = 0; k < m; ++k) {
            if (k != first && rank(anchor_[k]) > rank(anchor_[second]))
                second = k;
        }
        probes_ = {first, second};
        for (size_t p = 0; p < 2; ++p) {
            const auto c = static_cast<unsigned char>(anchor_[probes_[p]]);
            probeBytes_[p] = {c, c};
            if (c >= 'a' && c <= 'z')
                probeBytes_[p][1] = static_cast<unsigned char>(c - ('a' - 'A'));
            else if (c == ' ')
                probeBytes_[p][1] = '|';
        }
    }

#if defined(__SSE2__)
    // Looks 16 places at a time for places where both probe characters stand
    // as in the anchor, and checks those. Moves `from` past the places looked
    // at; the last few are left to the caller.
    size_t findBySse2(const char* data, size_t size, size_t& from) const
    {
        const size_t reach = std::max(probes_[0], probes_[1]) + 16;
        const __m128i a0 = _mm_set1_epi8(static_cast<char>(probeBytes_[0][0]));
        const __m128i a1 = _mm_set1_epi8(static_cast<char>(probeBytes_[0][1]));
        const __m128i b0 = _mm_set1_epi8(static_cast<char>(probeBytes_[1][0]));
        const __m128i b1 = _mm_set1_epi8(static_cast<char>(probeBytes_[1][1]));
        size_t i = from;
        for (; i + reach <= size; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes_[0]));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes_[1]));
            const __m128i hits = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(x, a1)),
                                               _mm_or_si128(_mm_cmpeq_epi8(y, b0), _mm_cmpeq_epi8(y, b1)));
            for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
                const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
                if (at + anchor_.size() <= size && matchesAt(data, at))
                    return at;
            }
        }
        from = i;
        return kNone;
    }
#endif

    // The next Kelvin sign or long s the anchor needs looked at.
    size_t findSpecial(const char* data, size_t size, size_t from) const
    {
        size_t best = kNone;
        if (kelvin_)
            best = findSequence(data, size, from, kKelvinSign, 3);
        if (longS_)
            best = std::min(best, findSequence(data, size, from, kLongS, 2));
        return best;
    }

    static size_t findSequence(const char* data, size_t size, size_t from, const char* sequence, size_t length)
    {
        while (from + length <= size) {
            const void* lead = std::memchr(data + from, sequence[0], size - from - length + 1);
            if (!lead)
                return kNone;
            const size_t at = static_cast<size_t>(static_cast<const char*>(lead) - data);
            if (std::memcmp(data + at + 1, sequence + 1, length - 1) == 0)
                return at;
            from = at + 1;
        }
        return kNone;
    }

    QString text_;
    Mode mode_ = Mode::None;
    std::string anchor_;  // folded ASCII
    bool kelvin_ = false;
    bool longS_ = false;
    std::array<unsigned char, 256> fold_{};
    std::array<size_t, 256> shift_{};
    std::array<size_t, 2> probes_{};                           // places in the anchor
    std::array<std::array<unsigned char, 2>, 2> probeBytes_{};  // bytes that fold to them
};

// Panel 1 while a section runs; the System text has no dots.
QString searchingText(LogKind kind)
{
    switch (kind) {
    case LogKind::System: return QStringLiteral("Searching System logs.Please wait");
    case LogKind::Application: return QStringLiteral("Searching Application logs.Please wait...");
    case LogKind::Security: return QStringLiteral("Searching Security logs.Please wait...");
    }
    return {};
}

QByteArrayView fieldOf(QByteArrayView line, const FieldSplit& split, int field)
{
    return line.sliced(split.start[field], split.end[field] - split.start[field]);
}

bool acceptsType(LogKind kind, EventType type)
{
    if (kind == LogKind::Security)
        return type == EventType::AuditSuccess || type == EventType::AuditFailure;
    return type == EventType::Information || type == EventType::Warning || type == EventType::Error;
}

QString sectionSuffix(LogKind kind)
{
    return u'_' + logKindSuffix(kind) + QStringLiteral(".log");
}

// The data folder's "*.log" files in the stored-logs listing's order.
QStringList searchListing(const QString& dataFolder)
{
    if (!QFileInfo(dataFolder).isDir())
        return {};
    return QDir(dataFolder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// The rows one section of a search adds.
class SectionSearch {
public:
    SectionSearch(LogKind kind, const TextFinder& finder, const CodeList& alerts, EventRows& rows)
        : kind_(kind), finder_(finder), alerts_(alerts), rows_(rows)
    {
    }

    // Reads one file; false with the reason when it could not be read whole.
    // A read ended by the stop flag is no failure: stopped() tells.
    bool searchFile(const QString& path, QString& error, const std::atomic<bool>* stop)
    {
        LineBlockReader reader(path);
        if (!reader.open()) {
            error = reader.errorString();
            return false;
        }
        reader.setStopFlag(stop);
        QByteArrayView block;
        while (reader.next(block))
            finder_.forEachMatch(block, [this](QByteArrayView line) { addRow(line); });
        stopped_ = reader.stopped();
        if (reader.failed()) {
            error = reader.errorString();
            return false;
        }
        return true;
    }

    bool alert() const { return alert_; }
    bool stopped() const { return stopped_; }

private:
    void addRow(QByteArrayView line)
    {
        // Rows keep UTF-8 whatever the file held, as the viewer's lists do.
        if (!isAsciiText(line) && !isUtf8Line(line)) {
            windows1252ToUtf8(line, converted_);
            line = converted_;
        }
        const FieldSplit split = splitFields(line);
        const std::optional<EventType> type = EventTypeNames(fieldOf(line, split, kTypeField));
        if (!type || !acceptsType(kind_, *type))
            return;
        const bool highlighted =
            !alerts_.isEmpty() && split.count > kEventField && alerts_.count(fieldOf(line, split, kEventField)) > 0;
        rows_.append(line, split, typeIcon(*type), highlighted);
        alert_ = alert_ || highlighted;
    }

    LogKind kind_;
    const TextFinder& finder_;
    const CodeList& alerts_;
    EventRows& rows_;
    QByteArray converted_;
    bool alert_ = false;
    bool stopped_ = false;
};

}  // namespace

bool belongsToSearchSection(QStringView fileName, LogKind kind)
{
    const QString suffix = sectionSuffix(kind);
    return fileName.contains(suffix, Qt::CaseInsensitive) && !fileName.startsWith(suffix, Qt::CaseInsensitive);
}

bool searchLineMatches(QByteArrayView line, const QString& text)
{
    if (text.isEmpty())
        return true;
    if (text.contains(u'|'))
        return false;
    QString decoded = decodeLine(line);
    decoded.replace(u'|', u' ');
    return decoded.contains(text, Qt::CaseInsensitive);
}

SearchResult runSearch(const SearchRequest& request, StatusPanels& panels, ProgressSink& progress,
                       const std::atomic<bool>* stop)
{
    SearchResult result;
    const QString folder = dataFolderPath(request.logFolder);
    const QStringList names = searchListing(folder);
    const TextFinder finder(request.text);
    const CodeList alerts(request.highlight ? request.alertList : QStringList());

    int listed = 0;  // both run on over the sections
    int read = 0;
    for (const LogKind kind : kLogKinds) {
        const auto index = static_cast<size_t>(kind);
        if (!request.logs[index])
            continue;
        QStringList files;
        for (const QString& name : names) {
            if (belongsToSearchSection(name, kind))
                files.append(name);
        }
        listed += static_cast<int>(files.size());
        progress.setProgressMaximum(listed);
        progress.setProgressVisible(true);
        panels.setPanelText(1, searchingText(kind));
        if (kind == LogKind::System)
            panels.setPanelText(3, QString());

        SectionSearch search(kind, finder, alerts, result.rows[index]);
        for (const QString& name : files) {
            progress.setProgressValue(++read);
            const QString path = joinPath(folder, name);
            QString error;
            if (!search.searchFile(path, error, stop))
                result.unreadable.append(QDir::toNativeSeparators(path) + QStringLiteral(": ") + error);
            if (search.stopped()) {
                result.stopped = true;
                return result;
            }
        }
        result.alert[index] = search.alert();
        if (kind == LogKind::System) {
            progress.setProgressValue(0);
            progress.setProgressMaximum(1000);
        }
    }
    return result;
}

}  // namespace corvatrix
