#pragma once

// Acting on the store's own entries only: a link, a file with other names or
// anything but a plain file where a host's log or its archive copy belongs is
// refused, never followed or written through.

#include "posix_file.h"

#include <QString>
#include <QStringList>

namespace corvatrix {

// LogArchive: copies each of sources that exists into the folder folderName
// inside archiveRoot (created when missing) under its own file name,
// replacing a copy of that name. folderName is one name, no path. The
// archive root may be a link, as the store's Data folder may; the LogArchive
// folder, each source and each copy must be the store's own entries. Every
// source is checked before the folder is made; a copy takes its name only
// once it is complete, so a failure leaves the earlier copy.
bool copyIntoLogArchive(const QString& archiveRoot, const QString& folderName,
                        const QStringList& sources, QString* error);

}  // namespace corvatrix
