/*
 * Builds a QTableView over an EventListModel for reading whole rows one at a time: there is no
 * editing, no wrapping, no grid and no row-number header, and the view is handed to the caller.
 */
#include "event_list_view.h"

#include "event_list_model.h"

#include <QHeaderView>
#include <QTableView>

namespace corvatrix {

QTableView* createEventList(QWidget* parent, const char* name, EventListModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(false);
    view->setIconSize(QSize(16, 16));
    view->verticalHeader()->setVisible(false);
    // The fixed 18-pixel row height leaves room for the 16-pixel type icons set above.
    view->verticalHeader()->setDefaultSectionSize(18);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

}  // namespace corvatrix
