// The workbooks the spreadsheet export leaves in the cache folder: each export
// makes a new one, and those a day old go; nothing else in the folder does.

#include "analysis_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvatrix;

// Every case file gets its modification time counted back from the one `now` that the removal is
// also given, so ages are exact hours: 24 hours goes and 23 hours stays, which puts the limit at a
// full day.
TEST(AnalysisWorkbookFilesTest, OnlyTheProgramsOwnWorkbooksGoOnceADayOld)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache/Corvatrix"));
    const QDateTime now = QDateTime::currentDateTime();

    // The temporary directory has no "cache" subfolder, so a non-empty name shows that the call
    // created the whole folder path.
    const QString made = newAnalysisWorkbookFile(folder);
    ASSERT_FALSE(made.isEmpty()) << "the folder is made when missing";
    EXPECT_EQ(QFileInfo(made).path(), folder);
    EXPECT_NE(newAnalysisWorkbookFile(folder), made) << "every export gets a new name";

    struct Case {
        QString name;
        int ageHours;
        bool kept;
    };
    // Only the first two entries are the program's own workbooks old enough to go. The 23-hour one
    // shows the age limit. "of May", the ".bak" name and budget.xlsx stay even at 48 hours,
    // because the removal only touches names it made itself.
    const Case cases[] = {
        {QFileInfo(made).fileName(), 24, false},
        {QStringLiteral("Corvatrix Analysis a1B2c3.xlsx"), 30 * 24, false},
        {QStringLiteral("Corvatrix Analysis a1B2c4.xlsx"), 23, true},
        {QStringLiteral("Corvatrix Analysis of May.xlsx"), 48, true},
        {QStringLiteral("Corvatrix Analysis a1B2c3.xlsx.bak"), 48, true},
        {QStringLiteral("budget.xlsx"), 48, true},
    };
    for (const Case& c : cases) {
        // Opening with ReadWrite creates the missing file, which is then given a modification
        // time.
        QFile file(folder + u'/' + c.name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << c.name.toStdString();
        ASSERT_TRUE(file.setFileTime(now.addSecs(-c.ageHours * 3600), QFileDevice::FileModificationTime));
    }
    // A directory with a workbook-like name must survive too, so the removal only deletes plain
    // files.
    const QString folderNamedLikeOne = folder + QStringLiteral("/Corvatrix Analysis z9Y8x7.xlsx");
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeOne));

    removeOldAnalysisWorkbooks(folder, now);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(folder + u'/' + c.name), c.kept) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(folderNamedLikeOne).isDir());
}
