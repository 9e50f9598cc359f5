#pragma once

#include "event_record.h"
#include "services.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace corvatrix {

class AnalysisSummaryPage;
class BackgroundWork;
class EventListModel;
class RelayedPanels;
class ReportList;
class SearchAnalysisPage;

// What the search, the analysis and the graph window work on besides their
// own pages.
struct AnalysisContext {
    SearchAnalysisPage* page = nullptr;          // the Search/Analysis page
    AnalysisSummaryPage* summary = nullptr;      // the Analysis Summary view
    std::array<EventListModel*, 3> lists{};      // SystemList, ApplicationList, SecurityList
    QMenu* summaryMenu = nullptr;                // popmeup3
    QWidget* window = nullptr;                   // parent of the graph window
    StatusPanels* panels = nullptr;
    ProgressSink* progress = nullptr;
    BackgroundWork* work = nullptr;
    std::function<QString()> logFolder;          // the live setting
    std::function<bool()> highlightAlerts;       // "Highlight Alert Patterns"
    std::function<QStringList()> alertPatterns;  // AlertList
    std::function<QString()> selectedHost;       // txtSelectedHost's text
    std::function<QString()> selectedTabKey;     // lblselectedTab
    QString dataFolder;                          // where "tempop.html" and "Chart.bmp" go
    QString makerServer;
    Prompts* prompts = nullptr;
    ShellOpener* shell = nullptr;
    std::function<void(int tab, int picture)> setTabPicture;
    std::function<void()> showSummaryTab;        // brings "Analysis Summary" forward
};

// The text search over every host's logs, the overall analysis with its
// Analysis Summary, and the graph window.
class AnalysisController : public QObject {
    Q_OBJECT
public:
    explicit AnalysisController(AnalysisContext context, QObject* parent = nullptr);
    ~AnalysisController() override;

    // Procedures of the main window.
    void Search();
    void OverAllAnalysis(LogKind kind);
    void AnalysisExport();

    // Commands.
    void searchClicked();          // Command4
    void clearHistoryClicked();    // Command5
    void analyseClicked();         // Command3
    void viewGraph();              // "View Graph"
    void exportClicked();          // Command7
    // Toolbar button 15: the list of the selected log tab as an HTML page,
    // opened on the desktop; nothing on the Analysis Summary tab.
    void exportShownLogToHtml();
    // A mouse press on a summary list, once it has selected its row.
    void summaryListPressed(int index, Qt::MouseButton button, const QPoint& globalPos);

private:
    RelayedPanels& relay();

    AnalysisContext context_;
    std::unique_ptr<RelayedPanels> relay_;
};

}  // namespace corvatrix
