#pragma once

// What a test reads of EventRows: one field of every row, the icons, the red marks.

#include "event_list_model.h"

#include <QStringList>

#include <vector>

namespace corvatrix::test {

inline QStringList column(const EventRows& rows, int field)
{
    QStringList out;
    for (qsizetype r = 0; r < rows.size(); ++r)
        out.append(rows.field(r, field));
    return out;
}

inline std::vector<int> icons(const EventRows& rows)
{
    std::vector<int> out;
    for (qsizetype r = 0; r < rows.size(); ++r)
        out.push_back(rows.row(r).icon);
    return out;
}

inline std::vector<bool> highlights(const EventRows& rows)
{
    std::vector<bool> out;
    for (qsizetype r = 0; r < rows.size(); ++r)
        out.push_back(rows.row(r).highlighted);
    return out;
}

}  // namespace corvatrix::test
