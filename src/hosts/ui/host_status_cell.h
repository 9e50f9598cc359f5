#pragma once

#include <QIcon>
#include <QString>

class QTableWidget;
class QTableWidgetItem;

namespace corvatrix {

// Sub-item 1 of a host's row in the host list: its text ("-", or empty for a
// host the enumeration added) never changes; after an audit it carries the
// report icon 7 (audited ok) or 8 (audit error).
class HostStatusCell {
public:
    static constexpr int kAuditedOk = 7;
    static constexpr int kAuditError = 8;
    // Where the cell keeps the TypeIcon number of its report icon.
    static constexpr int kReportIconRole = Qt::UserRole + 1;

    HostStatusCell(QTableWidget& list, int row) : list_(list), row_(row) {}

    QString text() const;
    // 0 while the host has not been audited.
    int reportIcon() const;
    void setReportIcon(int typeIcon, const QIcon& image);

private:
    QTableWidget& list_;
    int row_;
};

}  // namespace corvatrix
