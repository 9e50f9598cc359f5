/*
 * A read-only table used as a row list: one column per header, whole-row single selection, no
 * editing and 18-pixel rows. addItem appends rows and itemText reads cells back. Mouse presses are
 * passed on as signals only after the table has handled them.
 */
#include "report_list.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace corvatrix {

ReportList::ReportList(const QStringList& headers, QWidget* parent) : QTableWidget(0, static_cast<int>(headers.size()), parent)
{
    setHorizontalHeaderLabels(headers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setIconSize(QSize(16, 16));
    // The column is dropped; rowClicked reports the row alone.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) { emit rowClicked(row); });
}

int ReportList::addItem(const QString& text, const QIcon& icon, const QStringList& subItems)
{
    const int row = rowCount();
    insertRow(row);
    auto* item = new QTableWidgetItem(icon, text);
    setItem(row, 0, item);
    // Sub-items fill columns 1 onward. Extra sub-items are dropped and missing ones leave cells
    // empty: with 3 columns and 4 sub-items, only the first two are shown.
    for (int c = 0; c < subItems.size() && c + 1 < columnCount(); ++c)
        setItem(row, c + 1, new QTableWidgetItem(subItems.at(c)));
    return row;
}

QString ReportList::itemText(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    // An unset or out-of-range cell reads as an empty string.
    return it ? it->text() : QString();
}

int ReportList::selectedCount() const
{
    return static_cast<int>(selectedRowsInOrder().size());
}

QList<int> ReportList::selectedRowsInOrder() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows follows the selection model's order, so the rows are sorted ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ReportList::clearItems()
{
    // Removes every row; the headers stay.
    setRowCount(0);
}

void ReportList::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first so that the selection is updated before either signal. A right
    // press emits both rightPressed and pressed.
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightPressed(event->globalPosition().toPoint());
    emit pressed(event->button(), event->globalPosition().toPoint());
}

}  // namespace corvatrix
