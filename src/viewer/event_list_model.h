#pragma once

#include "bulk_memory.h"

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace corvatrix {

// Where the fields of one record line lie: fields are cut at every "|", and
// only the first eight are kept.
struct FieldSplit {
    static constexpr int kMaxFields = 8;
    std::array<quint32, kMaxFields> start{};
    std::array<quint32, kMaxFields> end{};
    int count = 0;
};
FieldSplit splitFields(QByteArrayView line);

// EventRow: one row of an event list. Its text lives in the rows' shared
// store; a cell's text is cut out when it is asked for.
struct EventRow {
    quint32 chunk = 0;                               // the text block holding the row's text
    quint32 offset = 0;                              // of the row's text in that block
    std::array<quint32, FieldSplit::kMaxFields> start{};  // field k begins at offset + start[k]
    quint32 length = 0;                              // text kept: fields 0 to count - 1
    quint8 fieldCount = 0;
    quint8 icon = 0;                                 // TypeIcon image (0: none)
    bool highlighted = false;                        // painted red
};

// The rows of one list over blocks of UTF-8 text: a million rows cost little
// more than their text, and adding rows never moves text already stored.
class EventRows {
public:
    void reserveRows(qsizetype rows) { rows_.reserve(static_cast<size_t>(rows)); }

    // The line as UTF-8, already split; fields after the eighth are dropped.
    void append(QByteArrayView utf8Line, const FieldSplit& split, int icon, bool highlighted);
    void append(QByteArrayView utf8Line, int icon, bool highlighted = false);
    void append(QStringView line, int icon, bool highlighted = false);
    // Moves the other rows to the end of these.
    void append(EventRows&& other);

    qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    void clear();

    const EventRow& row(qsizetype index) const { return rows_[static_cast<size_t>(index)]; }
    // A line with fewer fields has no cells for the fields it lacks.
    bool hasField(qsizetype index, int field) const;
    QByteArrayView fieldUtf8(qsizetype index, int field) const;
    QString field(qsizetype index, int field) const;
    // At most the first `maxUnits` UTF-16 units of a field, decoded from only as
    // much of its UTF-8 as they need, never ending inside a character; `cut`
    // tells whether the field goes on.
    QString fieldPrefix(qsizetype index, int field, qsizetype maxUnits, bool* cut = nullptr) const;

    // Orders the rows by the text of one field, without regard to case; rows
    // of equal text keep the order in which they were added.
    void sortByField(int field, Qt::SortOrder order);

private:
    // A block of row text.
    class TextChunk {
    public:
        explicit TextChunk(size_t minimum, bool first);
        TextChunk(TextChunk&& other) noexcept;
        TextChunk& operator=(TextChunk&&) = delete;
        TextChunk(const TextChunk&) = delete;
        ~TextChunk();

        char* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
    };
    using RowVector = std::vector<EventRow, BulkAllocator<EventRow>>;
    char* room(size_t bytes, EventRow& row);
    bool before(const EventRow& a, const EventRow& b) const
    {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.offset < b.offset;
    }

    std::vector<TextChunk> chunks_;
    RowVector rows_;
};

// The eight columns "Type" ... "Message" over EventRows, with a list view's
// sort key, sort order and sorted flag: while the flag is on, the rows are
// kept in that order, also rows added later.
class EventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    // A cell shows at most this many characters of its field, then "…": a
    // message of many megabytes would otherwise be decoded and laid out
    // whenever its cell is painted.
    static constexpr qsizetype kCellTextLimit = 4096;
    static const QStringList& headers();

    explicit EventListModel(QObject* parent = nullptr);

    // Images by number (entry 0 of the list is image 1).
    void setImages(const QList<QIcon>& images);

    void clear();
    // Adds the rows at the end (or at their sorted places) with one reset.
    void appendRows(EventRows rows);
    const EventRows& rows() const { return rows_; }

    // Cells by 0-based row and column (0 item text, 1..7 sub-items): the
    // whole stored text.
    bool hasCell(int row, int column) const;
    QString cell(int row, int column) const;
    // What the list paints: the cell's text up to kCellTextLimit characters.
    QString displayText(int row, int column) const;
    int icon(int row) const;
    bool isHighlighted(int row) const;

    int sortKey() const { return sortKey_; }  // 0-based column
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    bool isSorted() const { return sorted_; }
    // Sets the key and order and switches the sorted flag on.
    void sortBy(int key, Qt::SortOrder order);
    // Switching the flag off leaves the rows where they are.
    void setSorted(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    EventRows rows_;
    QList<QIcon> images_;
    int sortKey_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sorted_ = false;
};

}  // namespace corvatrix
