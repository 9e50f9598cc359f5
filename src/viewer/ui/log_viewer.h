#pragma once

#include "column_sort.h"
#include "event_details_window.h"
#include "log_loader.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QPoint;
class QTableView;

namespace corvatrix {

class MainWindow;
class ReportList;

// The log viewer's side of the main window: loads a host's logs into the three
// event lists and carries out the commands given on them.
class LogViewer : public QObject, public LoadTarget {
    Q_OBJECT
public:
    explicit LogViewer(MainWindow& window);

    // Procedures of the main window.
    void ViewEventLog(const QString& host);
    void ShowRecords(const QString& host, const QString& logName);
    void LookupEventOnline(const QString& code, const QString& source);

    // Commands.
    void vieweventlogsClick();
    void filterBoxClick(const QString& logName);
    void columnClick(QTableView* list, int column);  // 1-based column
    void listRightPress(QTableView* list, const QPoint& globalPos);
    void listDoubleClick(QTableView* list);
    void addtohighlightlistClick();
    void addtoignoreClick();
    void addtohighlightlist3Click();
    void mslookupClick();
    void lookupinquarnvel2Click();

    int lastSortedColumn(LogKind kind) const;
    EventDetailsWindow* detailsWindow() const { return details_; }

    // LoadTarget
    QString logFolder() override;
    ViewRules viewRules() override;
    EventListModel& eventList(LogKind kind) override;
    int selectedHostCount() override;
    void setTabPicture(int tab, int picture) override;
    StatusPanels& statusPanels() override;
    void yield() override;
    void setBusy(Busy scope, bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> hostListSelection() const;
    QTableView* listForSelectedTab() const;
    ReportList* summaryListForSelection() const;
    static EventListModel* modelOf(QTableView* list);
    void addCode(const QString& code, bool alertList);

    MainWindow& w_;
    ColumnSort systemSort_;
    ColumnSort applicationSort_;
    QPointer<EventDetailsWindow> details_;
};

}  // namespace corvatrix
