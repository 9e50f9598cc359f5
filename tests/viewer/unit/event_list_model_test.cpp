/*
 * Tests the event list model and its row store: how a log line splits into cells, what each
 * display role gives back, how a column sort orders rows, where later rows go while sorted, how
 * huge cells are cut for display, and which order a header click picks. The fixture puts Qt's
 * model tester over the model and installs a message handler that collects the tester's warnings,
 * so a test that breaks the model's contract with its views fails in TearDown. SetUp installs the
 * handler and then builds the tester, and TearDown undoes these in reverse order.
 */
#include "column_sort.h"
#include "event_list_model.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QColor>
#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

// Reads column c of every row through cell(), which gives the whole stored text rather than the
// cut display text, so the order after a sort can be compared as one list.
QStringList column(const EventListModel& model, int c)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out.append(model.cell(r, c));
    return out;
}

// Each line is appended with icon 3; only the order and the cell texts matter where this helper is
// used.
EventRows rowsOf(std::initializer_list<const char*> lines)
{
    EventRows rows;
    for (const char* line : lines)
        rows.append(QByteArrayView(line), 3);
    return rows;
}

// What QAbstractItemModelTester finds wrong, as it reports it.
QStringList modelFaults;
// The handler that was in place before SetUp; every message is passed on to it, so output still
// reaches the usual log.
QtMessageHandler previousHandler = nullptr;

void recordModelFault(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only warnings and worse from the tester's category count as faults; its debug and info lines
    // are left out.
    if (type != QtDebugMsg && type != QtInfoMsg && qstrcmp(context.category, "qt.modeltest") == 0)
        modelFaults.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Every model test runs under Qt's model tester: a fill, sort or clear that
// breaks the model's contract with its views fails the test.
class EventListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modelFaults.clear();
        // The handler goes in before the tester is built, so any warning the tester gives while it
        // attaches to the model is already caught.
        previousHandler = qInstallMessageHandler(recordModelFault);
        // Warning mode makes the tester report a fault as a warning message instead of stopping
        // the run, which is what lets recordModelFault collect it.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester is destroyed while the recording handler is still installed, so a fault it
        // reports as it detaches is still caught.
        tester_.reset();
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(modelFaults.isEmpty()) << modelFaults.join(u'\n').toStdString();
    }

    EventListModel model;

private:
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

}  // namespace

TEST(EventRowsTest, CellsAreTheFirstEightFieldsOfTheLine)
{
    EventRows rows;
    // Three fields with icon 4; the icon is kept per row and read back at the end.
    rows.append(QByteArrayView("error|d|t"), 4);
    // Ten fields: field 1 is empty but present, field 7 is "msg one", and the two fields after it
    // lie past the eighth cell.
    rows.append(QByteArrayView("a||c|d|e|f|g|msg one|after bar|more"), 3);
    // A UTF-16 line goes through the QStringView overload, here with the highlight flag set.
    rows.append(QStringView(u"warning|\u00e9t\u00e9"), 2, true);

    EXPECT_TRUE(rows.hasField(0, 2));
    EXPECT_FALSE(rows.hasField(0, 3));  // a short line has no cells beyond its fields
    EXPECT_EQ(rows.field(0, 3), QString());

    EXPECT_TRUE(rows.hasField(1, 1));
    EXPECT_EQ(rows.field(1, 1), "");
    EXPECT_EQ(rows.field(1, 7), "msg one");  // a "|" inside the message ends it
    EXPECT_FALSE(rows.hasField(1, 8));

    EXPECT_EQ(rows.field(2, 1), QString::fromUtf16(u"\u00e9t\u00e9"));
    EXPECT_TRUE(rows.row(2).highlighted);
    EXPECT_EQ(rows.row(0).icon, 4);
}

TEST_F(EventListModelTest, DisplayIconAndRedRows)
{
    QList<QIcon> images;
    // Blank icons are enough, because the test checks only whether a decoration is given, not what
    // it shows.
    for (int i = 0; i < 8; ++i)
        images.append(QIcon());
    model.setImages(images);
    EventRows rows;
    rows.append(QByteArrayView("error|01/02/2024|10:00:00"), 4, false);
    rows.append(QByteArrayView("warning|01/02/2024|10:00:00|Src|7|N/A|PC|m"), 2, true);
    model.appendRows(std::move(rows));

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Event");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "error");
    // Row 0 has three fields, so column 5 gives no display value at all rather than an empty
    // string.
    EXPECT_FALSE(model.data(model.index(0, 5), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    // Only the highlighted row has a foreground, and it is pure red in all eight columns.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(model.data(model.index(1, c), Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(model.icon(1), 2);
    // The type icon shows in column 0 only.
    EXPECT_TRUE(model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::DecorationRole).isValid());
}

TEST_F(EventListModelTest, SortsAsTextWithoutRegardToCaseAndKeepsTiesInOrder)
{
    model.appendRows(rowsOf({"a|x|1|s|200", "b|x|2|s|1000", "c|X|3|s|30", "d|w|4|s|200", "e|y|5"}));

    model.sortBy(4, Qt::AscendingOrder);
    // Text order, not numeric: the missing cell of e sorts as empty and comes first, then "1000" <
    // "200" < "30" by characters, and the two "200" rows keep their order a, d.
    EXPECT_EQ(column(model, 4), (QStringList{"", "1000", "200", "200", "30"}));
    EXPECT_EQ(column(model, 0), (QStringList{"e", "b", "a", "d", "c"}));

    model.sortBy(1, Qt::DescendingOrder);
    // Descending on column 1 puts y first and w last; the tied rows come as a, b, c, the order
    // they were appended in, not the order b, a left by the previous sort.
    EXPECT_EQ(column(model, 0), (QStringList{"e", "a", "b", "c", "d"}));  // x and X are equal
    EXPECT_TRUE(model.isSorted());
    EXPECT_EQ(model.sortKey(), 1);
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
}

TEST_F(EventListModelTest, SortedFlagPlacesLaterRowsAndOffLeavesThemWhereTheyAre)
{
    model.appendRows(rowsOf({"b", "c"}));
    model.sortBy(0, Qt::DescendingOrder);
    model.appendRows(rowsOf({"a", "d"}));
    // With sorting on, the appended rows are placed by the current key and order, so d goes to the
    // front and a to the end.
    EXPECT_EQ(column(model, 0), (QStringList{"d", "c", "b", "a"}));

    model.setSorted(false);
    // Turning sorting off keeps the present order, and the next append goes to the end.
    EXPECT_EQ(column(model, 0), (QStringList{"d", "c", "b", "a"}));
    model.appendRows(rowsOf({"e"}));
    EXPECT_EQ(column(model, 0), (QStringList{"d", "c", "b", "a", "e"}));
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);  // kept for the next click

    model.clear();
    model.appendRows(rowsOf({"z", "y"}));
    // After clear, with sorting still off, the new rows keep their append order.
    EXPECT_EQ(column(model, 0), (QStringList{"z", "y"}));
}

TEST_F(EventListModelTest, HugeCellsShowABoundedPrefixWhileCellKeepsTheWholeText)
{
    // The cap on the UTF-16 units a cell shows before the ellipsis.
    constexpr qsizetype limit = EventListModel::kCellTextLimit;
    const QString pile = QString::fromUtf16(u"\U0001F4E6");  // a surrogate pair in UTF-16
    struct Case {
        const char* name;
        QString message;
        qsizetype shown;  // UTF-16 units shown before the "…"; -1: the whole text, no "…"
    };
    const Case cases[] = {
        {"ascii", QString(100000, u'x'), limit},
        {"exactly the limit", QString(limit, u'y'), -1},
        {"one more", QString(limit + 1, u'z'), limit},
        {"two-byte", QString(100000, QChar(0x00e9)), limit},
        {"three-byte", QString(100000, QChar(0x20ac)), limit},
        // The pair that would end at limit + 1 is left out whole.
        {"pairs", QStringLiteral("a") + pile.repeated(50000), limit - 1},
        {"pairs ending at the limit", pile.repeated(limit / 2), -1},
        {"line breaks kept", QStringLiteral("a~b\nc").repeated(20000), limit},
    };
    EventRows rows;
    for (const Case& c : cases)
        rows.append(QString(QStringLiteral("information|d|t|s|1|u|c|") + c.message), 3);
    model.appendRows(std::move(rows));

    for (int r = 0; r < model.rowCount(); ++r) {
        const Case& c = cases[r];
        const QString shown = model.data(model.index(r, 7), Qt::DisplayRole).toString();
        // The expected display is either the message untouched or its first c.shown units followed
        // by an ellipsis.
        const QString expected = c.shown < 0 ? c.message : c.message.left(c.shown) + QChar(0x2026);
        EXPECT_EQ(shown, expected) << c.name << ": " << shown.size() << " units shown";
        EXPECT_EQ(model.cell(r, 7), c.message) << c.name;
        // Neither a tooltip nor a size hint is given for the cell, whether it is cut or not.
        EXPECT_FALSE(model.data(model.index(r, 7), Qt::ToolTipRole).isValid()) << c.name;
        EXPECT_FALSE(model.data(model.index(r, 7), Qt::SizeHintRole).isValid()) << c.name;
    }
}

TEST_F(EventListModelTest, LongTextsThatTieOnTheirFirstThousandsOfCharactersSortByTheirWholeText)
{
    // The plain texts show that the order follows the whole text, beyond any cut of a sort key.
    const QByteArray as(5000, 'a');
    const QByteArray pair = "\xf0\x9f\x93\xa6";  // a surrogate pair in UTF-16
    // Keys cut inside the pair: they tie on what is decoded of them.
    const QByteArray pairs0 = QByteArray(4095, 'a') + pair + "0";
    const QByteArray pairs1 = QByteArray(4095, 'a') + pair + "1";
    EventRows rows;
    for (const QByteArray& text : {QByteArray("b"), as + "c", pairs1, as, pairs0, QByteArray(5000, 'A') + "b"})
        rows.append(QByteArrayView("x|" + text), 3);
    model.appendRows(std::move(rows));

    // The expected order is as, then 5000 A plus b, then 5000 a plus c. The first of these is a
    // prefix of both the others. The other two tie without regard to case on 5000 characters and
    // are parted by b before c. The pair texts follow because the pair sorts above a, and they are
    // parted only by their last character. The single b comes last.
    model.sortBy(1, Qt::AscendingOrder);
    const QStringList expected{QString::fromLatin1(as), QString::fromLatin1(QByteArray(5000, 'A') + "b"),
                               QString::fromLatin1(as + "c"), QString::fromUtf8(pairs0), QString::fromUtf8(pairs1),
                               QStringLiteral("b")};
    EXPECT_EQ(column(model, 1), expected);
    model.sortBy(1, Qt::DescendingOrder);
    // Descending is the exact reverse of the ascending order, because none of these texts tie on
    // the whole text.
    QStringList reversed(expected.crbegin(), expected.crend());
    EXPECT_EQ(column(model, 1), reversed);
}

TEST(ColumnSortTest, SameColumnReversesOtherColumnStartsAscending)
{
    struct Click {
        int column;
        Qt::SortOrder expected;
    };
    const Click clicks[] = {
        {2, Qt::AscendingOrder}, {2, Qt::DescendingOrder}, {2, Qt::AscendingOrder},
        {3, Qt::AscendingOrder}, {2, Qt::AscendingOrder},  {2, Qt::DescendingOrder},
    };
    ColumnSort sort;
    Qt::SortOrder current = Qt::AscendingOrder;
    for (const Click& c : clicks) {
        // click takes the clicked column and the order now in force, and returns the new order: it
        // is reversed for the same column and ascending for another column.
        current = sort.click(c.column, current);
        EXPECT_EQ(current, c.expected) << c.column;
        EXPECT_EQ(sort.lastColumn, c.column);
    }
    // The first click on column 1 of a new list (last column 0) sorts ascending.
    ColumnSort fresh;
    EXPECT_EQ(fresh.click(1, Qt::AscendingOrder), Qt::AscendingOrder);
}
