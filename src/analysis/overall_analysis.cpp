#include "overall_analysis.h"

#include "event_types.h"
#include "line_blocks.h"
#include "program_info.h"
#include "store_paths.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <unordered_map>

namespace corvatrix {

namespace {

// Enough bytes for the 23 characters of the longest type word in UTF-8.
constexpr qsizetype kTypePrefixBytes = 96;

bool acceptsType(LogKind kind, EventType type)
{
    if (kind == LogKind::Security)
        return type == EventType::AuditSuccess || type == EventType::AuditFailure;
    return type == EventType::Information || type == EventType::Warning || type == EventType::Error;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool startsWithLowered(const char* text, const char* word, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (lowerAscii(text[i]) != word[i])
            return false;
    }
    return true;
}

// Counts the lines of one log's files.
class CodeCounter {
public:
    explicit CodeCounter(LogKind kind) : kind_(kind) {}

    void add(QByteArrayView line)
    {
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
        carryType(QByteArrayView(begin, found > 0 ? bars[0] : end), line);
        if (found < 4)
            return;
        const QByteArrayView source(bars[2] + 1, bars[3]);
        const QByteArrayView code(bars[3] + 1, found > 4 ? bars[4] : end);
        countCode(code, source, line);
    }

    AnalysisCounts take() { return std::move(counts_); }

private:
    // Whether the line is read as UTF-8 (else Latin-1), judged once a line.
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
        const char* p = line.data();
        if (kind_ != LogKind::Security) {
            // None of these letters is the case folding of anything outside ASCII.
            if (line.size() < 3)
                return;
            if (startsWithLowered(p, "err", 3) || startsWithLowered(p, "feh", 3))
                ++counts_.columns[0];
            else if (startsWithLowered(p, "inf", 3))
                ++counts_.columns[1];
            else if (startsWithLowered(p, "war", 3))
                ++counts_.columns[2];
            return;
        }
        constexpr size_t kAuditLength = 13;  // "audit failure", "audit success"
        const qsizetype head = std::min<qsizetype>(line.size(), kAuditLength);
        if (isAsciiText(line.first(head))) {
            // The German words begin outside ASCII.
            if (head == qsizetype(kAuditLength)) {
                if (startsWithLowered(p, "audit failure", kAuditLength))
                    ++counts_.columns[0];
                else if (startsWithLowered(p, "audit success", kAuditLength))
                    ++counts_.columns[1];
            }
            return;
        }
        const QString start = decodeAs(line.first(std::min(line.size(), kTypePrefixBytes)), lineIsUtf8(line));
        if (start.startsWith(QLatin1String("audit failure"), Qt::CaseInsensitive)
            || start.startsWith(QStringLiteral("\u00DCberwachungsfehler"), Qt::CaseInsensitive))
            ++counts_.columns[0];
        else if (start.startsWith(QLatin1String("audit success"), Qt::CaseInsensitive)
                 || start.startsWith(QStringLiteral("\u00DCberwachung erfolgreich"), Qt::CaseInsensitive))
            ++counts_.columns[1];
    }

    // A record of one of the log's types sets the icon that new codes get.
    void carryType(QByteArrayView typeText, QByteArrayView line)
    {
        const std::optional<EventType> type = isAsciiText(typeText)
                                                  ? EventTypeNames(typeText)
                                                  : EventTypeNames(QStringView(decodeAs(typeText, lineIsUtf8(line))));
        if (type && acceptsType(kind_, *type))
            carried_ = typeIcon(*type);
    }

    void countCode(QByteArrayView code, QByteArrayView source, QByteArrayView line)
    {
        const bool asciiCode = isAsciiText(code);
        if (asciiCode) {
            // The common case reuses one key buffer: no allocation a line.
            key_.assign(code.data(), static_cast<size_t>(code.size()));
            for (char& c : key_)
                c = lowerAscii(c);
        } else {
            key_ = foldCase(decodeAs(code, lineIsUtf8(line))).toStdString();
        }
        const auto it = index_.find(key_);
        if (it != index_.end()) {
            ++counts_.rows[it->second].instances;
            return;
        }
        const bool utf8 = asciiCode && isAsciiText(source) ? true : lineIsUtf8(line);
        counts_.rows.push_back({decodeAs(code, utf8), carried_, 1, decodeAs(source, utf8)});
        index_.emplace(key_, counts_.rows.size() - 1);
    }

    LogKind kind_;
    AnalysisCounts counts_;
    int carried_ = 0;
    int lineUtf8_ = -1;
    std::string key_;
    std::unordered_map<std::string, size_t> index_;  // case-folded code → row
};

}  // namespace

QStringList analysisListing(const QString& logFolder, LogKind kind)
{
    const QString folder = dataFolderPath(logFolder);
    if (!QFileInfo(folder).isDir())
        return {};
    // Name filters ignore case; QDir::Files leaves out folders, hidden and system entries.
    const QString pattern = u'*' + logKindSuffix(kind) + QStringLiteral(".log");
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

AnalysisCounts OverAllAnalysis(const QString& logFolder, LogKind kind, StatusPanels& panels, ProgressSink& progress)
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
        panels.setPanelText(3, QStringLiteral("%1/%2 records processed").arg(done).arg(total));
        const QString path = joinPath(folder, name);
        if (QFileInfo(path).size() == 0)
            continue;
        LineBlockReader reader(path);
        if (!reader.open())
            continue;
        QByteArrayView block;
        while (reader.next(block))
            forEachLine(block, [&counter](QByteArrayView line) { counter.add(line); });
    }
    progress.setProgressValue(0);
    panels.setPanelText(3, QString());
    return counter.take();
}

}  // namespace corvatrix
