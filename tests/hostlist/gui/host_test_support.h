/*
 * Shared helpers for the host-list GUI tests: byte-level file reading and writing, a recorder that
 * captures each reachability dialog as it is shown, two ways to get a loopback target that nothing
 * answers on, and a fixture built on MainWindowFixture. ProbeRecorder hooks the application-wide
 * event filter, so it sees Show events of windows created after it, and it records the main
 * window's panel 4 and the list selection at that moment. HostWindowFixture::startWithStore must
 * run before the other accessors, because they all go through the started window. The per-row
 * helpers walk the ReportList in row order, so their lists line up index by index.
 */
#pragma once

// The main window with its log store in a temporary folder, and what the host
// tests look at: the host rows, the status cells and each reachability check.

#include "custom_audit_dialog.h"
#include "hosts/qt_printers.h"
#include "host_status_cell.h"
#include "hosts_controller.h"
#include "report_list.h"
#include "support/machine_needs.h"
#include "support/main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace corvatrix::test {

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // An unopenable file yields the marker text instead of an empty array, so comparing it with
    // expected content fails and the failure shows why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so tests can write into store subfolders that do not exist
    // yet; a failed open records a fatal failure and returns from this helper only.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every ConCheck window that shows: the host it probes and what the main
// window shows meanwhile.
class ProbeRecorder : public QObject {
public:
    // One entry per shown dialog, in show order: the label text, panel 4's text, and the selected
    // rows at show time.
    struct Probe {
        QString host;
        QString panel4;
        QList<int> selectedRows;
    };
    ProbeRecorder(MainWindow* window, ReportList* list) : window_(window), list_(list)
    {
        // Installed on the application, so events of every object pass through it. The destructor
        // removes it, and window_ and list_ must outlive the recorder because the filter
        // dereferences them.
        qApp->installEventFilter(this);
    }
    ~ProbeRecorder() override { qApp->removeEventFilter(this); }

    QStringList hosts() const
    {
        QStringList out;
        for (const Probe& p : probes)
            out.append(p.host);
        return out;
    }
    QStringList panels() const
    {
        QStringList out;
        for (const Probe& p : probes)
            out.append(p.panel4);
        return out;
    }

    std::vector<Probe> probes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Matching is by object name alone and only on Show, so a dialog that is hidden and shown
        // again is recorded twice.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("ConCheck")) {
            auto* label = watched->findChild<QLabel*>(QStringLiteral("lblHostName"));
            // A dialog without the label records an empty host instead of failing.
            probes.push_back({label ? label->text() : QString(), window_->panelText(4),
                              list_->selectedRowsInOrder()});
        }
        // Returning false lets the event reach the dialog unchanged.
        return false;
    }

private:
    MainWindow* window_;
    ReportList* list_;
};

// A loopback address whose port 135 refuses connections: the port is bound,
// so no other test takes it, but nothing listens.
class DownAddress {
public:
    DownAddress()
    {
        std::mt19937 random{std::random_device{}()};
        for (int attempt = 0; attempt < 200 && fd_ < 0; ++attempt) {
            const int last = std::uniform_int_distribution<int>(2, 254)(random);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(135);
            address.sin_addr.s_addr = htonl((127u << 24) | unsigned(last));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                fd_ = fd;
                // text_ is set only together with fd_, so an invalid instance reports an empty
                // text().
                text_ = QStringLiteral("127.0.0.%1").arg(last);
            } else {
                ::close(fd);
            }
        }
    }
    ~DownAddress()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted because two owners would close the same descriptor.
    DownAddress(const DownAddress&) = delete;
    DownAddress& operator=(const DownAddress&) = delete;

    bool valid() const { return fd_ >= 0; }
    QString text() const { return text_; }

private:
    int fd_ = -1;
    QString text_;
};

// A port of 127.0.0.1 on which nothing listens.
inline quint16 closedPort()
{
    // Port 0 lets the system pick a free port, and closing the server releases it again, so the
    // port is free at the moment it is returned.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

class HostWindowFixture : public MainWindowFixture {
protected:
    // Both folders end in a slash, because dataFile appends directly to logFolder().
    QString logFolder() const { return dir.filePath(QStringLiteral("store/")); }
    QString archiveFolder() const { return dir.filePath(QStringLiteral("archive/")); }

    // Puts the store and archive paths into the Settings text boxes right after start, before any
    // test action reads them.
    MainWindow* startWithStore()
    {
        start();
        SettingsWindow* settings = window->settingsWindow();
        settings->findChild<QLineEdit*>(QStringLiteral("txtLogPath"))->setText(logFolder());
        settings->findChild<QLineEdit*>(QStringLiteral("txtArchivePath"))->setText(archiveFolder());
        return window;
    }

    ReportList* hostList() const { return child<ReportList>("ListView1"); }
    HostsController* hosts() const { return child<HostsController>("HostsController"); }
    QString panel(int n) const { return window->panelText(n); }
    void trigger(const char* item) const
    {
        menuItem(QLatin1String(item))->trigger();
        settle();
    }

    void addHosts(const QStringList& names) const
    {
        for (const QString& name : names)
            hosts()->addHost(name);
    }
    QStringList hostTexts() const
    {
        QStringList out;
        for (int row = 0; row < hostList()->rowCount(); ++row)
            out.append(hostList()->itemText(row));
        return out;
    }
    // Builds a HostStatusCell per row, so index i here belongs to the same row as index i of
    // hostTexts().
    QStringList statusTexts() const
    {
        QStringList out;
        for (int row = 0; row < hostList()->rowCount(); ++row)
            out.append(HostStatusCell(*hostList(), row).text());
        return out;
    }
    QList<int> reportIcons() const
    {
        QList<int> out;
        for (int row = 0; row < hostList()->rowCount(); ++row)
            out.append(HostStatusCell(*hostList(), row).reportIcon());
        return out;
    }
    // Clearing first leaves exactly the given rows selected; the Rows flag selects whole rows from
    // their first column.
    void selectRows(const QList<int>& rows) const
    {
        hostList()->clearSelection();
        for (int row : rows)
            hostList()->selectionModel()->select(hostList()->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString dataFile(const QString& host, const char* log) const
    {
        return logFolder() + QStringLiteral("Data/") + host + u'_' + QLatin1String(log) + QStringLiteral(".log");
    }
    // Looked up by object name on each call, so it is null while no such dialog exists.
    CustomAuditDialog* form4() const { return window->findChild<CustomAuditDialog*>(QStringLiteral("Form4")); }
};

}  // namespace corvatrix::test
