#pragma once

class QTableView;
class QWidget;

namespace corvatrix {

class EventListModel;

// An event list view over its model: whole-row single selection, no
// editing, no wrapping, 16-pixel type icons.
QTableView* createEventList(QWidget* parent, const char* name, EventListModel* model);

}  // namespace corvatrix
