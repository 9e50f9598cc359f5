#pragma once

#include "column_sort.h"
#include "event_details_window.h"
#include "log_loader.h"
#include "type_filter_frames.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <optional>

class QLineEdit;
class QMenu;
class QPoint;
class QTableView;

namespace corvatrix {

class BackgroundWork;
class Prompts;
class ReportList;
class ShellOpener;

// The widgets the log viewer fills and watches.
struct LogViewerParts {
    std::array<QTableView*, 3> lists{};  // SystemList, ApplicationList, SecurityList
    TypeFilterBoxes boxes;
    ReportList* hostList = nullptr;      // ListView1: the host to show
    QLineEdit* selectedHost = nullptr;   // txtSelectedHost
    QMenu* eventMenu = nullptr;          // popmeup2
    QWidget* window = nullptr;           // the main window
};

// What the log viewer reads from and changes on the main window besides its
// own widgets.
class ViewerHost {
public:
    enum class PatternList { Alert, Ignore };

    virtual ~ViewerHost() = default;
    virtual QString logFolder() = 0;  // the live setting
    virtual bool hideIgnoredCodes() const = 0;
    virtual bool highlightAlertPatterns() const = 0;
    virtual QStringList alertPatterns() const = 0;  // AlertList
    virtual QStringList ignoredCodes() const = 0;   // IgnoreList
    virtual QString selectedTabKey() const = 0;     // lblselectedTab
    // The Analysis Summary list right-clicked last (lblselectedTab2); null when none.
    virtual ReportList* selectedSummaryList() const = 0;
    virtual void setTabPicture(int tab, int picture) = 0;
    // Appends an event code to the alert or ignore list's file and reloads the list.
    virtual void addEventCode(const QString& code, PatternList list) = 0;
    // Move the focus, bringing the control's page forward first.
    virtual void focusHostList() = 0;
    virtual void focusAlertCodeBox() = 0;
    virtual StatusPanels& statusPanels() = 0;
    virtual Prompts& prompts() = 0;
    virtual ShellOpener& shell() = 0;
    virtual BackgroundWork& backgroundWork() const = 0;
    virtual QString makerServer() const = 0;
};

// Loads a host's logs into the three event lists and carries out the
// commands given on them.
class LogViewer : public QObject, public LoadTarget {
    Q_OBJECT
public:
    LogViewer(const LogViewerParts& parts, ViewerHost& host, QObject* parent = nullptr);

    // Procedures of the main window.
    void ViewEventLog(const QString& host);
    void ShowRecords(const QString& host, const QString& logName);
    // The owner is the window whose command it is; none: the main window.
    void LookupEventOnline(const QString& code, const QString& source, QWidget* owner = nullptr);

    // Commands.
    void viewEventLogs();
    void filterBoxClick(const QString& logName);
    void columnClick(QTableView* list, int column);  // 1-based column
    void listRightPress(QTableView* list, const QPoint& globalPos);
    void listDoubleClick(QTableView* list);
    void addShownEventToAlertList();
    void addShownEventToIgnoreList();
    void addSummaryCodeToAlertList();
    void lookUpShownEvent();
    void lookUpSummaryCode();

    int lastSortedColumn(LogKind kind) const;
    EventDetailsWindow* detailsWindow() const { return details_; }

    // LoadTarget
    QString logFolder() override;
    ViewRules viewRules() override;
    EventListModel& eventList(LogKind kind) override;
    int selectedHostCount() override;
    void setTabPicture(int tab, int picture) override;
    StatusPanels& statusPanels() override;
    void readAside(const std::function<void()>& read) override;
    const std::atomic<bool>* stopFlag() override;
    void setBusy(Busy scope, bool on) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> hostListSelection() const;
    QTableView* listForSelectedTab() const;
    static EventListModel* modelOf(QTableView* list);
    void showSortIndicator(QTableView* list);

    LogViewerParts parts_;
    ViewerHost& host_;
    ColumnSort systemSort_;
    ColumnSort applicationSort_;
    QPointer<EventDetailsWindow> details_;
};

}  // namespace corvatrix
