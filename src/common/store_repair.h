#pragma once

// What a writer of the log store left unfinished when it ended midway (a
// kill, a crash, a power loss) is put right before the store is read, not
// only when the store's next writer comes.

#include <QString>

namespace corvatrix {

// In the Data folder of logFolder: undoes an append whose writer has ended
// (its journal is there and its lock is free or stale), as the store's next
// writer would. Never waits: while a live writer, of this Corvatrix or
// another, holds the store, its files stay as they are and readers read them
// as they stand. It may cut and sync files: run it off the window thread,
// before a command reads the store.
void undoAbandonedStoreWrite(const QString& logFolder);

// At start-up: undoAbandonedStoreWrite, and this computer's staging files
// whose owners have ended are removed (readers never take them for logs; an
// audit removes them too before it stages).
void repairAbandonedStoreWrites(const QString& logFolder);

}  // namespace corvatrix
