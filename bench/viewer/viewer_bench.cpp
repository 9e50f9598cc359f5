// Times View Event Logs over a generated store of one host with N records in
// each of its three logs, against the same filter done by awk -F'|' over the
// same files, and reports the peak memory against three times the files' size.
//
// With --huge it times View Event Logs of a host whose System log holds one
// record with a 15 MB message, then one with a 50 MB message, among normal
// records, until the list showing that record has been painted; each case runs
// in its own process so that each peak memory is its own.

#include "event_details_window.h"
#include "event_list_view.h"
#include "log_loader.h"
#include "store_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace corvatrix;

namespace {

const QString kHost = QStringLiteral("BENCHHOST");
const QStringList kAlerts{QStringLiteral("529"), QStringLiteral("7036"), QStringLiteral("1000"), QStringLiteral("529")};
const QStringList kIgnored{QStringLiteral("6005"), QStringLiteral("6006"), QStringLiteral("4624")};

// A fixed generator, so every run builds the same store.
struct Lcg {
    quint64 state = 0x2545F4914F6CDD1DULL;
    quint32 next(quint32 bound)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>((state >> 33) % bound);
    }
};

QByteArray makeMessage(Lcg& rng)
{
    static const char* const kWords[] = {"The", "service", "entered", "the", "running", "state", "account",
                                         "logon", "failed", "because", "of", "an", "unknown", "user", "name",
                                         "or", "bad", "password", "process", "handle", "policy", "changed"};
    QByteArray text;
    const quint32 words = 8 + rng.next(50);
    for (quint32 i = 0; i < words; ++i) {
        if (i > 0)
            text += (rng.next(12) == 0) ? "~" : " ";
        text += kWords[rng.next(sizeof(kWords) / sizeof(kWords[0]))];
    }
    return text;
}

// A message of about `bytes` bytes: words, "~" line breaks and a few letters
// outside ASCII, as long descriptions carry them.
QByteArray makeHugeMessage(qint64 bytes, Lcg& rng)
{
    QByteArray text;
    text.reserve(bytes + 512);
    while (text.size() < bytes) {
        text += makeMessage(rng);
        text += rng.next(20) == 0 ? "~Gr\xc3\xb6\xc3\x9f" "e: " : " ";
    }
    return text;
}

// `huge`, when not empty, is the message of an error record after the fourth.
qint64 writeLog(const QString& path, LogKind kind, int records, Lcg& rng, const QByteArray& huge = {})
{
    static const char* const kSources[] = {"Service Control Manager", "EventLog", "Security", "Application Error",
                                           "MsiInstaller", "Userenv", "W32Time", "Tcpip"};
    static const char* const kCodes[] = {"7036", "6005", "6006", "1000", "1001", "529", "528", "540", "4624",
                                         "10016", "1074", "200", "30"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray buffer;
    for (int i = 0; i < records; ++i) {
        const quint32 roll = rng.next(100);
        QByteArray type;
        if (kind == LogKind::Security)
            type = roll < 80 ? "audit success" : roll < 98 ? "audit failure" : "error";
        else
            type = roll < 70 ? "information" : roll < 85 ? "warning" : roll < 97 ? "error" : "Audit Failure";
        buffer += type + '|' + QByteArray::number(1 + rng.next(28)) + "/0" + QByteArray::number(1 + rng.next(9))
                  + "/2024|" + QByteArray::number(10 + rng.next(14)) + ':' + QByteArray::number(10 + rng.next(50))
                  + ':' + QByteArray::number(10 + rng.next(50)) + '|'
                  + kSources[rng.next(sizeof(kSources) / sizeof(kSources[0]))] + '|'
                  + kCodes[rng.next(sizeof(kCodes) / sizeof(kCodes[0]))] + '|'
                  + (rng.next(3) == 0 ? QByteArray("N/A") : QByteArray("CORP\\user") + QByteArray::number(rng.next(40)))
                  + "|BENCHHOST|" + makeMessage(rng) + "\r\n";
        if (i == 3 && !huge.isEmpty())
            buffer += "error|01/02/2024|10:11:12|Application Error|1001|N/A|BENCHHOST|" + huge + "\r\n";
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    file.write(buffer);
    return file.size();
}

class HeadlessTarget : public LoadTarget, public StatusPanels {
public:
    explicit HeadlessTarget(QString folder) : folder_(std::move(folder)) {}
    QString logFolder() override { return folder_; }
    ViewRules viewRules() override
    {
        ViewRules rules;
        rules.hideIgnored = true;
        rules.highlight = true;
        rules.ignoreList = kIgnored;
        rules.alertList = kAlerts;
        return rules;
    }
    EventListModel& eventList(LogKind kind) override { return lists_[static_cast<int>(kind)]; }
    int selectedHostCount() override { return 1; }
    void setTabPicture(int, int) override {}
    StatusPanels& statusPanels() override { return *this; }
    void readAside(const std::function<void()>& read) override { read(); }
    void setBusy(Busy, bool) override {}
    void setPanelText(int panel, const QString& text) override { panels_[panel - 1] = text; }
    QString panelText(int panel) const override { return panels_[panel - 1]; }

    qint64 rows() const
    {
        return qint64(lists_[0].rowCount()) + lists_[1].rowCount() + lists_[2].rowCount();
    }

private:
    QString folder_;
    EventListModel lists_[3];
    QString panels_[5];
};

// The same rules in awk: short lines, the ignore list before the type test,
// each file's own types (audit failures in the Application log too), alerts
// counted once per equal entry.
const char* const kAwkProgram = R"AWK(
BEGIN {
    n = split(ignored, a, ","); for (i = 1; i <= n; i++) ignore[tolower(a[i])] = 1
    n = split(alerts, b, ","); for (i = 1; i <= n; i++) alert[tolower(b[i])]++
}
FNR == 1 { kind = FILENAME ~ /_security\.log$/ ? "s" : (FILENAME ~ /_system\.log$/ ? "y" : "a") }
{
    sub(/\r$/, "")
    records++
    if (length($0) < 2) next
    if (NF >= 5 && (tolower($5) in ignore)) { ignoredCount++; next }
    t = tolower($1)
    if (kind == "s") ok = (t == "audit success" || t == "audit failure")
    else if (kind == "y") ok = (t == "information" || t == "warning" || t == "error")
    else ok = (t == "information" || t == "warning" || t == "error" || t == "audit failure")
    if (!ok) next
    rows++
    if (NF >= 5 && (tolower($5) in alert)) highlighted += alert[tolower($5)]
}
END { printf "%d %d %d %d\n", records, rows, ignoredCount, highlighted }
)AWK";

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A host with `records` normal records in each log and, in its System log,
// one record with a message of `megabytes` MB.
qint64 writeHugeStore(const QString& folder, int megabytes, int records)
{
    ensureStoreFolder(folder, kDataFolderName);
    Lcg rng;
    qint64 bytes = 0;
    for (LogKind kind : {LogKind::Security, LogKind::System, LogKind::Application}) {
        const QByteArray huge = kind == LogKind::System ? makeHugeMessage(qint64(megabytes) << 20, rng) : QByteArray();
        const qint64 size = writeLog(hostLogFilePath(folder, kHost, kind), kind, records, rng, huge);
        if (size < 0)
            return -1;
        bytes += size;
    }
    return bytes;
}

// View Event Logs of the store in `folder`, timed until the System list,
// which shows the huge record, has been painted.
int runHugeCase(int argc, char** argv, const QString& folder, int megabytes, int runs)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HeadlessTarget target(folder);
    // The list as the main window shows it, wide enough for every column.
    QTableView* list = createEventList(nullptr, "SystemList", &target.eventList(LogKind::System));
    list->resize(1200, 500);
    list->show();
    QCoreApplication::processEvents();
    const double peakBefore = peakMemoryMb();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        ViewEventLog(target, kHost);
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        times.push_back(seconds(std::chrono::steady_clock::now() - t0));
    }
    const EventListModel& model = target.eventList(LogKind::System);
    qsizetype longest = 0;
    int hugeRow = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.rows().fieldUtf8(r, 7).size() > longest) {
            longest = model.rows().fieldUtf8(r, 7).size();
            hugeRow = r;
        }
    }
    std::printf("%d MB message: View Event Logs and paint %.3f s (median of %d), peak memory %.1f MiB "
                "(%.1f MiB before loading), %lld rows, longest message kept %.1f MB\n",
                megabytes, median(times), runs, peakMemoryMb(), peakBefore, static_cast<long long>(target.rows()),
                longest / 1e6);
    // The Event Details window shows the whole message.
    const auto t0 = std::chrono::steady_clock::now();
    auto* details = new EventDetailsWindow({list, list, list}, [](const QString&, const QString&) {}, nullptr);
    details->fillFromRow(model, hugeRow);
    details->resize(800, 600);
    details->show();
    QCoreApplication::processEvents();
    details->repaint();
    std::printf("%d MB message: Event Details filled and painted %.3f s, peak memory %.1f MiB, %lld characters shown\n",
                megabytes, seconds(std::chrono::steady_clock::now() - t0), peakMemoryMb(),
                static_cast<long long>(details->fields().description.size()));
    delete details;
    std::fflush(stdout);
    delete list;
    return longest >= (qint64(megabytes) << 20) ? 0 : 1;
}

// Runs this tool again with `args`; false when that run failed.
bool runSelf(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Each store is written and each case is run in a process of its own, so that
// each peak memory is the load's own (a child starts with the peak of the
// process it was forked from).
int runHugeCases(int argc, char** argv, int records, int runs)
{
    QCoreApplication app(argc, argv);
    int result = 0;
    for (int megabytes : {15, 50}) {
        QTemporaryDir temp;
        const QString mb = QString::number(megabytes);
        if (!runSelf({QStringLiteral("--write-huge-mb"), mb, QStringLiteral("--dir"), temp.path(),
                      QStringLiteral("--records"), QString::number(records)})
            || !runSelf({QStringLiteral("--huge-mb"), mb, QStringLiteral("--dir"), temp.path(),
                         QStringLiteral("--runs"), QString::number(runs)})) {
            std::fprintf(stderr, "the %d MB case failed\n", megabytes);
            result = 1;
        }
    }
    return result;
}

int runAwkComparison(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int records = 100000;
    int runs = 3;
    QString folder;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--records"))
            records = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dir"))
            folder = args[i + 1];
    }
    QTemporaryDir temp;
    if (folder.isEmpty())
        folder = temp.path();

    const QString data = ensureStoreFolder(folder, kDataFolderName);
    Lcg rng;
    qint64 bytes = 0;
    QStringList files;
    for (LogKind kind : {LogKind::Security, LogKind::System, LogKind::Application}) {
        const QString path = hostLogFilePath(folder, kHost, kind);
        const qint64 size = writeLog(path, kind, records, rng);
        if (size < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
        bytes += size;
        files.append(path);
    }
    std::printf("store: %s, 3 logs x %d records, %.1f MB\n", qPrintable(data), records, bytes / 1e6);

    const QStringList awkArgs = QStringList{QStringLiteral("-F|"), QStringLiteral("-v"),
                                            QStringLiteral("ignored=") + kIgnored.join(u','), QStringLiteral("-v"),
                                            QStringLiteral("alerts=") + kAlerts.join(u','),
                                            QString::fromLatin1(kAwkProgram)}
                                + files;
    QString awkCounts;
    std::vector<double> awkTimes;
    std::vector<double> loadTimes;
    std::vector<double> awkCpu;
    std::vector<double> loadCpu;
    HeadlessTarget target(folder);
    for (int run = 0; run < runs; ++run) {
        QProcess awk;
        const double c0 = cpuSeconds(RUSAGE_CHILDREN);
        const auto a0 = std::chrono::steady_clock::now();
        awk.start(QStringLiteral("awk"), awkArgs);
        if (!awk.waitForFinished(-1) || awk.exitCode() != 0) {
            std::fprintf(stderr, "awk failed: %s\n", awk.readAllStandardError().constData());
            return 2;
        }
        awkTimes.push_back(seconds(std::chrono::steady_clock::now() - a0));
        awkCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - c0);
        awkCounts = QString::fromLatin1(awk.readAllStandardOutput()).trimmed();

        const double s0 = cpuSeconds(RUSAGE_SELF);
        const auto v0 = std::chrono::steady_clock::now();
        ViewEventLog(target, kHost);
        loadTimes.push_back(seconds(std::chrono::steady_clock::now() - v0));
        loadCpu.push_back(cpuSeconds(RUSAGE_SELF) - s0);
    }

    // "Total: N events    Ignored:N    Highlighted:N" against awk's counts.
    const QStringList awkParts = awkCounts.split(u' ');
    const QString expected = QStringLiteral("Total: %1 events    Ignored:%2    Highlighted:%3")
                                 .arg(awkParts.value(0), awkParts.value(2), awkParts.value(3));
    const bool same = target.panelText(3) == expected && QString::number(target.rows()) == awkParts.value(1);

    const double peakMb = peakMemoryMb();
    const double limitMb = 3.0 * bytes / (1024.0 * 1024.0);
    const double load = median(loadTimes);
    const double awkTime = median(awkTimes);

    std::printf("View Event Logs: %.3f s wall, %.3f s CPU (medians of %d), %lld rows, panel 3 \"%s\"\n", load,
                median(loadCpu), runs, static_cast<long long>(target.rows()), qPrintable(target.panelText(3)));
    std::printf("awk -F'|' same filter: %.3f s wall, %.3f s CPU (medians of %d), records rows ignored highlighted = %s\n",
                awkTime, median(awkCpu), runs, qPrintable(awkCounts));
    // The first load of a process also pays for memory the process never had.
    std::printf("each View Event Logs (s):");
    for (double t : loadTimes)
        std::printf(" %.3f", t);
    std::printf("\neach awk run (s):");
    for (double t : awkTimes)
        std::printf(" %.3f", t);
    std::printf("\n");
    std::printf("peak memory (ru_maxrss): %.1f MiB, 3x the files: %.1f MiB\n", peakMb, limitMb);
    std::printf("load no slower than awk: %s; memory under 3x: %s; counts agree: %s\n", load <= awkTime ? "yes" : "NO",
                peakMb < limitMb ? "yes" : "NO", same ? "yes" : "NO");
    return same ? 0 : 1;
}

}  // namespace

// viewer_bench [--records N] [--runs N] [--dir PATH]
// viewer_bench --huge [--records N] [--runs N]
int main(int argc, char** argv)
{
    bool huge = false;
    int hugeMb = 0;
    int writeMb = 0;
    int records = 10000;
    int runs = 1;
    const char* dir = "";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--huge") == 0)
            huge = true;
        else if (std::strcmp(argv[i], "--huge-mb") == 0 && i + 1 < argc)
            hugeMb = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--write-huge-mb") == 0 && i + 1 < argc)
            writeMb = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            records = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    if (writeMb > 0) {
        const qint64 bytes = writeHugeStore(QString::fromLocal8Bit(dir), writeMb, records);
        if (bytes < 0) {
            std::fprintf(stderr, "cannot write the store in %s\n", dir);
            return 2;
        }
        std::printf("store: 3 logs x %d records and one %d MB message, %.1f MB\n", records, writeMb, bytes / 1e6);
        return 0;
    }
    if (hugeMb > 0)
        return runHugeCase(argc, argv, QString::fromLocal8Bit(dir), hugeMb, runs);
    if (huge)
        return runHugeCases(argc, argv, records, runs);
    return runAwkComparison(argc, argv);
}
