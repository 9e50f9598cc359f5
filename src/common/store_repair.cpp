#include "store_repair.h"

#include "staging_file.h"
#include "store_lock.h"
#include "store_paths.h"
#include "store_write_journal.h"

#include <QFileInfo>

namespace corvatrix {

void repairAbandonedStoreWrites(const QString& logFolder)
{
    if (logFolder.isEmpty())
        return;
    const QString dataFolder = dataFolderPath(logFolder);
    if (!QFileInfo(dataFolder).isDir())
        return;
    removeAbandonedStagingFiles(dataFolder);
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

}  // namespace corvatrix
