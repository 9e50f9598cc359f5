/*
 * Checks the main window's pure helpers against fixed figures. computeMainLayout takes a
 * MainLayoutInput and returns child sizes, a clamped outer size and a version flag. fileFilterList
 * and BrowseForFile are driven through the scripted prompt double, which records each file request
 * and hands back a preset answer.
 */
#include "main_layout.h"
#include "pickers.h"
#include "support/test_services.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace corvatrix;

TEST(MainLayout, FiguresAtTheDesignSize)
{
    // The default input is the design size, so every expected figure below is the layout at rest.
    MainLayoutInput in;  // 14070 x 9885, toolbar 360, status bar 255
    const MainLayout l = computeMainLayout(in);
    EXPECT_DOUBLE_EQ(l.tabStrip1Height, 8325);
    EXPECT_DOUBLE_EQ(l.posFrame0Height, 7770);
    EXPECT_DOUBLE_EQ(l.listView1Height, 7769);
    EXPECT_DOUBLE_EQ(l.tabStrip2Width, 9925);
    EXPECT_DOUBLE_EQ(l.mainFrameWidth, 9825);
    // Both checks pin the same column width: once as the formula, and once as the number it gives,
    // 9825 / 7 = 1403.57, minus 100 = 1303.57.
    EXPECT_NEAR(l.eventColumnWidth, 9825.0 / 7 - 100, 1e-9);
    EXPECT_NEAR(l.eventColumnWidth, 1303.6, 0.1);
    // 13830 - 4095 - 200 = 9535.
    EXPECT_DOUBLE_EQ(l.txtSelectedHostLeft, 13830 - 4095 - 200);  // inside the client area
    EXPECT_DOUBLE_EQ(l.newOuterWidth, 14070);
    EXPECT_DOUBLE_EQ(l.newOuterHeight, 9885);
    EXPECT_FALSE(l.applyVersion6Tops);
}

// A width below the minimum is raised to 14070, while a height above the design value is kept as
// asked.
TEST(MainLayout, TooSmallIsSetBackToTheMinimum)
{
    MainLayoutInput in;
    in.outerWidth = 9000;
    in.outerHeight = 12000;
    MainLayout l = computeMainLayout(in);
    EXPECT_DOUBLE_EQ(l.newOuterWidth, 14070);
    EXPECT_DOUBLE_EQ(l.newOuterHeight, 12000);
    in.outerWidth = 20000;
    in.outerHeight = 500;  // minimised: negative sizes, which the window skips
    l = computeMainLayout(in);
    // The height is taken back up to 9885, but the children are still computed from the small one.
    EXPECT_LT(l.tabStrip1Height, 0);
    EXPECT_DOUBLE_EQ(l.newOuterHeight, 9885);
    in.majorVersion6 = true;
    EXPECT_TRUE(computeMainLayout(in).applyVersion6Tops);
}

TEST(Pickers, FilterListFromFilterText)
{
    // One description;pattern pair yields that pair with an All Files entry added after it.
    const QList<FileFilter> list = fileFilterList(QStringLiteral("Text File (*.txt);*.txt"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (FileFilter{"Text File (*.txt)", "*.txt"}));
    EXPECT_EQ(list[1], (FileFilter{"All Files (*.*)", "*.*"}));
    // Two pipe-separated pairs plus the added All Files entry make three.
    EXPECT_EQ(fileFilterList(QStringLiteral("Logs|*.log|Text|*.txt")).size(), 3);
}

// The cases show that spaces at either end are trimmed but a trailing tab is kept, and a cancelled
// prompt gives an empty string.
TEST(Pickers, FileResultLosesOnlyTheBlanksAroundIt)
{
    const struct {
        std::optional<QString> picked;
        const char* result;
    } cases[] = {
        {std::nullopt, ""},
        {QStringLiteral("/srv/hosts.txt"), "/srv/hosts.txt"},
        {QStringLiteral("  /srv/hosts.txt  "), "/srv/hosts.txt"},
        {QStringLiteral("/srv/hosts.txt\t"), "/srv/hosts.txt\t"},
    };
    for (const auto& c : cases) {
        test::ScriptedPrompts prompts;
        prompts.setNextFileName(c.picked);
        EXPECT_EQ(BrowseForFile(prompts, QStringLiteral("c:\\"), QStringLiteral("Text File (*.txt);*.txt"), QString()),
                  QString::fromUtf8(c.result));
        ASSERT_EQ(prompts.fileRequests.size(), 1u);
        // Whatever folder is passed in, the recorded request opens in the user's home folder.
        EXPECT_EQ(prompts.fileRequests[0].initialFolder, QDir::homePath());
    }
}
