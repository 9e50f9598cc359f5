/*
 * Checks ChartControl on its own. Columns are numbered from 1 and keep their text as given, and a
 * setter ignores a column or chart type it does not know. Switching between bar and pie leaves the
 * values alone. picture() draws only the columns whose text is a non-zero number, each in its own
 * colour.
 */
#include "chart_control.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using corvatrix::ChartControl;

namespace {

// Column order is fixed: column 1 is red (Errors), 2 is green (Informations) and 3 is yellow
// (Warnings).
const QStringList kTypeNames{QStringLiteral("Errors"), QStringLiteral("Informations"), QStringLiteral("Warnings")};
const QStringList kTypeColours{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("yellow")};

// Counts only exact RGB matches, so blended edge pixels are missed; the picture checks therefore
// ask for more than 50 pixels rather than an exact count.
int pixelsOf(const QImage& image, const QString& colourName)
{
    const QRgb wanted = QColor(colourName).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == wanted;
    return count;
}

TEST(ChartControlTest, StartsAsBarsWithEveryColumnZero)
{
    ChartControl chart(kTypeNames, kTypeColours);
    EXPECT_EQ(chart.columnCount(), 3);
    EXPECT_EQ(chart.column(), 1);
    EXPECT_EQ(chart.chartType(), ChartControl::kBar);
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(chart.dataAt(column), QStringLiteral("0")) << column;
    // Positions outside 1 to columnCount give an empty string rather than "0".
    EXPECT_EQ(chart.dataAt(0), QString());
    EXPECT_EQ(chart.dataAt(4), QString());
}

TEST(ChartControlTest, EachColumnKeepsItsOwnData)
{
    ChartControl chart(kTypeNames, kTypeColours);
    // Text is stored as given, whether or not it reads as a count, and read back unchanged.
    const QStringList written{QStringLiteral("12"), QStringLiteral("not a count"), QStringLiteral("70000")};
    for (int column = 1; column <= 3; ++column) {
        chart.setColumn(column);
        chart.setData(written.at(column - 1));
    }
    for (int column = 1; column <= 3; ++column) {
        chart.setColumn(column);
        EXPECT_EQ(chart.column(), column);
        EXPECT_EQ(chart.data(), written.at(column - 1));
        EXPECT_EQ(chart.dataAt(column), written.at(column - 1));
    }

    // The security chart has two columns: choosing a third leaves column 2 current.
    ChartControl security({QStringLiteral("Audit Failures"), QStringLiteral("Audit Success")},
                          {QStringLiteral("red"), QStringLiteral("green")});
    security.setColumn(2);
    // Each column out of range is ignored, so column 2 stays current and the next setData lands
    // there.
    for (const int outside : {0, 3, -1, 32767})
        security.setColumn(outside);
    EXPECT_EQ(security.column(), 2);
    security.setData(QStringLiteral("5"));
    EXPECT_EQ(security.dataAt(1), QStringLiteral("0"));
    EXPECT_EQ(security.dataAt(2), QStringLiteral("5"));
}

TEST(ChartControlTest, SwitchingTypeKeepsTheValues)
{
    ChartControl chart(kTypeNames, kTypeColours);
    chart.setColumn(2);
    chart.setData(QStringLiteral("4"));

    chart.setChartType(ChartControl::kPie);
    EXPECT_EQ(chart.chartType(), ChartControl::kPie);
    // An unknown type value is ignored, and the pie type stays.
    chart.setChartType(2);  // neither bar nor pie
    EXPECT_EQ(chart.chartType(), ChartControl::kPie);
    EXPECT_EQ(chart.dataAt(2), QStringLiteral("4"));
    EXPECT_EQ(chart.column(), 2);

    chart.setChartType(ChartControl::kBar);
    EXPECT_EQ(chart.chartType(), ChartControl::kBar);
    EXPECT_EQ(chart.dataAt(2), QStringLiteral("4"));
}

// The picture is what the spreadsheet export embeds: each non-zero column in its
// own colour, a column whose text is not a number drawn as nothing.
TEST(ChartControlTest, PictureDrawsEachColumnInItsColour)
{
    for (const int type : {ChartControl::kBar, ChartControl::kPie}) {
        SCOPED_TRACE(type);
        ChartControl chart(kTypeNames, kTypeColours);
        chart.resize(200, 150);
        chart.setChartType(type);
        chart.setColumn(1);
        chart.setData(QStringLiteral("5"));
        chart.setColumn(3);
        chart.setData(QStringLiteral("3"));

        const QImage both = chart.picture();
        ASSERT_FALSE(both.isNull());
        EXPECT_EQ(both.size(), QSize(200, 150));
        // Red (5) and yellow (3) are drawn, while green keeps its starting "0" and shows no pixel
        // at all.
        EXPECT_GT(pixelsOf(both, QStringLiteral("red")), 50);
        EXPECT_GT(pixelsOf(both, QStringLiteral("yellow")), 50);
        EXPECT_EQ(pixelsOf(both, QStringLiteral("green")), 0);

        chart.setColumn(2);
        chart.setData(QStringLiteral("4"));
        chart.setColumn(1);
        // Red becomes "many", which is not a number, so red vanishes while green, now 4, appears.
        chart.setData(QStringLiteral("many"));
        const QImage changed = chart.picture();
        EXPECT_EQ(pixelsOf(changed, QStringLiteral("red")), 0);
        EXPECT_GT(pixelsOf(changed, QStringLiteral("green")), 50);
        EXPECT_GT(pixelsOf(changed, QStringLiteral("yellow")), 50);
    }
}

}  // namespace
