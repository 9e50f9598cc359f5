#include "event_list_model.h"

#include <QBrush>
#include <QColor>

namespace corvatrix {

EventRow EventRow::fromLine(const QString& line, int icon)
{
    EventRow row;
    row.line = line;
    row.icon = static_cast<quint8>(icon);
    qsizetype from = 0;
    int count = 0;
    while (count < 8) {
        const qsizetype bar = line.indexOf(u'|', from);
        const qsizetype end = bar < 0 ? line.size() : bar;
        row.start[count] = static_cast<quint32>(from);
        row.length[count] = static_cast<quint32>(end - from);
        ++count;
        if (bar < 0)
            break;
        from = bar + 1;
    }
    row.fieldCount = static_cast<quint8>(count);
    return row;
}

QString EventRow::field(int index) const
{
    if (index < 0 || index >= fieldCount)
        return {};
    return line.mid(start[index], length[index]);
}

const QStringList& EventListModel::headers()
{
    static const QStringList names{QStringLiteral("Type"),   QStringLiteral("Date"),
                                   QStringLiteral("Time"),   QStringLiteral("Source"),
                                   QStringLiteral("Event"),  QStringLiteral("User"),
                                   QStringLiteral("Computer"), QStringLiteral("Message")};
    return names;
}

EventListModel::EventListModel(QObject* parent) : QAbstractTableModel(parent) {}

void EventListModel::setImages(const QList<QIcon>& images)
{
    images_ = images;
}

void EventListModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void EventListModel::setRows(std::vector<EventRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void EventListModel::appendRow(EventRow row)
{
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const EventRow& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return r.field(index.column());
    case Qt::DecorationRole:
        if (index.column() == 0 && r.icon > 0 && r.icon <= images_.size())
            return images_.at(r.icon - 1);
        return {};
    case Qt::ForegroundRole:
        if (r.highlighted)
            return QBrush(QColor(255, 0, 0));
        return {};
    default:
        return {};
    }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return headers().at(section);
    return {};
}

}  // namespace corvatrix
