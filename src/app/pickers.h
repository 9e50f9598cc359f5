#pragma once

#include "services.h"

#include <QList>
#include <QString>

namespace corvatrix {

// The entries of an open-file dialog from a filter text: "|" and ";" separate
// description and pattern pairs, and "All Files (*.*)" with "*.*" closes the list.
QList<FileFilter> fileFilterList(const QString& filter);

// The folder picker: the chosen folder ending with the separator; on cancel the default.
QString BrowseForFolder(Prompts& prompts, const QString& title, const QString& defaultText);

// The open-file picker: the chosen file's full path; on cancel the empty text.
// A Windows drive root as initial folder ("c:\") stands for the user's home folder.
QString BrowseForFile(Prompts& prompts, const QString& initialFolder, const QString& filter,
                      const QString& title);
// The same rules, for a file to write.
QString BrowseForSaveFile(Prompts& prompts, const QString& initialFolder, const QString& filter,
                          const QString& title);

}  // namespace corvatrix
