/*
 * Builds the graphical analysis dialog and fills its chart from the event lists it is given. The
 * constructor lays out the chart, the two chart-type radio buttons, a legend of type icons and
 * colour swatches, and three log radio buttons, each wired to LogAnalyze with its log name.
 * LogAnalyze looks the name up in kLogs, counts the chosen list's rows whose icon matches each
 * column's icon, and writes the counts into the chart one column at a time. The lists are read at
 * each call, so each click recounts what a list holds at that moment.
 */
#include "graph_window.h"

#include "chart_control.h"
#include "event_list_model.h"
#include "event_types.h"
#include "qt_services.h"
#include "type_images.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace corvatrix {

namespace {

// Converts a size in twips to whole pixels at 15 twips per pixel, rounding half up: px(240) is 16,
// px(255) is 17.5 plus 0.5 truncated to 18, and the window's px(6000) by px(4410) is 400 by 294.
constexpr double kTwipsPerPixel = 15.0;
int px(double twips) { return int(twips / kTwipsPerPixel + 0.5); }

struct LegendEntry {
    int picture;       // TypeIcon
    const char* label;
    QColor swatch;
};

// Which icons fill the columns of a log's chart.
struct LogCount {
    const char* name;
    int list;
    std::array<int, 3> icons;  // 0: no column
};
// Looked up by exact name in LogAnalyze; list indexes lists_, whose order is system, application,
// security. The security entry's third icon is 0, so its chart gets only two columns.
constexpr LogCount kLogs[] = {
    {"systemlog", 0, {kIconError, kIconInformation, kIconWarning}},
    {"applog", 1, {kIconError, kIconInformation, kIconWarning}},
    {"seclog", 2, {kIconAuditFailure, kIconAuditSuccess, 0}},
};

}  // namespace

GraphWindow::GraphWindow(const std::array<const EventListModel*, 3>& lists, const QString& selectedHost,
                         QWidget* parent)
    : QDialog(parent), lists_(lists)
{
    setObjectName(QStringLiteral("Form5"));
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogTitleBar(this);
    setModal(true);
    setFixedSize(px(6000), px(4410));

    // Column 1 red, 2 green, 3 blue: the legend's swatches.
    pie_ = new ChartControl({QStringLiteral("Errors"), QStringLiteral("Informations"), QStringLiteral("Alerts")},
                            {QStringLiteral("#ff0000"), QStringLiteral("#00c000"), QStringLiteral("#0000ff")}, this);
    pie_->setObjectName(QStringLiteral("pie"));
    pie_->setGeometry(0, px(240), px(3255), px(2535));

    // This group keeps the two chart-type buttons exclusive of each other, separately from the log
    // buttons grouped below.
    auto* chartTypes = new QButtonGroup(this);
    auto* option4 = new QRadioButton(QStringLiteral("Pie chart"), this);
    option4->setObjectName(QStringLiteral("Option4"));
    option5_ = new QRadioButton(QStringLiteral("Bar Graph"), this);
    option5_->setObjectName(QStringLiteral("Option5"));
    chartTypes->addButton(option4);
    chartTypes->addButton(option5_);
    option4->setGeometry(px(240), px(2880), px(1455), px(255));
    option5_->setGeometry(px(1800), px(2880), px(1455), px(255));
    // Clicking switches only how the chart is drawn; the counts already in it stay.
    connect(option4, &QRadioButton::clicked, this, [this] { pie_->setChartType(ChartControl::kPie); });
    connect(option5_, &QRadioButton::clicked, this, [this] { pie_->setChartType(ChartControl::kBar); });

    auto* frame1 = new QGroupBox(QStringLiteral("Legend"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(px(3360), px(120), px(2535), px(2055));
    auto* legend = new QGridLayout(frame1);
    legend->setContentsMargins(px(120), px(60), px(120), px(60));
    legend->setVerticalSpacing(2);
    // Swatch colours repeat the chart's column colours: audit failures share red with errors and
    // audit successes share green with informations, because the security log's two counts go into
    // columns 1 and 2.
    const LegendEntry entries[] = {
        {kIconError, "Errors", QColor(255, 0, 0)},
        {kIconWarning, "Alerts", QColor(0, 0, 255)},
        {kIconInformation, "Informations", QColor(0, 192, 0)},
        {kIconAuditFailure, "Audit Failures", QColor(255, 0, 0)},
        {kIconAuditSuccess, "Audit Success", QColor(0, 192, 0)},
    };
    int row = 0;
    for (const LegendEntry& entry : entries) {
        auto* picture = new QLabel(frame1);
        // The icon is drawn at 16 by 16 into a label of px(225) by px(240), which is 15 by 16
        // pixels.
        picture->setPixmap(typeImage(entry.picture).pixmap(16, 16));
        picture->setFixedSize(px(225), px(240));
        auto* label = new QLabel(QLatin1String(entry.label), frame1);
        auto* swatch = new QLabel(frame1);
        swatch->setFixedSize(px(495), px(255));
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, entry.swatch);
        swatch->setPalette(palette);
        swatch->setFrameShape(QFrame::Box);
        legend->addWidget(picture, row, 0);
        legend->addWidget(label, row, 1);
        legend->addWidget(swatch, row, 2);
        ++row;
    }

    auto* frame2 = new QGroupBox(QStringLiteral("Show ...."), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setGeometry(px(3360), px(2280), px(2535), px(1335));
    auto* shows = new QVBoxLayout(frame2);
    shows->setContentsMargins(px(120), px(60), px(120), px(60));
    auto* logs = new QButtonGroup(this);
    const std::pair<const char*, const char*> options[] = {
        {"Option1", "System Log"}, {"Option2", "Application Log"}, {"Option3", "Security Log"}};
    const char* const logNames[] = {"systemlog", "applog", "seclog"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QLatin1String(options[i].second), frame2);
        option->setObjectName(QLatin1String(options[i].first));
        logs->addButton(option);
        shows->addWidget(option);
        const QString logName = QLatin1String(logNames[i]);
        // logName is captured by value, one copy per button, so each button keeps its own name
        // after the loop ends.
        connect(option, &QRadioButton::clicked, this, [this, logName] { LogAnalyze(logName); });
        // Only the first button, System Log, is kept, so it can be checked at start.
        if (i == 0)
            option1_ = option;
    }

    statusBar1_ = new QStatusBar(this);
    statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar1_->setSizeGripEnabled(false);
    // Placed after setFixedSize so width() and height() are final: the bar spans all 400 pixels
    // starting at y 294 minus 20, which is 274.
    statusBar1_->setGeometry(0, height() - px(300), width(), px(300));

    // Each opening starts from the System log, drawn as bars.
    option1_->setChecked(true);
    option5_->setChecked(true);
    // setChecked does not emit clicked, so the first count is made here; the checked Bar Graph
    // button matches the chart's kBar starting type without a call to setChartType.
    LogAnalyze(QStringLiteral("systemlog"));
    setWindowTitle(QStringLiteral("Grahpical Analysis - ") + selectedHost);
}

void GraphWindow::LogAnalyze(const QString& logName)
{
    // Scans every entry without stopping; the names are distinct, so at most one matches.
    const LogCount* log = nullptr;
    for (const LogCount& candidate : kLogs) {
        if (logName == QLatin1String(candidate.name))
            log = &candidate;
    }
    if (!log)
        return;
    // Zero-initialised: a null list leaves all three counts at 0, and the chart is still
    // overwritten with zeros.
    std::array<qint64, 3> counts{};
    if (const EventListModel* list = lists_[size_t(log->list)]) {
        for (int row = 0; row < list->rowCount(); ++row) {
            const int icon = list->icon(row);
            // A slot whose icon is 0 is never counted, so a row with icon 0 cannot land in the
            // security log's unused third slot.
            for (size_t c = 0; c < counts.size(); ++c) {
                if (log->icons[c] != 0 && icon == log->icons[c])
                    ++counts[c];
            }
        }
    }
    // Two columns when the third icon is 0, as for seclog, otherwise three. setColumnCount runs
    // first so that setColumn(3) is not ignored as out of range after a two-column log.
    const int columns = log->icons[2] == 0 ? 2 : 3;
    pie_->setColumnCount(columns);
    for (int c = 1; c <= columns; ++c) {
        // setData writes the current column, so the column must be chosen first. For a system log
        // with 5 errors, 2 informations and 0 warnings, columns 1 to 3 get "5", "2" and "0".
        pie_->setColumn(c);
        pie_->setData(QString::number(counts[size_t(c - 1)]));
    }
}

}  // namespace corvatrix
