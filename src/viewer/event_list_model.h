#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace corvatrix {

// One row of an event list: the record line kept once, with the places of its
// fields, so a list of a million rows stays compact and cells are cut when painted.
struct EventRow {
    QString line;
    std::array<quint32, 8> start{};
    std::array<quint32, 8> length{};
    quint8 fieldCount = 0;
    quint8 icon = 0;         // image index of the shared list images (0: none)
    bool highlighted = false;  // painted red

    // Splits the line at "|"; fields after the eighth are not kept.
    static EventRow fromLine(const QString& line, int icon);
    QString field(int index) const;
};

// The eight columns "Type" ... "Message" over a vector of EventRow.
class EventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static const QStringList& headers();

    explicit EventListModel(QObject* parent = nullptr);

    // Images by index (index 0 of the list is image 1).
    void setImages(const QList<QIcon>& images);

    void clear();
    void setRows(std::vector<EventRow> rows);  // one reset, not a signal per row
    void appendRow(EventRow row);
    const EventRow& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    const std::vector<EventRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<EventRow> rows_;
    QList<QIcon> images_;
};

}  // namespace corvatrix
