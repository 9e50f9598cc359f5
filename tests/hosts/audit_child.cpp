// One append audit in a process of its own, for the tests that kill a writer
// of the store in the middle of its work:
//
//     audit_child <log folder> <archive folder> <host>
//
// Once the write pass has put whole lines into the host's system file, it
// says "writing" on stdout and waits there until it is killed. SSL_CERT_FILE
// names the simulated hosts' CA.

#include "audit_engine.h"
#include "store_paths.h"
#include "wsman_client.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace corvatrix;

namespace {

class NoPanels : public StatusPanels {
public:
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
};

class StopWhenWritten : public ProgressSink {
public:
    explicit StopWhenWritten(QString file) : file_(std::move(file)), before_(QFileInfo(file_).size()) {}
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override
    {
        if (QFileInfo(file_).size() <= before_)
            return;
        std::puts("writing");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    int progressValue() const override { return 0; }
    int progressMaximum() const override { return 0; }
    void setProgressVisible(bool) override {}

private:
    QString file_;
    qint64 before_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: audit_child <log folder> <archive folder> <host>\n", stderr);
        return 2;
    }
    AuditSettings settings;
    settings.logFolder = args[1];
    settings.archiveFolder = args[2];
    settings.option = AuditOption::Append;
    const QString host = args[3];

    NoPanels panels;
    StopWhenWritten progress(hostLogFilePath(settings.logFolder, host, LogKind::System));
    WsmanLocator locator;
    AuditEngine engine(locator, panels, progress);
    const AuditStat stat = engine.AuditHost(settings, host, QStringLiteral("full"), true, true, true, false);
    std::printf("finished %s %s\n", qPrintable(auditStatText(stat)), qPrintable(engine.lastError()));
    return 1;  // it was to be killed before the end
}
