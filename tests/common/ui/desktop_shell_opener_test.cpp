// The real desktop opener against xdg-mime and xdg-open, over a desktop of the
// test's own with and without an application for a type.

#include "qt_services.h"
#include "support/test_desktop.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace corvatrix;

TEST(DesktopShellOpenerTest, AsksTheDesktopWhetherATypeHasAnApplication)
{
    // A workbook type, distinct from text/csv, so registering the other type must not count for
    // it.
    const QString workbook = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // The same opener is asked again after each registration and its answer must change, so it
    // does not keep its first answer.
    DesktopShellOpener opener;
    {
        test::TestDesktop desktop;
        EXPECT_FALSE(opener.hasApplicationFor(workbook)) << "nothing registered";
        desktop.registerApplication(QStringLiteral("text/csv"));
        EXPECT_FALSE(opener.hasApplicationFor(workbook)) << "only another type";
        desktop.registerApplication(workbook);
        EXPECT_TRUE(opener.hasApplicationFor(workbook));
    }
}

TEST(DesktopShellOpenerTest, OpensAFileWithTheApplicationOfItsType)
{
    test::TestDesktop desktop;
    desktop.registerApplication(QStringLiteral("text/plain"));
    // A name with spaces checks that the path reaches the application whole.
    const QString file = desktop.path("notes with blanks.txt");
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("some words\n");
    text.close();

    DesktopShellOpener opener;
    EXPECT_TRUE(opener.open(QUrl::fromLocalFile(file), ShellOpener::Show::Normal));
    // The test desktop records what was opened; the test waits up to 20 seconds for it to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened().isEmpty(); }, 20000));
    EXPECT_EQ(desktop.opened(), QStringList{file});
}
