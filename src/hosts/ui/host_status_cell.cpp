/*
 * Reads and writes column 1 of one host-list row, creating the cell on first write. A row without
 * that cell reads as empty text and report icon 0.
 */
#include "host_status_cell.h"

#include <QTableWidget>

namespace corvatrix {

QString HostStatusCell::text() const
{
    const QTableWidgetItem* cell = list_.item(row_, 1);
    return cell ? cell->text() : QString();
}

int HostStatusCell::reportIcon() const
{
    const QTableWidgetItem* cell = list_.item(row_, 1);
    return cell ? cell->data(kReportIconRole).toInt() : 0;
}

void HostStatusCell::setReportIcon(int typeIcon, const QIcon& image)
{
    QTableWidgetItem* cell = list_.item(row_, 1);
    if (!cell) {
        cell = new QTableWidgetItem;
        list_.setItem(row_, 1, cell);
    }
    cell->setIcon(image);
    cell->setData(kReportIconRole, typeIcon);
}

}  // namespace corvatrix
