// Times the text search and the overall analysis over a generated store of
// 50 hosts x 3 logs (about 1 GB unless --gigabytes says otherwise), against
// grep -i -F -c for the same rare text and awk -F'|' '{c[$5]++}' over the same
// files, and reports each one's peak memory.
//
// Writing the store and each measured case run in processes of their own, so
// that each peak is that case's own; grep and awk are started the same way.
// A started process begins with the peak of the one that started it, so the
// process that starts them all stays small, and its peak is printed too.

#include "log_search.h"
#include "overall_analysis.h"
#include "store_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Passed to posix_spawnp in spawn, so each started program inherits this process's environment,
// including the LANG and LC_ALL that the grep line reports.
extern char** environ;

using namespace corvatrix;

namespace {

// Each host gets one file per log kind, so the store holds 3 x 50 = 150 files, and writeStore
// divides the requested size evenly among them.
constexpr int kHosts = 50;
// makeCodes yields this many codes per log. writeLog's index u*u*u*kCodesPerLog stays within them
// because u is below 1.
constexpr int kCodesPerLog = 300;
// The text searched for: in one record in 150,000. It holds neither
// "k" nor "s", so grep keeps to its fastest case-insensitive search.
const char kRareText[] = "RAID controller degraded";

// A fixed generator, so every run builds the same store.
struct Rng {
    quint64 state = 0x9E3779B97F4A7C15ULL;
    // Each step applies three shift-and-xor passes. Every pass can be undone, so a nonzero state
    // never turns to zero, and the fixed start makes the sequence the same in every run.
    quint64 next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Reduces the upper 32 bits modulo bound, giving 0 to bound - 1; bound must be positive.
    quint32 below(quint32 bound) { return static_cast<quint32>((next() >> 32) % bound); }
    // Keeps the top 53 bits of a step and scales them into [0, 1), so exactly 1 never occurs.
    double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
};

// appendMessage draws message words uniformly from this list or the next.
const char* const kEnglishWords[] = {
    "The", "service", "entered", "the", "running", "state", "account", "logon", "failed", "because", "of", "an",
    "unknown", "user", "name", "or", "bad", "password", "process", "handle", "policy", "changed", "network",
    "adapter", "driver", "returned", "timeout", "while", "waiting", "for", "transaction", "response", "from",
    "server", "configuration", "registry", "value", "was", "not", "found", "security", "identifier", "group",
    "membership", "update", "installed", "successfully", "disk", "controller", "reported", "error", "on", "device",
};
// Some literals are split after an escape, because a hex escape would otherwise swallow a
// following b or e as further hex digits.
const char* const kGermanWords[] = {
    "Der", "Dienst", "wurde", "gestartet", "Anmeldung", "fehlgeschlagen", "Benutzer", "Kennwort", "f\xc3\xbcr",
    "Ger\xc3\xa4t", "Netzwerk", "Zeit\xc3\xbc" "berschreitung", "Konfiguration", "nicht", "gefunden", "Gruppe",
    "\xc3\x84nderung", "Sicherheit", "Richtlinie", "erfolgreich", "installiert", "Datentr\xc3\xa4ger", "Fehler",
    "gemeldet", "Prozess", "beendet", "gr\xc3\xb6\xc3\x9f" "er", "Wert", "Registrierung",
};
// One source is drawn uniformly for the fourth field of each record.
const char* const kSources[] = {
    "Service Control Manager", "EventLog", "Microsoft-Windows-Security-Auditing", "Application Error", "MsiInstaller",
    "Userenv", "W32Time", "Tcpip", "Disk", "Ntfs", "DCOM", "Kerberos", "NETLOGON", "Schannel", "WindowsUpdateClient",
    "Microsoft-Windows-GroupPolicy", "VSS", "SceCli", "Winlogon", "Perflib",
};

struct TypeWords {
    const char* english;
    const char* german;
};
// Every kind other than Security picks these with weights 70, 20 and 10 out of 100.
constexpr TypeWords kSystemTypes[] = {{"Information", "Informationen"}, {"Warning", "Warnung"}, {"Error", "Fehler"}};
// Security records are Audit Success 85 times in 100 and Audit Failure otherwise. These literals
// are split after the escape for the same reason as the word lists.
constexpr TypeWords kSecurityTypes[] = {{"Audit Success", "\xc3\x9c" "berwachung erfolgreich"},
                                        {"Audit Failure", "\xc3\x9c" "berwachungsfehler"}};

// A few hundred codes a log, the first ones met far more often.
std::vector<QByteArray> makeCodes(LogKind kind)
{
    std::vector<QByteArray> codes;
    // Security codes count from 4600, System codes from 6000, and every other kind's from 1000.
    const int base = kind == LogKind::Security ? 4600 : kind == LogKind::System ? 6000 : 1000;
    // Step 37 shares no factor with 3000, so i * 37 % 3000 never repeats below i = 3000 and all
    // 300 codes are distinct. For System this gives 6000, 6037, 6074 and so on, with i = 82
    // wrapping to 6034.
    for (int i = 0; i < kCodesPerLog; ++i)
        codes.push_back(QByteArray::number(base + (i * 37) % 3000));
    return codes;
}

// Adds words until at least length bytes (200 to 899) were appended, overshooting by at most one
// word and its separator.
void appendMessage(QByteArray& out, Rng& rng, bool german)
{
    const quint32 length = 200 + rng.below(700);
    const qsizetype end = out.size() + length;
    while (out.size() < end) {
        const char* word = german ? kGermanWords[rng.below(std::size(kGermanWords))]
                                  : kEnglishWords[rng.below(std::size(kEnglishWords))];
        out += word;
        // "~" stands for a line break in a stored message; "|" is not escaped.
        const quint32 roll = rng.below(1000);
        // About 1.5% of separators are "~" and 0.1% are " | ", which puts an extra field separator
        // inside the message; the rest are spaces.
        out += roll < 15 ? "~" : roll < 16 ? " | " : " ";
    }
}

// Where the rare text goes: one record in 150,000 over the whole store.
struct RareText {
    // records counts every record written so far across the whole store, so the one-in-150,000
    // spacing carries on across files instead of restarting in each.
    qint64 records = 0;
    qint64 found = 0;
};

// Writes one log of one host; returns the records written, -1 on failure.
qint64 writeLog(const QString& path, LogKind kind, int host, qint64 bytes, Rng& rng, RareText& rare)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const std::vector<QByteArray> codes = makeCodes(kind);
    // Every third host (3, 6, ..., 48) writes German type and message words, 16 hosts in all.
    const bool german = host % 3 == 0;
    const QByteArray computer = "HOST" + QByteArray::number(host).rightJustified(3, '0');
    QByteArray buffer;
    // Records gather in a 4 MiB buffer that is written in large blocks. Flushing 2048 bytes short
    // of it lets the next record still fit the reserve.
    buffer.reserve(4 << 20);
    qint64 written = 0;
    qint64 records = 0;
    // The loop stops once written plus buffered bytes reach the target, so a file ends up to one
    // record past bytes.
    while (written + buffer.size() < bytes) {
        const quint32 roll = rng.below(100);
        // The fields are type, date, time, source, code, user, computer and message, joined by
        // "|", so the code is awk's fifth field.
        const TypeWords& type = kind == LogKind::Security ? kSecurityTypes[roll < 85 ? 0 : 1]
                                                          : kSystemTypes[roll < 70 ? 0 : roll < 90 ? 1 : 2];
        buffer += german ? type.german : type.english;
        buffer += "|2024-";
        // Days run only 1 to 28, so every date exists in every month.
        buffer += QByteArray::number(1 + rng.below(12)).rightJustified(2, '0') + '-'
                  + QByteArray::number(1 + rng.below(28)).rightJustified(2, '0') + '|'
                  + QByteArray::number(rng.below(24)).rightJustified(2, '0') + ':'
                  + QByteArray::number(rng.below(60)).rightJustified(2, '0') + ':'
                  + QByteArray::number(rng.below(60)).rightJustified(2, '0') + '|';
        buffer += kSources[rng.below(std::size(kSources))];
        buffer += '|';
        const double u = rng.unit();
        // Cubing u skews the index toward the first codes. u^3 < 0.1 whenever u < 0.464, so about
        // 46% of records use the first 30 codes.
        buffer += codes[static_cast<size_t>(u * u * u * kCodesPerLog)];
        // On average one record in three has N/A as user; the rest name one of 500 users.
        buffer += rng.below(3) == 0 ? "|N/A|" : "|CORP\\user" + QByteArray::number(rng.below(500)) + '|';
        buffer += computer;
        buffer += '|';
        // The store-wide counter places the text, just before the message, in records 75,000,
        // 225,000, 375,000 and so on.
        if (++rare.records % 150000 == 75000) {
            buffer += "The array reports: RAID controller degraded, rebuild pending. ";
            ++rare.found;
        }
        appendMessage(buffer, rng, german);
        buffer += "\r\n";
        ++records;
        if (buffer.size() >= (4 << 20) - 2048) {
            written += file.write(buffer);
            buffer.clear();
        }
    }
    written += file.write(buffer);
    // The log counts only if the file reports no error after its last write; -1 tells writeStore
    // to stop.
    return file.error() == QFileDevice::NoError ? records : -1;
}

int writeStore(const QString& folder, double gigabytes)
{
    const QString data = ensureStoreFolder(folder, kDataFolderName);
    if (data.isEmpty()) {
        std::fprintf(stderr, "cannot create the store in %s\n", qPrintable(folder));
        return 2;
    }
    // At 1 GB, each of the 150 files aims at 1e9 / 150 = 6,666,666 bytes.
    const qint64 perFile = static_cast<qint64>(gigabytes * 1e9 / (kHosts * 3));
    // One generator runs through all files in a fixed order, so the same size always gives the
    // same bytes.
    Rng rng;
    qint64 records = 0;
    RareText rare;
    for (int host = 1; host <= kHosts; ++host) {
        for (LogKind kind : kLogKinds) {
            const QString hostName = QStringLiteral("HOST%1").arg(host, 3, 10, QLatin1Char('0'));
            const qint64 n = writeLog(hostLogFilePath(folder, hostName, kind), kind, host, perFile, rng, rare);
            if (n < 0) {
                std::fprintf(stderr, "cannot write the logs of %s\n", qPrintable(hostName));
                return 2;
            }
            records += n;
        }
    }
    // The launcher reads records and rare from this line through resultValue.
    std::printf("RESULT records=%lld rare=%lld\n", static_cast<long long>(records), static_cast<long long>(rare.found));
    return 0;
}

// Drops every status text and progress update, so the measured calls do no display work; reads
// give empty text and zero.
class Quiet : public StatusPanels, public ProgressSink {
public:
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override {}
    int progressValue() const override { return 0; }
    int progressMaximum() const override { return 0; }
    void setProgressVisible(bool) override {}
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Sorts a copy and, for an even count, returns the upper middle value (index 2 of four). main
// keeps runs at 1 or more, so values is never empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ru_maxrss is in KiB on Linux, so this is the process's peak resident size in MiB.
double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Joined with commas and no spaces, because resultValue splits the RESULT line on spaces.
QString timesText(const std::vector<double>& times)
{
    QStringList parts;
    for (double t : times)
        parts.append(QString::number(t, 'f', 3));
    return parts.join(u',');
}

// One warm-up run, then `runs` timed ones.
template <typename F>
std::vector<double> timeRuns(int runs, F&& run)
{
    // The untimed first call warms the page cache, so the timed runs that follow read from warm
    // caches.
    run();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        times.push_back(seconds(std::chrono::steady_clock::now() - t0));
    }
    return times;
}

int measureSearch(const QString& folder, const QString& text, int runs)
{
    Quiet quiet;
    SearchRequest request;
    request.logFolder = folder;
    request.text = text;
    // All three logs are selected, matching the grep command, which gets the files of every kind.
    request.logs = {true, true, true};
    qint64 rows = 0;
    qsizetype unreadable = 0;
    const std::vector<double> times = timeRuns(runs, [&] {
        const SearchResult result = runSearch(request, quiet, quiet);
        // rows and unreadable keep the counts of the last run only.
        rows = result.rows[0].size() + result.rows[1].size() + result.rows[2].size();
        unreadable = result.unreadable.size();
    });
    std::printf("RESULT median=%.4f times=%s rows=%lld unreadable=%lld peak=%.1f\n", median(times),
                qPrintable(timesText(times)), static_cast<long long>(rows), static_cast<long long>(unreadable),
                peakMiB());
    return 0;
}

int measureAnalysis(const QString& folder, int runs)
{
    Quiet quiet;
    // Indexed by the LogKind value, which must run 0 to 2 for these arrays of three.
    std::array<size_t, 3> codes{};
    std::array<qint64, 3> instances{};
    const std::vector<double> times = timeRuns(runs, [&] {
        for (LogKind kind : kLogKinds) {
            const AnalysisCounts counts = OverAllAnalysis(folder, kind, quiet, quiet);
            const auto k = static_cast<size_t>(kind);
            // The row count is reported as codes, beside awk's count of distinct fifth fields; the
            // summed instances are reported as records.
            codes[k] = counts.rows.size();
            instances[k] = 0;
            for (const AnalysisRow& row : counts.rows)
                instances[k] += row.instances;
        }
    });
    std::printf("RESULT median=%.4f times=%s codes=%zu,%zu,%zu records=%lld peak=%.1f\n", median(times),
                qPrintable(timesText(times)), codes[0], codes[1], codes[2],
                static_cast<long long>(instances[0] + instances[1] + instances[2]), peakMiB());
    return 0;
}

// A finished process: its output, wall time and peak memory.
struct Run {
    bool ok = false;
    QByteArray output;
    double seconds = 0;
    double peakMiB = 0;
};

// Starts a program (found on PATH) and waits for it, without a shell.
Run spawn(const QStringList& args)
{
    Run run;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends from staying open in the child. The dup2 below gives the
    // child a stdout copy that does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    // storage is filled completely before argv takes pointers into it, so no later push_back can
    // move the bytes they point at.
    std::vector<QByteArray> storage;
    for (const QString& arg : args)
        storage.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
    // stderr is left alone, so a child's messages reach the terminal.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read see end of file once the child closes its stdout.
    close(pipeFds[1]);
    if (started != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(started));
        return run;
    }
    char chunk[65536];
    // All output is read before waiting, so a child that fills the pipe never blocks against a
    // parent stuck in wait4. EINTR is retried; any other error ends the read.
    for (;;) {
        const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
        if (got > 0)
            run.output.append(chunk, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own rusage, so the peak is the child's and not this process's.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The time runs from before the spawn to the child's exit, so it includes starting the
    // program.
    run.seconds = seconds(std::chrono::steady_clock::now() - t0);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    // grep exits with 1 when no line matched, which still counts as a finished run; any other
    // nonzero exit or a signal fails it.
    run.ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (args[0] == u"grep" && WEXITSTATUS(status) == 1));
    return run;
}

// The value of `key=` on the RESULT line of a run's output.
QString resultValue(const QByteArray& output, const char* key)
{
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        for (const QByteArray& part : line.mid(7).split(' ')) {
            if (part.startsWith(QByteArray(key) + '='))
                return QString::fromUtf8(part.mid(qstrlen(key) + 1));
        }
    }
    return {};
}

struct Timed {
    double median = 0;
    double peakMiB = 0;
    QByteArray output;  // of the last run
    bool ok = true;
};

// One warm-up run, then `runs` timed runs of a set of commands run one after
// the other; a run's time is the sum of its commands'.
Timed timeCommands(const std::vector<QStringList>& commands, int runs)
{
    Timed timed;
    std::vector<double> times;
    // Iteration 0 is the warm-up and its time is dropped, though its peak still counts. Clearing
    // output at each iteration leaves the last run's output.
    for (int i = 0; i <= runs; ++i) {
        double total = 0;
        timed.output.clear();
        for (const QStringList& command : commands) {
            const Run run = spawn(command);
            timed.ok = timed.ok && run.ok;
            total += run.seconds;
            timed.peakMiB = std::max(timed.peakMiB, run.peakMiB);
            timed.output += run.output;
        }
        if (i > 0)
            times.push_back(total);
    }
    timed.median = median(times);
    return timed;
}

QStringList storeFiles(const QString& folder, LogKind kind)
{
    QStringList files;
    const QString data = dataFolderPath(folder);
    // Matches every host's file of one kind by suffix and sorts names case-insensitively, so grep
    // and awk always get the files in the same order.
    for (const QString& name : QDir(data).entryList({u'*' + logKindSuffix(kind) + QStringLiteral(".log")}, QDir::Files,
                                                    QDir::Name | QDir::IgnoreCase))
        files.append(data + u'/' + name);
    return files;
}

int runBenchmark(const QString& self, const QString& givenFolder, double gigabytes, const QString& text, int runs)
{
    // Used only without --dir, the temporary folder is removed when temp goes out of scope at
    // return, after every child has finished.
    QTemporaryDir temp;
    const QString folder = givenFolder.isEmpty() ? temp.path() : givenFolder;
    const QString runsText = QString::number(runs);

    std::printf("writing a store of %d hosts x 3 logs, %.2f GB, in %s ...\n", kHosts, gigabytes, qPrintable(folder));
    // Flushed before each long child run, so the line appears at once and ahead of anything the
    // child writes to the shared stderr.
    std::fflush(stdout);
    // The store is written by a child started from this same binary, which main's --write branch
    // routes to writeStore.
    const Run written = spawn({self, QStringLiteral("--write"), folder, QStringLiteral("--gigabytes"),
                               QString::number(gigabytes)});
    if (!written.ok) {
        std::fprintf(stderr, "writing the store failed\n");
        return 2;
    }
    qint64 bytes = 0;
    std::vector<QStringList> files(3);
    for (LogKind kind : kLogKinds) {
        files[static_cast<size_t>(kind)] = storeFiles(folder, kind);
        for (const QString& file : files[static_cast<size_t>(kind)])
            bytes += QFileInfo(file).size();
    }
    std::printf("store: %lld files, %.3f GB, %s records, %s holding \"%s\" (written in %.1f s)\n",
                static_cast<long long>(files[0].size() + files[1].size() + files[2].size()), bytes / 1e9,
                qPrintable(resultValue(written.output, "records")), qPrintable(resultValue(written.output, "rare")),
                qPrintable(text), written.seconds);
    std::fflush(stdout);

    // (a) the text search against grep
    const Run search = spawn({self, QStringLiteral("--search"), folder, QStringLiteral("--text"), text,
                              QStringLiteral("--runs"), runsText});
    // -F takes the text literally and -i ignores case; "--" ends the options, so a text starting
    // with "-" is not read as one.
    QStringList grep{QStringLiteral("grep"), QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("-c"),
                     QStringLiteral("--"), text};
    for (const QStringList& list : files)
        grep += list;
    const Timed grepped = timeCommands({grep}, runs);
    qint64 grepCount = 0;
    // With several files, grep prints path:count for each file. Reading after the last colon keeps
    // colons in a path harmless, and since every generated record is one line, lines equal
    // records.
    for (const QByteArray& line : grepped.output.split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon >= 0)
            grepCount += line.mid(colon + 1).toLongLong();
    }
    const double searchTime = resultValue(search.output, "median").toDouble();
    std::printf("\n(a) text search for \"%s\" in all three logs (medians of %d, warm caches)\n", qPrintable(text), runs);
    std::printf("  runSearch          %7.3f s  (runs %s s)  rows %s  peak memory %s MiB\n", searchTime,
                qPrintable(resultValue(search.output, "times")), qPrintable(resultValue(search.output, "rows")),
                qPrintable(resultValue(search.output, "peak")));
    std::printf("  grep -i -F -c      %7.3f s  lines %lld  peak memory %.1f MiB  (LANG=%s LC_ALL=%s)\n",
                grepped.median, static_cast<long long>(grepCount), grepped.peakMiB,
                qgetenv("LANG").constData(), qgetenv("LC_ALL").constData());
    // A ratio of 1.5 means runSearch took half again as long as grep.
    const double searchRatio = searchTime / grepped.median;
    std::printf("  ratio %.2f (target <= 1.5): %s\n", searchRatio, searchRatio <= 1.5 ? "met" : "NOT MET");
    std::fflush(stdout);

    // (b) the overall analysis against awk
    const Run analysis = spawn({self, QStringLiteral("--analyse"), folder, QStringLiteral("--runs"), runsText});
    // One awk run per log kind prints its number of distinct fifth fields, that is of codes.
    // timeCommands adds the three times, to set beside OverAllAnalysis run once per kind.
    std::vector<QStringList> awk;
    for (const QStringList& list : files)
        awk.push_back(QStringList{QStringLiteral("awk"), QStringLiteral("-F|"),
                                  QStringLiteral("{c[$5]++} END{print length(c)}")}
                      + list);
    const Timed awked = timeCommands(awk, runs);
    const double analysisTime = resultValue(analysis.output, "median").toDouble();
    std::printf("\n(b) overall analysis of all three logs (medians of %d, warm caches)\n", runs);
    std::printf("  OverAllAnalysis x3 %7.3f s  (runs %s s)  codes %s  records %s  peak memory %s MiB\n", analysisTime,
                qPrintable(resultValue(analysis.output, "times")), qPrintable(resultValue(analysis.output, "codes")),
                qPrintable(resultValue(analysis.output, "records")), qPrintable(resultValue(analysis.output, "peak")));
    std::printf("  awk -F'|' x3       %7.3f s  codes %s  peak memory %.1f MiB  (%s)\n", awked.median,
                qPrintable(QString::fromLatin1(awked.output).trimmed().replace(u'\n', u',')), awked.peakMiB,
                qPrintable(QFileInfo(QStringLiteral("/usr/bin/awk")).canonicalFilePath()));
    const double analysisRatio = analysisTime / awked.median;
    std::printf("  ratio %.2f (target <= 0.5): %s\n", analysisRatio, analysisRatio <= 0.5 ? "met" : "NOT MET");
    std::printf("\nthis launcher's own peak memory (every started process begins with it): %.1f MiB\n", peakMiB());

    // written.ok was checked earlier. Exit code 1 marks a failed measured run, while 2 marks a
    // failed setup.
    const bool ok = search.ok && grepped.ok && analysis.ok && awked.ok;
    if (!ok)
        std::fprintf(stderr, "a measured run failed\n");
    return ok ? 0 : 1;
}

}  // namespace

// analysis_bench [--gigabytes N] [--runs N] [--text TEXT] [--dir PATH]
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    double gigabytes = 1;
    int runs = 3;
    QString text = QString::fromLatin1(kRareText);
    QString folder;
    QString mode;
    // Each option reads the next argument as its value and skips it; at the end of the list the
    // value is an empty string.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (arg == u"--gigabytes") {
            gigabytes = value.toDouble();
            ++i;
        } else if (arg == u"--runs") {
            // At least one timed run, so median always has a value.
            runs = std::max(1, value.toInt());
            ++i;
        } else if (arg == u"--text") {
            text = value;
            ++i;
        } else if (arg == u"--dir") {
            folder = value;
            ++i;
        } else if (arg == u"--write" || arg == u"--search" || arg == u"--analyse") {
            mode = arg;
            folder = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: analysis_bench [--gigabytes N] [--runs N] [--text TEXT] [--dir PATH]\n");
            return 2;
        }
    }
    if (!(gigabytes > 0)) {
        std::fprintf(stderr, "--gigabytes needs a positive number\n");
        return 2;
    }
    if (mode == u"--write")
        return writeStore(folder, gigabytes);
    if (mode == u"--search")
        return measureSearch(folder, text, runs);
    if (mode == u"--analyse")
        return measureAnalysis(folder, runs);
    // Without a mode this process is the launcher, and applicationFilePath lets it start itself
    // for each measured case.
    return runBenchmark(QCoreApplication::applicationFilePath(), folder, gigabytes, text, runs);
}
