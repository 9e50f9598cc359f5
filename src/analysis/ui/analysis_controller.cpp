/*
 * Wires the Search/Analysis page's buttons and the three summary lists to the text search, the
 * overall analysis, the HTML and workbook exports and the graph window. Long steps go through
 * BackgroundWork::run with the stop flag and report through one RelayedPanels. After each run the
 * results fill the event lists, or the summary lists and charts, unless the run was stopped. The
 * search and analyse handlers return at once while work is busy; these handlers and the workbook
 * export hold a BackgroundWork::Command for as long as they run. Presses on a summary list fill
 * the event detail label and, on a right click, record that list's key and open the summary menu.
 */
#include "analysis_controller.h"

#include "analysis_summary_page.h"
#include "analysis_workbook.h"
#include "background_work.h"
#include "chart_control.h"
#include "display_text.h"
#include "event_list_model.h"
#include "graph_window.h"
#include "html_export.h"
#include "log_search.h"
#include "overall_analysis.h"
#include "program_info.h"
#include "qt_services.h"
#include "report_list.h"
#include "search_analysis_page.h"
#include "store_repair.h"
#include "tab_keys.h"
#include "type_images.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

namespace corvatrix {

namespace {

// The summary list right-clicked last, as lblselectedTab2 names it.
const char* const kSummaryKeys[] = {"list2", "list3", "list4"};

}  // namespace

// Connects the four page buttons, and each summary list's presses with its index captured, so one
// handler serves all three lists.
AnalysisController::AnalysisController(AnalysisContext context, QObject* parent)
    : QObject(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("AnalysisController"));
    SearchAnalysisPage* page = context_.page;
    connect(page->searchButton(), &QPushButton::clicked, this, &AnalysisController::searchClicked);
    connect(page->clearHistoryButton(), &QPushButton::clicked, this, &AnalysisController::clearHistoryClicked);
    connect(page->analyseButton(), &QPushButton::clicked, this, &AnalysisController::analyseClicked);
    connect(page->exportButton(), &QPushButton::clicked, this, &AnalysisController::exportClicked);
    // The index i is both the summary index and the index into kSummaryKeys, so a press on summary
    // 1 is recorded as "list3".
    for (int i = 0; i < 3; ++i) {
        connect(context_.summary->summary(i).list, &ReportList::pressed, this,
                [this, i](Qt::MouseButton button, const QPoint& globalPos) { summaryListPressed(i, button, globalPos); });
    }
}

AnalysisController::~AnalysisController() = default;

// Built on first use from the context's work, panels and progress; refresh is called on every use,
// before the relay is handed to a run.
RelayedPanels& AnalysisController::relay()
{
    if (!relay_)
        relay_ = std::make_unique<RelayedPanels>(*context_.work, *context_.panels, *context_.progress);
    relay_->refresh();
    return *relay_;
}

// ---- search ----

void AnalysisController::Search()
{
    // Lists are cleared and each tab's picture reset to 1 before the run, so a stopped search
    // leaves them empty.
    for (EventListModel* list : context_.lists)
        list->clear();
    for (int tab = 1; tab <= 3; ++tab)
        context_.setTabPicture(tab, 1);

    SearchAnalysisPage* page = context_.page;
    SearchRequest request;
    request.logFolder = context_.logFolder();
    request.text = page->searchText()->text();
    // The three flags follow the check boxes in system, application, security order.
    request.logs = {page->searchSystem()->isChecked(), page->searchApplication()->isChecked(),
                    page->searchSecurity()->isChecked()};
    request.highlight = context_.highlightAlerts();
    // The alert patterns are fetched only when highlighting is on; otherwise the request keeps an
    // empty list.
    if (request.highlight)
        request.alertList = context_.alertPatterns();
    RelayedPanels& panels = relay();
    const std::atomic<bool>* stop = context_.work->stopFlag();
    // The store's abandoned write is undone before the search runs in the same background step;
    // the relay serves both as the status panels and as the progress sink.
    SearchResult result = context_.work->run([&] {
        undoAbandonedStoreWrite(request.logFolder);
        return runSearch(request, panels, panels, stop);
    });
    if (result.stopped) {
        // Closing: part of the store's matches is not the search's result.
        context_.panels->setPanelText(1, QString());
        context_.progress->setProgressValue(0);
        return;
    }

    // The lists were cleared above, so the total is the rows the search found: 10, 0 and 5 rows
    // give "Showing 15 records".
    qint64 shown = 0;
    for (const LogKind kind : kLogKinds) {
        EventListModel* list = context_.lists[size_t(kind)];
        list->appendRows(std::move(result.rows[size_t(kind)]));
        shown += list->rowCount();
        // Tabs are numbered 1 to 3 as int(kind) + 1; picture 2 marks a log where an alert pattern
        // matched, 1 one without.
        context_.setTabPicture(int(kind) + 1, result.alert[size_t(kind)] ? 2 : 1);
    }
    QString done = QStringLiteral("Done ...");
    // Unreadable files are joined with "; " after "Done ...", and the text is then bounded to
    // kMaxShownFaultChars and put on one line for panel 1.
    if (!result.unreadable.isEmpty())
        done += QStringLiteral(" Not read: ") + result.unreadable.join(QStringLiteral("; "));
    context_.panels->setPanelText(1, oneLineText(boundedText(done, kMaxShownFaultChars)));
    context_.panels->setPanelText(3, QStringLiteral("Showing ") + QString::number(shown) + QStringLiteral(" records"));
    context_.progress->setProgressValue(0);
}

void AnalysisController::searchClicked()
{
    // The lists are not refilled in the middle of another command.
    if (context_.work->busy())
        return;
    // The command covers both the search and the history update below.
    const BackgroundWork::Command command(*context_.work, context_.window);
    Search();
    QPlainTextEdit* history = context_.page->searchHistory();
    // The text is appended after a newline, so an empty history gains a blank first line before
    // the first search text.
    history->setPlainText(history->toPlainText() + u'\n' + context_.page->searchText()->text());
}

void AnalysisController::clearHistoryClicked()
{
    context_.page->searchHistory()->clear();
    context_.page->searchText()->clear();
}

// ---- overall analysis ----

void AnalysisController::OverAllAnalysis(LogKind kind)
{
    // The summary at int(kind) is filled. Its chart is not reset here, so a stopped run leaves the
    // chart's earlier values in place.
    const AnalysisSummaryPage::Summary& summary = context_.summary->summary(int(kind));
    summary.list->clearItems();
    const QString logFolder = context_.logFolder();
    RelayedPanels& panels = relay();
    const std::atomic<bool>* stop = context_.work->stopFlag();
    const AnalysisCounts counts =
        context_.work->run([&] { return corvatrix::OverAllAnalysis(logFolder, kind, panels, panels, stop); });
    if (counts.stopped)
        return;  // closing: the list stays empty rather than show part of the counts

    // Updates are off while the rows are set, so the list is not repainted for each item.
    summary.list->setUpdatesEnabled(false);
    summary.list->setRowCount(int(counts.rows.size()));
    int row = 0;
    for (const AnalysisRow& code : counts.rows) {
        summary.list->setItem(row, 0, new QTableWidgetItem(typeImage(code.icon), code.code));
        summary.list->setItem(row, 1, new QTableWidgetItem(QString::number(code.instances)));
        summary.list->setItem(row, 2, new QTableWidgetItem(code.source));
        ++row;
    }
    summary.list->setUpdatesEnabled(true);
    // Chart columns count from 1 and the counts from 0: counts {3, 40, 7} set column 1 to "3", 2
    // to "40" and 3 to "7". The security chart has two columns, so its third count is never set.
    for (int column = 1; column <= summary.chart->columnCount(); ++column) {
        summary.chart->setColumn(column);
        summary.chart->setData(QString::number(counts.columns[size_t(column - 1)]));
    }
}

void AnalysisController::analyseClicked()
{
    if (context_.work->busy())
        return;
    const BackgroundWork::Command command(*context_.work, context_.window);
    // The progress bar is made visible for the whole command and is not hidden here.
    context_.progress->setProgressVisible(true);
    SearchAnalysisPage* page = context_.page;
    // The logs are analysed in this order, each only if its box is checked.
    const std::pair<QCheckBox*, LogKind> logs[] = {{page->analyseSystem(), LogKind::System},
                                                   {page->analyseApplication(), LogKind::Application},
                                                   {page->analyseSecurity(), LogKind::Security}};
    // An append cut short by a writer that has ended is not counted.
    if (std::any_of(std::begin(logs), std::end(logs), [](const auto& log) { return log.first->isChecked(); })) {
        const QString logFolder = context_.logFolder();
        // The undo runs once, before any checked log is counted, and not at all when no box is
        // checked.
        context_.work->run([&] { undoAbandonedStoreWrite(logFolder); });
    }
    for (const auto& [box, kind] : logs) {
        if (!box->isChecked())
            continue;
        OverAllAnalysis(kind);
        // After a stop request the remaining logs are skipped and the summary tab is not brought
        // forward.
        if (context_.work->stopRequested())
            return;  // closing
    }
    context_.showSummaryTab();
}

void AnalysisController::summaryListPressed(int index, Qt::MouseButton button, const QPoint& globalPos)
{
    ReportList* list = context_.summary->summary(index).list;
    if (list->rowCount() == 0)
        return;
    const QList<int> selected = list->selectedRowsInOrder();
    const int current = list->currentRow();
    // The current row is used if it is selected, else the first selected row: with {4, 7}
    // selected, a current row of 7 gives 7 and a current row of 2 gives 4.
    const int row = selected.contains(current) ? current : selected.value(0, -1);
    if (row < 0)
        return;  // rows but none selected: nothing changes
    // The detail shows the row's code and its source from column 2, for any mouse button.
    context_.summary->eventDetail()->setText(QStringLiteral("Event Code: ") + list->itemText(row)
                                            + QStringLiteral(", Event Source: ") + list->itemText(row, 2));
    if (button != Qt::RightButton)
        return;
    // The key recorded here is the one AnalysisSummaryPage::selectedList maps back to this same
    // list.
    context_.summary->setSelectedListKey(QLatin1String(kSummaryKeys[index]));
    context_.summaryMenu->popup(globalPos);
}

// ---- exports ----

void AnalysisController::exportShownLogToHtml()
{
    const QString key = context_.selectedTabKey();
    const QString keys[] = {kSystemTabKey, kApplicationTabKey, kSecurityTabKey};
    int shown = -1;
    // The key is compared without regard to case, and only the first match is kept; its index
    // picks the event list to export.
    for (int i = 0; i < 3; ++i) {
        if (shown < 0 && key.compare(keys[i], Qt::CaseInsensitive) == 0)
            shown = i;
    }
    if (shown < 0)
        return;  // the Analysis Summary has no rows to export
    const QString path = joinPath(context_.dataFolder, kHtmlReportFile);
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The export time is today's date and the current time in the default locale's record formats,
    // joined by a space.
    const QString exportedAt = locale.toString(now.date(), recordDateFormat(locale)) + u' '
        + locale.toString(now.time(), recordTimeFormat(locale));
    QString error;
    // The page is written to kHtmlReportFile in the data folder, over any earlier page, and is
    // opened only if that write succeeded.
    if (!ExportToHtml(*context_.lists[size_t(shown)], path, key, exportedAt, context_.makerServer, &error)) {
        // An older page must not be shown as this one.
        context_.panels->setPanelText(1, error);
        return;
    }
    // The desktop opens the page maximised; the window is passed as the parent.
    openWithDesktop(*context_.work, *context_.shell, *context_.prompts, QUrl::fromLocalFile(path),
                    QStringLiteral("text/html"), ShellOpener::Show::Maximised, context_.window);
}

void AnalysisController::exportClicked()
{
    // AnalysisExport holds its own command for as long as it runs.
    AnalysisExport();
}

void AnalysisController::AnalysisExport()
{
    // Each sheet names the summary it reads, by its index, and the type names of its chart
    // columns. Sheets are written in the order Application, System, Security.
    struct Sheet {
        int summary;  // AnalysisSummaryPage index
        const char* name;
        QStringList types;
    };
    const Sheet order[] = {
        {1, "Application Events", {QStringLiteral("Error"), QStringLiteral("Information"), QStringLiteral("Warning")}},
        {0, "System Events", {QStringLiteral("Error"), QStringLiteral("Information"), QStringLiteral("Warning")}},
        {2, "Security Events", {QStringLiteral("Audit Failure"), QStringLiteral("Audit Success")}},
    };
    // Every failure below shows this same critical message and ends the export.
    auto refuse = [this] {
        context_.prompts->message(QStringLiteral("Excel Components Missing.Cannot Export To Excel Sheet"),
                                  Prompts::Icon::Critical);
    };
    // Asking the desktop is a long step: the export is a command, so that a
    // close asked meanwhile waits until the export has ended.
    const BackgroundWork::Command command(*context_.work, context_.window);
    // With nothing on the desktop to open a workbook, nothing is written.
    ShellOpener* shell = context_.shell;
    // Asking the desktop runs as background work, waiting through BackgroundWork::run.
    const bool canOpen =
        context_.work->run([shell] { return shell->hasApplicationFor(QLatin1String(kAnalysisWorkbookType)); });
    if (context_.work->stopRequested())
        return;  // closed while the desktop was asked: nothing is written or opened
    if (!canOpen) {
        refuse();
        return;
    }
    // A single "Chart.bmp" in the data folder serves all three sheets in turn.
    const QString chartFile = joinPath(context_.dataFolder, QStringLiteral("Chart.bmp"));
    QList<AnalysisSheet> sheets;
    for (const Sheet& s : order) {
        const AnalysisSummaryPage::Summary& summary = context_.summary->summary(s.summary);
        AnalysisSheet sheet;
        sheet.name = QLatin1String(s.name);
        // The picture goes through "Chart.bmp", rewritten for each sheet.
        const QImage picture = summary.chart->picture().convertToFormat(QImage::Format_RGB888);
        QFile bmp(chartFile);
        if (!picture.save(chartFile, "BMP") || !bmp.open(QIODevice::ReadOnly)) {
            refuse();
            return;
        }
        sheet.chartPicture = bmp.readAll();
        ReportList* list = summary.list;
        for (int c = 0; c < list->columnCount(); ++c)
            sheet.headers.append(list->horizontalHeaderItem(c) ? list->horizontalHeaderItem(c)->text() : QString());
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c)
                row.append(list->itemText(r, c));
            sheet.rows.append(row);
        }
        sheet.typeNames = s.types;
        // The type counts are the chart's column texts, as OverAllAnalysis set them: three for
        // application and system, two for security.
        for (int c = 1; c <= int(s.types.size()); ++c) {
            summary.chart->setColumn(c);
            sheet.typeCounts.append(summary.chart->data());
        }
        sheets.append(sheet);
    }

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Old workbooks in the cache are removed, relative to the current time, before a new name is
    // made; an empty name means no file could be made.
    removeOldAnalysisWorkbooks(cache, QDateTime::currentDateTime());
    const QString workbook = newAnalysisWorkbookFile(cache);
    if (workbook.isEmpty()) {
        refuse();
        return;
    }
    QString error;
    if (!writeAnalysisWorkbook(workbook, sheets, &error)) {
        // A workbook that could not be written, or not opened, is removed, so no file is left
        // behind after the message.
        QFile::remove(workbook);
        refuse();
        return;
    }
    if (!context_.shell->open(QUrl::fromLocalFile(workbook))) {
        QFile::remove(workbook);
        refuse();
    }
}

// ---- graph window ----

void AnalysisController::viewGraph()
{
    // A new window is made on every call from the three event lists and the selected host; being
    // application-modal, it blocks the other windows while it is shown.
    auto* form5 = new GraphWindow({context_.lists[0], context_.lists[1], context_.lists[2]}, context_.selectedHost(),
                                  context_.window);
    form5->setWindowModality(Qt::ApplicationModal);
    form5->show();
}

}  // namespace corvatrix
