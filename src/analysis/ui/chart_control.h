#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QChartView;
class QChart;

namespace corvatrix {

// Chart of the Analysis Summary: a row of columns whose values are set one at a
// time (choose the column, then write its data), drawn as bars or as a pie.
class ChartControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBar = 1;
    static constexpr int kPie = 14;

    // columnNames label the columns; colours is one colour name per column.
    ChartControl(const QStringList& columnNames, const QStringList& colours, QWidget* parent = nullptr);

    int columnCount() const;
    // Fewer or more columns (up to the names given); a new column holds "0".
    void setColumnCount(int count);
    void setColumn(int column);  // 1-based; out of range is ignored
    int column() const;
    void setData(const QString& text);  // value of the current column; non-numbers count as 0
    QString data() const;               // value of the current column as text
    QString dataAt(int column) const;
    void setChartType(int type);        // kBar or kPie; others are ignored
    int chartType() const;
    QImage picture() const;             // the chart as drawn

private:
    void redraw();

    QStringList names_;
    QStringList colours_;
    QStringList values_;
    int column_ = 1;
    int type_ = kBar;
    QChartView* view_ = nullptr;
};

}  // namespace corvatrix
