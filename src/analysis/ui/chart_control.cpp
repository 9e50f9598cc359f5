/*
 * Draws a small count chart with Qt Charts, as bars or as a pie, from column values held as text.
 * Callers pick a 1-based column with setColumn and then read it with data or write it with
 * setData; each setData, and each change of chart type, redraws the chart. redraw builds both
 * series once, then only updates their values, rescales the count axis and shows one series or the
 * other; setColumnCount removes them so that they are built anew. picture renders the chart into
 * an image even while the widget is hidden.
 */
#include "chart_control.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvatrix {

namespace {

// A count as drawn: texts that are not whole numbers, and negatives, draw as 0.
qreal drawnValue(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are trimmed: " 7 " draws as 7, while "-3", "2.5" and "abc" draw as 0.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? qreal(value) : 0;
}

// A whole-number tick step giving about four intervals up to top.
qreal niceStep(qreal top)
{
    // The step is the smallest of 1, 2 or 5 times a power of ten that reaches top / 4: top 30
    // gives raw 7.5, then 10; top 100 gives raw 25, then 50; top 4 or less gives 1.
    const qreal raw = top / 4;
    if (raw <= 1)
        return 1;
    const qreal magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const qreal m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= raw)
            return m * magnitude;
    }
    return 10 * magnitude;
}

QFont smallFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(7);
    return font;
}


QColor colourAt(const QStringList& colours, int i)
{
    // A missing or unreadable colour name falls back to gray.
    const QColor colour(i < colours.size() ? colours.at(i) : QString());
    return colour.isValid() ? colour : QColor(Qt::gray);
}

// One set per column, so that each column has its own colour.
QBarSeries* buildBars(QChart* chart, const QStringList& names, const QStringList& colours, const QFont& font)
{
    auto* series = new QBarSeries;
    // Each set holds one value in a single blank category whose label is hidden, so the bars stand
    // side by side with no axis text under them.
    series->setBarWidth(0.9);
    for (int i = 0; i < names.size(); ++i) {
        auto* set = new QBarSet(names.at(i));
        set->append(0);
        set->setColor(colourAt(colours, i));
        set->setBorderColor(colourAt(colours, i).darker(130));
        series->append(set);
    }
    chart->addSeries(series);

    auto* categories = new QBarCategoryAxis;
    categories->append(QStringLiteral(" "));
    categories->setLabelsVisible(false);
    categories->setGridLineVisible(false);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    auto* counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    counts->setLabelsFont(font);
    // Ticks are anchored at 0; their interval and the axis range are set in redraw from the
    // largest value.
    counts->setTickType(QValueAxis::TicksDynamic);
    counts->setTickAnchor(0);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    return series;
}

QPieSeries* buildPie(QChart* chart, const QStringList& colours, int count, const QFont& font)
{
    auto* series = new QPieSeries;
    series->setPieSize(0.6);
    for (int i = 0; i < count; ++i) {
        // Every slice starts at 0, with an empty label, until redraw sets its value.
        auto* slice = series->append(QString(), 0);
        slice->setColor(colourAt(colours, i));
        slice->setBorderColor(colourAt(colours, i).darker(130));
        slice->setLabelFont(font);
        slice->setLabelArmLengthFactor(0.1);
    }
    chart->addSeries(series);
    return series;
}

}  // namespace

ChartControl::ChartControl(const QStringList& columnNames, const QStringList& colours, QWidget* parent)
    : QWidget(parent)
    , names_(columnNames)
    , colours_(colours)
    , values_(columnNames.size(), QStringLiteral("0"))
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    if (chart->layout())
        chart->layout()->setContentsMargins(0, 0, 0, 0);

    view_ = new QChartView(chart, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    // The first redraw builds the series, since the chart has none yet.
    redraw();
}

int ChartControl::columnCount() const
{
    return int(values_.size());
}

void ChartControl::setColumnCount(int count)
{
    // The count is kept between 0 and the number of names; the current column is then kept between
    // 1 and the new count, and at 1 when the count is 0.
    count = std::clamp(count, 0, int(names_.size()));
    if (count == int(values_.size()))
        return;
    while (int(values_.size()) > count)
        values_.removeLast();
    while (int(values_.size()) < count)
        values_.append(QStringLiteral("0"));
    column_ = std::clamp(column_, 1, std::max(1, count));
    // The series are made for a number of columns: make them anew.
    QChart* chart = view_->chart();
    // With the series and axes gone, redraw finds no bar series and builds both for the new count.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    redraw();
}

void ChartControl::setColumn(int column)
{
    // A column outside 1 to columnCount is ignored, and the current column stays as it was.
    if (column >= 1 && column <= columnCount())
        column_ = column;
}

int ChartControl::column() const
{
    return column_;
}

void ChartControl::setData(const QString& text)
{
    // With no columns, nothing is stored and nothing is redrawn.
    if (columnCount() == 0)
        return;
    values_[column_ - 1] = text;
    redraw();
}

QString ChartControl::data() const
{
    return dataAt(column_);
}

QString ChartControl::dataAt(int column) const
{
    // A column outside the range gives an empty string, not "0".
    if (column < 1 || column > columnCount())
        return {};
    return values_.at(column - 1);
}

void ChartControl::setChartType(int type)
{
    // Only kBar and kPie are accepted, and choosing the type already shown does not redraw.
    if ((type != kBar && type != kPie) || type == type_)
        return;
    type_ = type;
    redraw();
}

int ChartControl::chartType() const
{
    return type_;
}

QImage ChartControl::picture() const
{
    QChart* chart = view_->chart();
    QSize size = this->size();
    // A widget never laid out has an empty size, so the picture falls back to 200 by 150.
    if (size.isEmpty())
        size = QSize(200, 150);
    // A hidden widget gets its resize and layout only later; settle them now.
    chart->resize(size);
    if (chart->layout())
        chart->layout()->activate();

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image is filled with white first, so the saved picture has no transparent background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chart's scene rectangle is scaled onto the whole image.
    chart->scene()->render(&painter, QRectF(QPointF(0, 0), size), chart->sceneBoundingRect());
    return image;
}

void ChartControl::redraw()
{
    // Both series live for the widget's lifetime and are only shown or hidden:
    // removing chart items defers their deletion, so a picture taken at once
    // would still show the other type's leftovers.
    QChart* chart = view_->chart();
    QBarSeries* bars = nullptr;
    QPieSeries* pie = nullptr;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* b = qobject_cast<QBarSeries*>(series))
            bars = b;
        else if (auto* p = qobject_cast<QPieSeries*>(series))
            pie = p;
    }
    // Both series are built together, so a missing bar series means the pie is missing too; only
    // the names of the current columns are passed.
    if (!bars) {
        bars = buildBars(chart, names_.mid(0, columnCount()), colours_, smallFont(this));
        pie = buildPie(chart, colours_, columnCount(), smallFont(this));
    }

    qreal top = 0;
    const QList<QBarSet*> sets = bars->barSets();
    const QList<QPieSlice*> slices = pie->slices();
    for (int i = 0; i < columnCount(); ++i) {
        const qreal value = drawnValue(values_.at(i));
        // Both series get every value, so switching type shows the current counts without another
        // update.
        sets.at(i)->replace(0, value);
        slices.at(i)->setValue(value);
        slices.at(i)->setLabel(QString::number(qlonglong(value)));
        // An empty slice has no place for its label.
        slices.at(i)->setLabelVisible(value > 0);
        top = std::max(top, value);
    }
    const qreal step = niceStep(top);
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
        if (auto* counts = qobject_cast<QValueAxis*>(axis)) {
            counts->setTickInterval(step);
            // The axis ends at the first step multiple at or above top: top 30 with step 10 gives
            // 0 to 30, and top 0 gives 0 to 1.
            counts->setRange(0, std::max(step, std::ceil(top / step) * step));
        }
    }

    const bool isPie = type_ == kPie;
    bars->setVisible(!isPie);
    // The axes belong to the bars, so they are hidden together with them while the pie is shown.
    for (QAbstractAxis* axis : chart->axes())
        axis->setVisible(!isPie);
    pie->setVisible(isPie);
}

}  // namespace corvatrix
