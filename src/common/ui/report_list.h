#pragma once

#include <QIcon>
#include <QTableWidget>

namespace corvatrix {

// A list view in report form: column headers, whole-row selection, no editing,
// optional grid lines. Used for the host list, the summary lists and the
// alert and ignore lists.
class ReportList : public QTableWidget {
    Q_OBJECT
public:
    ReportList(const QStringList& headers, QWidget* parent = nullptr);

    // Appends a row: item text, its small icon, then the sub-items.
    int addItem(const QString& text, const QIcon& icon = {}, const QStringList& subItems = {});
    QString itemText(int row, int column = 0) const;
    int selectedCount() const;
    QList<int> selectedRowsInOrder() const;
    void clearItems();

signals:
    void rowClicked(int row);
    void rightPressed(const QPoint& globalPos);
    // Any button, once the press has updated the selection.
    void pressed(Qt::MouseButton button, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace corvatrix
