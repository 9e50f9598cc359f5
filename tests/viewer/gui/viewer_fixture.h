#pragma once

// The real main window over a temporary log store, with helpers to pick hosts,
// run View Event Logs and read the event lists.

#include "analysis_summary_page.h"
#include "event_list_model.h"
#include "log_viewer.h"
#include "report_list.h"
#include "support/held_file.h"
#include "support/main_window_fixture.h"
#include "support/window_system.h"
#include "unit/store_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>

namespace corvatrix::test {

// What the main window shows as it closes: the rows of its three event lists,
// panels 1 and 3 and the host field.
class ShownAtClose : public QObject {
public:
    explicit ShownAtClose(MainWindow* window) : window_(window) { qApp->installEventFilter(this); }
    ~ShownAtClose() override { qApp->removeEventFilter(this); }

    bool closed = false;
    std::array<int, 3> rows{};  // System, Application, Security
    QString panel1;
    QString panel3;
    QString host;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::Close)
            return false;
        closed = true;
        const char* lists[] = {"SystemList", "ApplicationList", "SecurityList"};
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = window_->findChild<QTableView*>(QLatin1String(lists[i]))->model()->rowCount();
        panel1 = window_->panelText(1);
        panel3 = window_->panelText(3);
        host = window_->findChild<QLineEdit*>(QStringLiteral("txtSelectedHost"))->text();
        return false;
    }

private:
    QPointer<MainWindow> window_;
};

class ViewerFixture : public MainWindowFixture {
protected:
    TestStore logStore;

    MainWindow* startViewer()
    {
        start();
        window->settingsWindow()->findChild<QLineEdit*>(QStringLiteral("txtLogPath"))->setText(logStore.logFolder());
        return window;
    }

    // Runs the command, sends the window system's close once it has read the
    // first part of the held file, lets the rest come only once the stop is
    // asked for, and waits until the window has gone. False when no close
    // was sent.
    bool closeWhileHalfRead(HeldFile& held, const std::function<void()>& command)
    {
        bool sent = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!window)
                return;
            if (!sent && held.firstWritten()) {
                requestClose(window);
                sent = true;
            } else if (sent && window->backgroundWork().stopRequested()) {
                held.release();
            }
        });
        poll.start(5);
        command();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            flushDeletes();
            return window.isNull();
        }));
        return sent;
    }

    ReportList* hosts() const { return child<ReportList>("ListView1"); }
    void addHosts(const QStringList& names) const
    {
        for (const QString& name : names)
            hosts()->addItem(name);
    }
    // Selects the rows; the first one becomes the current item.
    void selectHosts(std::initializer_list<int> rows) const
    {
        QItemSelectionModel* selection = hosts()->selectionModel();
        selection->clearSelection();
        bool first = true;
        for (int row : rows) {
            const QModelIndex index = hosts()->model()->index(row, 0);
            if (first)
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
    }
    // Picks one host in the host list and runs View Event Logs on it.
    void view(const QString& host) const
    {
        for (int row = 0; row < hosts()->rowCount(); ++row) {
            if (hosts()->itemText(row) == host)
                selectHosts({row});
        }
        trigger("vieweventlogs");
    }
    void trigger(const char* item) const
    {
        menuItem(QLatin1String(item))->trigger();
        settle();
    }

    QTableView* list(const char* name) const { return child<QTableView>(name); }
    EventListModel* model(const char* name) const { return qobject_cast<EventListModel*>(list(name)->model()); }
    QStringList column(const char* name, int c) const
    {
        QStringList out;
        const EventListModel* m = model(name);
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->cell(r, c));
        return out;
    }
    std::vector<int> icons(const char* name) const
    {
        std::vector<int> out;
        for (int r = 0; r < model(name)->rowCount(); ++r)
            out.push_back(model(name)->icon(r));
        return out;
    }
    void selectRow(const char* name, int row) const { list(name)->selectRow(row); }
    QPoint rowPoint(const char* name, int row) const
    {
        return list(name)->visualRect(model(name)->index(row, 1)).center();
    }
    void clickHeader(const char* name, int section) const
    {
        QHeaderView* header = list(name)->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void clickBox(const char* name) const { child<QToolButton>(name)->click(); }
    LogViewer* viewer() const { return child<LogViewer>("LogViewer"); }
    QString totals() const { return window->panelText(3); }
};

}  // namespace corvatrix::test
