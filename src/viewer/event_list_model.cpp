#include "event_list_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace corvatrix {

FieldSplit splitFields(QByteArrayView line)
{
    FieldSplit split;
    const char* data = line.data();
    const size_t size = static_cast<size_t>(line.size());
    size_t from = 0;
    while (split.count < FieldSplit::kMaxFields) {
        const void* bar = size > from ? std::memchr(data + from, '|', size - from) : nullptr;
        const size_t end = bar ? static_cast<size_t>(static_cast<const char*>(bar) - data) : size;
        split.start[split.count] = static_cast<quint32>(from);
        split.end[split.count] = static_cast<quint32>(end);
        ++split.count;
        if (!bar)
            break;
        from = end + 1;
    }
    return split;
}

void EventRows::append(QByteArrayView utf8Line, const FieldSplit& split, int icon, bool highlighted)
{
    EventRow row;
    row.offset = text_.size();
    row.fieldCount = static_cast<quint8>(split.count);
    row.icon = static_cast<quint8>(icon);
    row.highlighted = highlighted;
    for (int k = 0; k < split.count; ++k)
        row.start[k] = split.start[k];
    row.length = split.count > 0 ? split.end[split.count - 1] : 0;
    text_.insert(text_.end(), utf8Line.data(), utf8Line.data() + row.length);
    rows_.push_back(row);
}

void EventRows::append(QByteArrayView utf8Line, int icon, bool highlighted)
{
    append(utf8Line, splitFields(utf8Line), icon, highlighted);
}

void EventRows::append(QStringView line, int icon, bool highlighted)
{
    append(QByteArrayView(line.toUtf8()), icon, highlighted);
}

void EventRows::append(EventRows&& other)
{
    if (rows_.empty()) {
        *this = std::move(other);
        return;
    }
    const quint64 base = text_.size();
    text_.insert(text_.end(), other.text_.begin(), other.text_.end());
    rows_.reserve(rows_.size() + other.rows_.size());
    for (EventRow row : other.rows_) {
        row.offset += base;
        rows_.push_back(row);
    }
    other.clear();
}

void EventRows::clear()
{
    // Give the memory back: a list of a million rows is large.
    std::vector<char>().swap(text_);
    std::vector<EventRow>().swap(rows_);
}

void EventRows::shrinkToFit()
{
    if (text_.size() < text_.capacity() / 2)
        text_.shrink_to_fit();
    if (rows_.size() < rows_.capacity() / 2)
        rows_.shrink_to_fit();
}

bool EventRows::hasField(qsizetype index, int field) const
{
    return index >= 0 && index < size() && field >= 0 && field < row(index).fieldCount;
}

QByteArrayView EventRows::fieldUtf8(qsizetype index, int field) const
{
    if (!hasField(index, field))
        return {};
    const EventRow& r = row(index);
    const quint32 end = field + 1 < r.fieldCount ? r.start[field + 1] - 1 : r.length;
    return QByteArrayView(text_.data() + r.offset + r.start[field], end - r.start[field]);
}

QString EventRows::field(qsizetype index, int field) const
{
    return QString::fromUtf8(fieldUtf8(index, field));
}

void EventRows::sortByField(int key, Qt::SortOrder order)
{
    const size_t n = rows_.size();
    std::vector<QString> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = field(static_cast<qsizetype>(i), key);
    std::vector<quint32> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    const bool descending = order == Qt::DescendingOrder;
    // Ties fall back to the order the rows were added in, so a sort never
    // depends on an earlier one.
    std::sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
        const int c = QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return rows_[a].offset < rows_[b].offset;
    });
    std::vector<EventRow> sorted;
    sorted.reserve(n);
    for (quint32 i : perm)
        sorted.push_back(rows_[i]);
    rows_.swap(sorted);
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

void EventListModel::appendRows(EventRows rows)
{
    if (rows.empty())
        return;
    beginResetModel();
    rows_.append(std::move(rows));
    if (sorted_)
        rows_.sortByField(sortKey_, sortOrder_);
    endResetModel();
}

bool EventListModel::hasCell(int row, int column) const
{
    return rows_.hasField(row, column);
}

QString EventListModel::cell(int row, int column) const
{
    return rows_.field(row, column);
}

int EventListModel::icon(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.row(row).icon : 0;
}

bool EventListModel::isHighlighted(int row) const
{
    return row >= 0 && row < rows_.size() && rows_.row(row).highlighted;
}

void EventListModel::sortBy(int key, Qt::SortOrder order)
{
    sortKey_ = key;
    sortOrder_ = order;
    sorted_ = true;
    beginResetModel();
    rows_.sortByField(sortKey_, sortOrder_);
    endResetModel();
}

void EventListModel::setSorted(bool on)
{
    if (on == sorted_)
        return;
    if (on)
        sortBy(sortKey_, sortOrder_);
    else
        sorted_ = false;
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
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        if (!rows_.hasField(row, index.column()))
            return {};
        return rows_.field(row, index.column());
    case Qt::DecorationRole: {
        const int image = rows_.row(row).icon;
        if (index.column() == 0 && image > 0 && image <= images_.size())
            return images_.at(image - 1);
        return {};
    }
    case Qt::ForegroundRole:
        if (rows_.row(row).highlighted)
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
