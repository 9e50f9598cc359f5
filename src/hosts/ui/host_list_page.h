#pragma once

#include <QFrame>

namespace corvatrix {

class ReportList;

// The "Hosts" page of the left tab strip: the host list ListView1 with its
// column of status cells.
class HostListPage : public QFrame {
    Q_OBJECT
public:
    explicit HostListPage(QWidget* parent = nullptr);

    ReportList* hostList() const { return listView1_; }

private:
    ReportList* listView1_ = nullptr;
};

}  // namespace corvatrix
