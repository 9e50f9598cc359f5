/*
 * Builds the Hosts page: a frame holding a two-column report list, with the host name and an
 * untitled status column, that allows selecting several rows at once.
 */
#include "host_list_page.h"

#include "report_list.h"

namespace corvatrix {

HostListPage::HostListPage(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PosFrame1(0)"));
    listView1_ = new ReportList({QStringLiteral("HostName"), QString()}, this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

}  // namespace corvatrix
