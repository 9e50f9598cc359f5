#pragma once

#include <Qt>

namespace corvatrix {

// The sort rule of a list's column headers: a list remembers the column last
// clicked (1-based, 0 before the first click); a click on that column again
// reverses the list's order, a click on another column sorts ascending.
struct ColumnSort {
    int lastColumn = 0;

    // The order for a click on `column` of a list now in `current` order.
    Qt::SortOrder click(int column, Qt::SortOrder current)
    {
        Qt::SortOrder order = Qt::AscendingOrder;
        if (column == lastColumn && current != Qt::DescendingOrder)
            order = Qt::DescendingOrder;
        lastColumn = column;
        return order;
    }
};

}  // namespace corvatrix
