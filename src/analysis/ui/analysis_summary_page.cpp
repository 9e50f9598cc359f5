/*
 * Builds the Analysis Summary page as a grid with one column per log, in system, application,
 * security order. Each column holds a group box with a count chart and its pie and bar options, a
 * caption, and a list of event code, instances and source; an event detail label spans all three
 * columns below them. summary(index) hands these widgets to the controllers, zeroCharts sets every
 * chart column to "0", and selectedList maps the key recorded on a right click back to its list.
 */
#include "analysis_summary_page.h"

#include "chart_control.h"
#include "report_list.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvatrix {

AnalysisSummaryPage::AnalysisSummaryPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    struct Layout {
        const char* frame;
        const char* caption;
        const char* chart;
        const char* pieOption;
        const char* barOption;
        const char* label;
        const char* labelText;
        const char* list;
        bool security;
    };
    // Only the security row sets security, which gives its chart two audit columns instead of
    // three type columns.
    static const Layout kSummaries[] = {
        {"Frame8", "System Events", "sysPie", "Option4", "Option5", "Label6", "System Event Occurance Instances", "ListView2", false},
        {"Frame9", "Application Events", "appPie", "Option2", "Option1", "Label7", "Application Event Occurance Instances", "ListView3", false},
        {"Frame3", "Security Events", "SecPie", "Option3", "Option6", "Label8", "Security Event Occurance Instances", "ListView4", true},
    };
    int column = 0;
    for (const Layout& s : kSummaries) {
        Summary& summary = summaries_[size_t(column)];
        auto* frame = new QGroupBox(QLatin1String(s.caption), this);
        frame->setObjectName(QLatin1String(s.frame));
        auto* v = new QVBoxLayout(frame);
        // Column names and colours pair by position, so that the first column of each chart is
        // red.
        auto* chart = s.security
                          ? new ChartControl({QStringLiteral("Audit Failures"), QStringLiteral("Audit Success")},
                                             {QStringLiteral("red"), QStringLiteral("green")}, frame)
                          : new ChartControl({QStringLiteral("Errors"), QStringLiteral("Informations"), QStringLiteral("Warnings")},
                                             {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("yellow")}, frame);
        chart->setObjectName(QLatin1String(s.chart));
        chart->setToolTip(s.security ? QStringLiteral("Red=Audit Failures, Green=Audit Success")
                                     : QStringLiteral("Red=Error, Green=Informations, Yellow=Warnings"));
        chart->setMinimumHeight(120);
        v->addWidget(chart, 1);
        auto* options = new QHBoxLayout;
        auto* pie = new QRadioButton(QStringLiteral("Pie chart"), frame);
        pie->setObjectName(QLatin1String(s.pieOption));
        auto* bars = new QRadioButton(QStringLiteral("Bar Graph"), frame);
        bars->setObjectName(QLatin1String(s.barOption));
        // The bar option is checked and the chart set to bars together, so the buttons and the
        // chart agree from the start.
        bars->setChecked(true);
        chart->setChartType(ChartControl::kBar);
        options->addWidget(pie);
        options->addWidget(bars);
        v->addLayout(options);
        // The chart is the connections' context, so they are dropped when the chart is destroyed.
        connect(pie, &QRadioButton::clicked, chart, [chart] { chart->setChartType(ChartControl::kPie); });
        connect(bars, &QRadioButton::clicked, chart, [chart] { chart->setChartType(ChartControl::kBar); });
        grid->addWidget(frame, 0, column);

        auto* caption = new QLabel(QLatin1String(s.labelText), this);
        caption->setObjectName(QLatin1String(s.label));
        grid->addWidget(caption, 1, column);
        auto* list = new ReportList({QStringLiteral("Event Code"), QStringLiteral("Instances"), QStringLiteral("Source")}, this);
        list->setObjectName(QLatin1String(s.list));
        list->setToolTip(QStringLiteral("Right click for more options"));
        grid->addWidget(list, 2, column);
        // The summary is stored only after its widgets exist; column is both the grid column and
        // the summary index.
        summary = {chart, pie, bars, list};
        ++column;
    }
    // Only the lists' row stretches, so the lists take the spare height while the charts keep
    // theirs.
    grid->setRowStretch(2, 1);
    lblEventDetail_ = new QLabel(QStringLiteral("--"), this);
    lblEventDetail_->setObjectName(QStringLiteral("lblEventDetail"));
    // The detail label starts as "--" in row 3, spanning all three columns.
    grid->addWidget(lblEventDetail_, 3, 0, 1, 3);
}

void AnalysisSummaryPage::zeroCharts()
{
    for (const Summary& summary : summaries_) {
        // Chart columns count from 1; each setData redraws, so a three-column chart redraws three
        // times.
        for (int c = 1; c <= summary.chart->columnCount(); ++c) {
            summary.chart->setColumn(c);
            summary.chart->setData(QStringLiteral("0"));
        }
    }
}

ReportList* AnalysisSummaryPage::selectedList() const
{
    // The initial key "lblselectedTab2" matches none of these, so the result is null until a list
    // has been right-clicked.
    static const char* const kKeys[] = {"list2", "list3", "list4"};
    for (size_t i = 0; i < 3; ++i) {
        if (selectedListKey_.compare(QLatin1String(kKeys[i]), Qt::CaseInsensitive) == 0)
            return summaries_[i].list;
    }
    return nullptr;
}

}  // namespace corvatrix
