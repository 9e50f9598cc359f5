#include "host_log_writer.h"
#include "store_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace corvatrix {
namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct FinishCase {
    AuditOption option;
    bool commit;
    bool keepsOld;  // the old content still starts the system file
    bool keepsNew;  // every new line is in the system file
};

// More than one write block of lines, so part of them has reached the file
// (or the file written beside it) before the writer commits or cancels;
// a cancel leaves every file byte for byte as it was.
TEST(HostLogWriter, CommitAndCancelAfterABlockWasWritten)
{
    QByteArray line(1000, 'x');
    line.append("\r\n");
    const int lineCount = 1500;

    const FinishCase cases[] = {
        {AuditOption::Append, true, true, true},
        {AuditOption::Append, false, true, false},  // cut back to its length before
        {AuditOption::Overwrite, true, false, true},
        {AuditOption::Overwrite, false, true, false},
        {AuditOption::Move, false, true, false},
    };
    for (const FinishCase& c : cases) {
        const QString what = QStringLiteral("option %1, %2").arg(int(c.option)).arg(c.commit ? "commit" : "cancel");
        QTemporaryDir store;
        const QString logFolder = store.path() + QStringLiteral("/logs/");
        ASSERT_FALSE(ensureStoreFolder(logFolder, kDataFolderName).isEmpty());
        const QString system = hostLogFilePath(logFolder, QStringLiteral("h"), LogKind::System);
        const QString security = hostLogFilePath(logFolder, QStringLiteral("h"), LogKind::Security);
        {
            QFile old(system);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old\r\n");
        }

        QString error;
        HostLogWriter writer(logFolder, QStringLiteral("h"), {true, false, false});
        ASSERT_TRUE(writer.createMissingFiles(&error)) << error.toStdString();
        ASSERT_TRUE(writer.openChosen(c.option, &error)) << error.toStdString();
        for (int i = 0; i < lineCount; ++i) {
            writer.buffer(LogKind::System).append(line);
            ASSERT_TRUE(writer.writeFullBuffer(LogKind::System, &error)) << error.toStdString();
        }
        if (c.commit)
            ASSERT_TRUE(writer.commit(&error)) << error.toStdString();
        else
            writer.cancel();

        QByteArray expected;
        if (c.keepsOld)
            expected += "old\r\n";
        if (c.keepsNew)
            expected += line.repeated(lineCount);
        EXPECT_EQ(readFile(system), expected) << what.toStdString();
        EXPECT_EQ(readFile(security), "") << what.toStdString();
        EXPECT_EQ(QDir(dataFolderPath(logFolder)).entryList(QDir::Files).size(), 3)
            << what.toStdString() << ": nothing left beside";
    }
}

// A store copied from a case-insensitive disk names the host's file in other
// letters: the audit writes into that file, as the readers find it, and
// makes no second one beside it.
TEST(HostLogWriter, WritesIntoTheHostsFileInAnyLetterCase)
{
    for (const AuditOption option : {AuditOption::Append, AuditOption::Overwrite}) {
        QTemporaryDir store;
        const QString logFolder = store.path();
        const QString data = ensureStoreFolder(logFolder, kDataFolderName);
        const QString stored = data + QStringLiteral("/charlie_SYSTEM.LOG");
        {
            QFile old(stored);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old\r\n");
        }
        QString error;
        HostLogWriter writer(logFolder, QStringLiteral("CHARLIE"), {true, false, false});
        ASSERT_TRUE(writer.createMissingFiles(&error)) << error.toStdString();
        ASSERT_TRUE(writer.openChosen(option, &error)) << error.toStdString();
        writer.buffer(LogKind::System).append("new\r\n");
        ASSERT_TRUE(writer.commit(&error)) << error.toStdString();

        EXPECT_EQ(readFile(stored), option == AuditOption::Append ? "old\r\nnew\r\n" : "new\r\n");
        EXPECT_EQ(QDir(data).entryList(QDir::Files, QDir::Name),
                  (QStringList{"CHARLIE_application.log", "CHARLIE_security.log", "charlie_SYSTEM.LOG"}));
    }
}

}  // namespace
}  // namespace corvatrix
