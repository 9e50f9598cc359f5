/*
 * Keeps an event list's rows as UTF-8 lines packed into large text blocks, and shows them through
 * a Qt table model. An EventRow holds a line's block, its offset in that block and where each
 * '|'-separated field starts. Fields are decoded only on demand, capped for display and sorting.
 * Sorting reorders the row records, never their text. The model resets the view on each append,
 * sort and clear, and re-sorts after appends while sorting is on.
 */
#include "event_list_model.h"

#include "bulk_memory.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

namespace corvatrix {

// Splits on '|' into at most kMaxFields fields. "a|bc" gives starts {0,2} and ends {1,4}. An empty
// line gives one empty field, and a trailing bar adds an empty last field. Text after the
// kMaxFields-th bar is left out.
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

namespace {

// The first block stays under kHugePageSize and so comes from malloc. Later blocks are 4 MiB, two
// whole huge pages.
constexpr size_t kFirstChunk = size_t(256) << 10;
constexpr size_t kChunk = size_t(4) << 20;

// Sort keys are decoded up to this many characters; only rows whose keys tie
// that far are compared on their whole texts.
constexpr qsizetype kSortKeyLimit = 4096;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes at most maxUnits UTF-16 units and sets *cut when text was left off. "ab😀c" with maxUnits
// 3 stops before the emoji, which needs 2 units. It returns "ab" with cut set.
QString utf8Prefix(QByteArrayView utf8, qsizetype maxUnits, bool* cut)
{
    // No character takes fewer bytes than UTF-16 units, so a field of at most
    // maxUnits bytes fits as it is.
    if (utf8.size() <= maxUnits || maxUnits < 1) {
        // With maxUnits below 1 the result is empty, and it counts as cut only if the field had
        // text.
        if (cut)
            *cut = maxUnits < 1 && !utf8.isEmpty();
        return maxUnits < 1 ? QString() : QString::fromUtf8(utf8);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    qsizetype units = 0;
    qsizetype end = 0;
    for (; end < utf8.size(); ++end) {
        if (isContinuation(p[end]))
            continue;
        // A four-byte sequence becomes a surrogate pair.
        const qsizetype needed = p[end] >= 0xF0 ? 2 : 1;
        if (units + needed > maxUnits)
            break;
        units += needed;
    }
    QString text = QString::fromUtf8(utf8.first(end));
    bool more = end < utf8.size();
    // Stray continuation bytes decode to one replacement character each.
    if (text.size() > maxUnits) {
        // Keeps a surrogate pair whole rather than ending on its high half.
        text.truncate(text.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits);
        more = true;
    }
    if (cut)
        *cut = more;
    return text;
}

}  // namespace

EventRows::TextChunk::TextChunk(size_t minimum, bool first)
{
    // A block is at least as large as the row that opens it. A 5 MiB row in a later block takes
    // max(4 MiB, 5 MiB), and bulkSize rounds that to 6 MiB.
    capacity = bulkSize(std::max({first ? kFirstChunk : kChunk, minimum, size_t(1)}));
    data = static_cast<char*>(allocateBulk(capacity));
}

EventRows::TextChunk::TextChunk(TextChunk&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(other.size), capacity(other.capacity)
{
}

EventRows::TextChunk::~TextChunk()
{
    releaseBulk(data, capacity);
}

// Room for a row's text at the end of the last block, or in a new one.
char* EventRows::room(size_t bytes, EventRow& row)
{
    // A row's text never spans blocks. When the last block lacks room, a new block is opened, and
    // any free tail of the old one is left unused.
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().size < bytes)
        chunks_.emplace_back(bytes, chunks_.empty());
    TextChunk& last = chunks_.back();
    row.chunk = static_cast<quint32>(chunks_.size() - 1);
    row.offset = static_cast<quint32>(last.size);
    char* at = last.data + last.size;
    last.size += bytes;
    return at;
}

void EventRows::append(QByteArrayView utf8Line, const FieldSplit& split, int icon, bool highlighted)
{
    EventRow row;
    row.fieldCount = static_cast<quint8>(split.count);
    row.icon = static_cast<quint8>(icon);
    row.highlighted = highlighted;
    for (int k = 0; k < split.count; ++k)
        row.start[k] = split.start[k];
    // Only bytes up to the last kept field's end are stored.
    row.length = split.count > 0 ? split.end[split.count - 1] : 0;
    if (row.length > 0)
        std::memcpy(room(row.length, row), utf8Line.data(), row.length);
    else
        room(0, row);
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
    // An empty list takes over the other's blocks and rows wholesale.
    if (rows_.empty()) {
        *this = std::move(other);
        return;
    }
    // The other rows' text blocks move over as they are.
    const auto base = static_cast<quint32>(chunks_.size());
    for (TextChunk& chunk : other.chunks_)
        chunks_.push_back(std::move(chunk));
    rows_.reserve(rows_.size() + other.rows_.size());
    for (EventRow row : other.rows_) {
        // Block indices shift by the number of blocks already held.
        row.chunk += base;
        rows_.push_back(row);
    }
    // The other's moved-from blocks hold null data, so clearing it frees nothing twice.
    other.clear();
}

void EventRows::clear()
{
    // Give the memory back: a list of a million rows is large.
    std::vector<TextChunk>().swap(chunks_);
    RowVector().swap(rows_);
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
    // A field other than the last ends one byte before the next start, skipping the bar. In
    // "a|bc", field 1 runs from 2 to the row length 4, giving "bc".
    const quint32 end = field + 1 < r.fieldCount ? r.start[field + 1] - 1 : r.length;
    return QByteArrayView(chunks_[r.chunk].data + r.offset + r.start[field], end - r.start[field]);
}

QString EventRows::field(qsizetype index, int field) const
{
    return QString::fromUtf8(fieldUtf8(index, field));
}

QString EventRows::fieldPrefix(qsizetype index, int field, qsizetype maxUnits, bool* cut) const
{
    return utf8Prefix(fieldUtf8(index, field), maxUnits, cut);
}

void EventRows::sortByField(int key, Qt::SortOrder order)
{
    const size_t n = rows_.size();
    // Each row's key is decoded once, not on every comparison.
    std::vector<QString> keys(n);
    std::vector<bool> cut(n);
    for (size_t i = 0; i < n; ++i) {
        bool rest = false;
        keys[i] = fieldPrefix(static_cast<qsizetype>(i), key, kSortKeyLimit, &rest);
        cut[i] = rest;
    }
    // Case-insensitive comparison goes character by character, so keys that
    // differ within their common length order their whole texts too.
    auto compare = [&](quint32 a, quint32 b) {
        // When neither key was capped, the keys are the whole texts.
        if (!cut[a] && !cut[b])
            return QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
        const qsizetype common = std::min(keys[a].size(), keys[b].size());
        const QStringView ka = QStringView(keys[a]).first(common);
        const int c = ka.compare(QStringView(keys[b]).first(common), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        // Equal over their common length with at least one key capped: only now are the full
        // fields decoded.
        return QString::compare(field(a, key), field(b, key), Qt::CaseInsensitive);
    };
    std::vector<quint32> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    const bool descending = order == Qt::DescendingOrder;
    // Ties fall back to the order the rows were added in, so a sort never
    // depends on an earlier one.
    std::sort(perm.begin(), perm.end(), [&](quint32 a, quint32 b) {
        const int c = compare(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return before(rows_[a], rows_[b]);
    });
    // Copies the row records into the new order. Their text stays in place.
    RowVector sorted;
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
    // A whole reset rather than a row insert, since a re-sort may move every row.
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

QString EventListModel::displayText(int row, int column) const
{
    bool cut = false;
    // Long cells show a capped prefix ending in an ellipsis.
    QString text = rows_.fieldPrefix(row, column, kCellTextLimit, &cut);
    if (cut)
        text += u'\u2026';
    return text;
}

int EventListModel::icon(int row) const
{
    // Out-of-range rows report icon 0, which means no image.
    return row >= 0 && row < rows_.size() ? rows_.row(row).icon : 0;
}

bool EventListModel::isHighlighted(int row) const
{
    return row >= 0 && row < rows_.size() && rows_.row(row).highlighted;
}

void EventListModel::sortBy(int key, Qt::SortOrder order)
{
    // Key and order are remembered so that appendRows and setSorted(true) sort the same way.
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
        return displayText(row, index.column());
    case Qt::DecorationRole: {
        const int image = rows_.row(row).icon;
        // Icons are 1-based indexes into images_, and only column 0 shows one.
        if (index.column() == 0 && image > 0 && image <= images_.size())
            return images_.at(image - 1);
        return {};
    }
    case Qt::ForegroundRole:
        // Highlighted rows are drawn in red.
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
