// One append audit in a process of its own, for the tests that kill a writer
// of the store in the middle of its work:
//
//     audit_child <log folder> <archive folder> <host> [staging]
//
// Once the write pass has put whole lines into the host's system file, it
// says "writing" on stdout and waits there until it is killed. With
// "staging" it stops earlier, while it reads the host's answer: once a named
// staging file in the Data folder holds part of it, it says "staging" and
// waits. SSL_CERT_FILE names the simulated hosts' CA.

#include "audit_engine.h"
#include "store_paths.h"
#include "wsman_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace corvatrix;

namespace {

[[noreturn]] void sayAndWait(const char* what)
{
    std::puts(what);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

class NoPanels : public StatusPanels {
public:
    // stagingIn: the Data folder to watch while the answer is read; empty: none.
    explicit NoPanels(QString stagingIn) : data_(std::move(stagingIn)) {}
    void setPanelText(int panel, const QString& text) override
    {
        // Panel 3 counts the records read; the folder is looked at now and then.
        if (data_.isEmpty() || panel != 3 || !text.startsWith(u" Reading log file") || ++read_ % 500 != 0)
            return;
        const QFileInfoList entries =
            QDir(data_).entryInfoList({QStringLiteral(".audit-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            if (entry.size() > 0)
                sayAndWait("staging");
        }
    }
    QString panelText(int) const override { return {}; }

private:
    QString data_;
    int read_ = 0;
};

class StopWhenWritten : public ProgressSink {
public:
    explicit StopWhenWritten(QString file) : file_(std::move(file)), before_(QFileInfo(file_).size()) {}
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override
    {
        if (QFileInfo(file_).size() > before_)
            sayAndWait("writing");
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
    const bool staging = args.size() == 5 && args[4] == u"staging";
    if (args.size() != 4 && !staging) {
        std::fputs("usage: audit_child <log folder> <archive folder> <host> [staging]\n", stderr);
        return 2;
    }
    AuditSettings settings;
    settings.logFolder = args[1];
    settings.archiveFolder = args[2];
    settings.option = AuditOption::Append;
    const QString host = args[3];

    NoPanels panels(staging ? dataFolderPath(settings.logFolder) : QString());
    StopWhenWritten progress(hostLogFilePath(settings.logFolder, host, LogKind::System));
    WsmanLocator locator;
    AuditEngine engine(locator, panels, progress);
    const AuditStat stat = engine.AuditHost(settings, host, QStringLiteral("full"), true, true, true, false);
    std::printf("finished %s %s\n", qPrintable(auditStatText(stat)), qPrintable(engine.lastError()));
    return 1;  // it was to be killed before the end
}
