/*
 * Measures one full audit of a generated event log served by a simulated host. The host is started
 * with the requested record count, and an AuditEngine writes into a temporary store through a
 * WsmanLocator given the host's CA file. The run reports wall time, requests, bytes written,
 * client CPU time and peak memory. Panels and Progress stand in for the window, keeping values as
 * its labels and bar would. The temporary store is removed when runAuditBench returns.
 */
#include "audit_bench.h"

#include "audit_engine.h"
#include "sim_hosts.h"
#include "store_paths.h"
#include "wsman_client.h"
#include "wsman_parser.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace corvatrix::bench {

namespace {

// Keeps the texts as the window's labels would; nothing is drawn.
class Panels : public StatusPanels {
public:
    void setPanelText(int panel, const QString& text) override { texts_[panel] = text; }
    QString panelText(int panel) const override { return texts_[panel]; }

private:
    // One text per panel index, so panel must be 0 to 5.
    QString texts_[6];
};

class Progress : public ProgressSink {
public:
    void setProgressMaximum(int v) override { maximum_ = v; }
    void setProgressValue(int v) override { value_ = v; }
    int progressValue() const override { return value_; }
    int progressMaximum() const override { return maximum_; }
    void setProgressVisible(bool) override {}

private:
    int maximum_ = 0;
    int value_ = 0;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of all threads of this process, with the microsecond parts added
    // before scaling to seconds.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // In KiB on Linux, and a high-water mark, so the value taken before the audit is the peak so
    // far rather than current use.
    return usage.ru_maxrss;
}

}  // namespace

int runAuditBench(const QStringList& arguments)
{
    int records = 100000;
    const qsizetype at = arguments.indexOf(QStringLiteral("--records"));
    // A value that is not a number becomes 0 and is rejected by the check below.
    if (at >= 0 && at + 1 < arguments.size())
        records = arguments.at(at + 1).toInt();
    if (records <= 0) {
        std::fprintf(stderr, "--records needs a positive number\n");
        return 2;
    }

    // The host pages as Windows does: as many items as the envelope size allows.
    test::SimHosts hosts;
    hosts.addHost(QStringLiteral("bench"), {{"generate", records}, {"pageSize", 32000}});
    QString error;
    if (!hosts.start(&error)) {
        std::fprintf(stderr, "cannot start the simulated host: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir store;
    AuditSettings settings;
    settings.logFolder = store.path() + QStringLiteral("/logs/");
    settings.archiveFolder = store.path() + QStringLiteral("/archive/");
    settings.option = AuditOption::Overwrite;

    WsmanOptions options;
    options.caFile = hosts.caFile();
    WsmanLocator locator(options);
    Panels panels;
    Progress progress;
    AuditEngine engine(locator, panels, progress);
    const long memoryBefore = peakMemoryKiB();

    // Taken just around AuditHost, so starting the host and building the locator and engine stay
    // out of the time and CPU figures.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const AuditStat stat =
        engine.AuditHost(settings, hosts.address(QStringLiteral("bench")), QStringLiteral("full"), true, true, true, true);
    const qint64 elapsedMs = timer.elapsed();
    const double cpu = cpuSeconds() - cpuBefore;
    if (stat != AuditStat::Ok) {
        std::fprintf(stderr, "audit failed: %s\n", qPrintable(engine.lastError()));
        return 1;
    }
    qint64 bytes = 0;
    for (const LogKind kind : kLogKinds)
        bytes += QFileInfo(hostLogFilePath(settings.logFolder, hosts.address(QStringLiteral("bench")), kind)).size();
    const QJsonObject state = hosts.state(QStringLiteral("bench"));
    // The max with 1 ms avoids dividing by zero for a very short audit. The request count is the
    // length of the host's requests array.
    std::printf("audit: %d records in %.2f s = %.0f records/s (%d requests, %.1f MB written)\n", records,
                elapsedMs / 1000.0, records * 1000.0 / std::max<qint64>(1, elapsedMs),
                int(state.value(QStringLiteral("requests")).toArray().size()), bytes / 1e6);
    // The simulated host is a Python program and is usually what limits the rate;
    // the client's own share is its CPU time.
    std::printf("client CPU: %.2f s = %.0f records per CPU second\n", cpu, records / std::max(cpu, 1e-6));
    std::printf("peak memory: %ld KiB (%ld KiB before the audit)\n", peakMemoryKiB(), memoryBefore);
    return 0;
}

}  // namespace corvatrix::bench
