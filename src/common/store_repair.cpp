#include "store_repair.h"

#include "staging_file.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"

#include <QFileInfo>

namespace corvatrix {

namespace {

// The store's Data folder; empty when there is none.
QString existingDataFolder(const QString& logFolder)
{
    if (logFolder.isEmpty())
        return {};
    const QString dataFolder = dataFolderPath(logFolder);
    return QFileInfo(dataFolder).isDir() ? dataFolder : QString();
}

void undoInDataFolder(const QString& dataFolder)
{
    // Without a journal nothing was left unfinished: the store is not even locked.
    if (!hasStoreWriteJournal(dataFolder))
        return;
    StoreLock lock(dataFolder);
    QString error;
    // Had at once only when no writer holds it or its holder has ended (a
    // holder on another computer cannot be told ended, so its lock is kept).
    if (!lock.tryLock(&error))
        return;
    if (!undoUnfinishedStoreWrite(dataFolder, &error))
        qWarning("%s", qPrintable(error));
}

}  // namespace

void undoAbandonedStoreWrite(const QString& logFolder)
{
    if (const QString dataFolder = existingDataFolder(logFolder); !dataFolder.isEmpty())
        undoInDataFolder(dataFolder);
}

void repairAbandonedStoreWrites(const QString& logFolder)
{
    const QString dataFolder = existingDataFolder(logFolder);
    if (dataFolder.isEmpty())
        return;
    removeAbandonedStagingFiles(dataFolder);
    undoInDataFolder(dataFolder);
}

}  // namespace corvatrix
