#include "host_log_writer.h"
#include "store_paths.h"
#include "store_write_journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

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
        ASSERT_TRUE(writer.checkFiles(&error)) << error.toStdString();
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
        // The security file was missing: created, and gone again on cancel.
        EXPECT_EQ(readFile(security), c.commit ? "" : "<missing>") << what.toStdString();
        EXPECT_EQ(QDir(dataFolderPath(logFolder)).entryList(QDir::Files | QDir::Hidden).size(), c.commit ? 3 : 1)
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
        ASSERT_TRUE(writer.checkFiles(&error)) << error.toStdString();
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

namespace corvatrix {
namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

quint64 inodeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// A journal in the store's format, whole, with whatever lines it is given.
QByteArray journalOf(const QList<QByteArray>& lines)
{
    QByteArray bytes = "Corvatrix store write journal 1\r\n";
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes + "end " + QByteArray::number(lines.size()) + ' '
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\r\n";
}

struct UndoCase {
    const char* name;
    // Changes the store after an append to h_system.log (old length 5) that
    // also created h_security.log was cut short.
    std::function<void(const QString& data, const QString& outside)> change;
    bool undone;  // the append is cut back and the created file gone
};

// Only a whole journal is undone, only on the store's own host files, never
// through a link; the journal goes in every case.
TEST(StoreWriteJournal, UndoesOnlyAWholeJournalOnTheStoresOwnFiles)
{
    const auto journal = [](const QString& data) { return storeWriteJournalPath(data); };
    const UndoCase cases[] = {
        {"whole", [](const QString&, const QString&) {}, true},
        {"torn", [&](const QString& data, const QString&) {
             QFile file(journal(data));
             ASSERT_TRUE(file.resize(file.size() - 10));
         }, false},
        {"a changed length", [&](const QString& data, const QString&) {
             QFile file(journal(data));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll().replace("appended 5 ", "appended 4 ");
             file.seek(0);
             file.write(bytes);
         }, false},
        {"a name outside the folder", [&](const QString& data, const QString&) {
             writeBytes(journal(data), journalOf({"appended 5 " + QByteArray::number(inodeOf(data + "/h_system.log"))
                                                      + " h_system.log",
                                                  "created 0 0 ../outside_system.log"}));
         }, false},
        {"a name of no host log", [&](const QString& data, const QString&) {
             writeBytes(journal(data), journalOf({"created 0 0 .corvatrix-write.lock"}));
         }, false},
        {"a link in place of the journal", [&](const QString& data, const QString& outside) {
             QFile::rename(journal(data), outside + QStringLiteral(".journal"));
             ASSERT_TRUE(QFile::link(outside + QStringLiteral(".journal"), journal(data)));
         }, false},
    };
    for (const UndoCase& c : cases) {
        QTemporaryDir store;
        const QString data = store.filePath(QStringLiteral("Data"));
        const QString outside = store.filePath(QStringLiteral("outside_system.log"));
        ASSERT_TRUE(QDir().mkpath(data));
        writeBytes(outside, "precious\r\n");
        writeBytes(data + "/h_system.log", "old\r\n");
        writeBytes(data + "/h_application.log", "kept\r\n");
        QString error;
        ASSERT_TRUE(recordStoreWrite(data,
                                     {{StoreFileChange::Kind::Appended, "h_system.log", 5, inodeOf(data + "/h_system.log")},
                                      {StoreFileChange::Kind::Created, "h_security.log", 0, 0}},
                                     &error))
            << error.toStdString();
        {
            QFile system(data + "/h_system.log");
            ASSERT_TRUE(system.open(QIODevice::Append));
            system.write("new\r\n");
        }
        writeBytes(data + "/h_security.log", "new\r\n");
        c.change(data, outside);

        EXPECT_TRUE(undoUnfinishedStoreWrite(data, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readFile(data + "/h_system.log"), c.undone ? "old\r\n" : "old\r\nnew\r\n") << c.name;
        EXPECT_EQ(readFile(data + "/h_security.log"), c.undone ? "<missing>" : "new\r\n") << c.name;
        EXPECT_EQ(readFile(data + "/h_application.log"), "kept\r\n") << c.name;
        EXPECT_EQ(readFile(outside), "precious\r\n") << c.name;
        EXPECT_FALSE(QFileInfo(journal(data)).exists() || QFileInfo(journal(data)).isSymLink()) << c.name;
    }
}

// The journal is undone only on the file it was written for: a link or
// another file put in its place keeps its content.
TEST(StoreWriteJournal, NeverCutsThroughALinkOrAnotherFile)
{
    for (const bool link : {true, false}) {
        QTemporaryDir store;
        const QString data = store.filePath(QStringLiteral("Data"));
        const QString system = data + QStringLiteral("/h_system.log");
        const QString outside = store.filePath(QStringLiteral("precious.txt"));
        ASSERT_TRUE(QDir().mkpath(data));
        writeBytes(system, "old\r\n");
        writeBytes(outside, "precious and long\r\n");
        QString error;
        ASSERT_TRUE(recordStoreWrite(data, {{StoreFileChange::Kind::Appended, "h_system.log", 5, inodeOf(system)}},
                                     &error));
        // Made before the old file goes, so it cannot take the old one's inode.
        const QString replacement = system + QStringLiteral(".new");
        if (link)
            ASSERT_TRUE(QFile::link(outside, replacement));
        else
            ASSERT_TRUE(QFile::copy(outside, replacement));
        ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(system).constData()), 0);
        EXPECT_TRUE(undoUnfinishedStoreWrite(data, &error)) << error.toStdString();
        EXPECT_EQ(readFile(outside), "precious and long\r\n");
        EXPECT_EQ(readFile(system), "precious and long\r\n");
        EXPECT_FALSE(QFileInfo::exists(storeWriteJournalPath(data)));
    }
}

// The journal of an append names the file as it is spelt, so that a crash
// midway is undone on that file.
TEST(HostLogWriter, AnAppendCutShortInAFileOfOtherLettersIsUndone)
{
    QTemporaryDir store;
    const QString data = ensureStoreFolder(store.path(), kDataFolderName);
    const QString stored = data + QStringLiteral("/charlie_SYSTEM.LOG");
    writeBytes(stored, "old\r\n");
    QString error;
    HostLogWriter writer(store.path(), QStringLiteral("CHARLIE"), {true, false, false});
    ASSERT_TRUE(writer.checkFiles(&error)) << error.toStdString();
    const QList<StoreFileChange> changes = writer.changesAhead(AuditOption::Append);
    ASSERT_TRUE(recordStoreWrite(data, changes, &error)) << error.toStdString();
    {
        QFile file(stored);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("half of the audit\r\n");
    }
    EXPECT_TRUE(undoUnfinishedStoreWrite(data, &error)) << error.toStdString();
    EXPECT_EQ(readFile(stored), "old\r\n");
    EXPECT_EQ(QDir(data).entryList(QDir::Files, QDir::Name), QStringList{"charlie_SYSTEM.LOG"});
}

}  // namespace
}  // namespace corvatrix
