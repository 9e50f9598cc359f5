/*
 * Turns filter texts into dialog entries and wraps the folder and file pickers of Prompts,
 * adjusting what they return: a folder gets a trailing slash, a file path loses outer blanks, and
 * a cancel yields the default or empty text.
 */
#include "pickers.h"

#include <QDir>
#include <QRegularExpression>

namespace corvatrix {

// Example: "Text (*.txt)|*.txt" splits into "Text (*.txt)", "*.txt", "All Files (*.*)", "*.*" and
// an empty part after the last NUL, giving two pairs; a lone trailing part without a partner is
// dropped by the loop bound.
QList<FileFilter> fileFilterList(const QString& filter)
{
    QString text = filter;
    text.replace(u'|', QChar(0));
    text.replace(u';', QChar(0));
    if (!text.endsWith(QChar(0)))
        text.append(QChar(0));
    text += QStringLiteral("All Files (*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0);
    QStringList parts = text.split(QChar(0));
    parts.removeLast();  // after the final NUL
    QList<FileFilter> list;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).isEmpty() && parts.at(i + 1).isEmpty())
            break;  // a double NUL ends the list
        list.append({parts.at(i), parts.at(i + 1)});
    }
    return list;
}

QString BrowseForFolder(Prompts& prompts, const QString& title, const QString& defaultText)
{
    const std::optional<QString> picked = prompts.pickFolder(title);
    if (!picked)
        return defaultText;
    QString path = *picked;
    // Only a forward slash counts, so "/home/u/logs" becomes "/home/u/logs/" and a path already
    // ending in one is kept as it is.
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

namespace {

using FilePick = std::optional<QString> (Prompts::*)(const QString&, const QList<FileFilter>&, const QString&);

QString browse(Prompts& prompts, FilePick pick, const QString& initialFolder, const QString& filter,
               const QString& title)
{
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:\\\\?$"));
    // "C:" or "c:\" starts the dialog in the home folder; any other text is passed through
    // unchanged.
    const QString start = driveRoot.match(initialFolder).hasMatch() ? QDir::homePath() : initialFolder;
    const std::optional<QString> picked = (prompts.*pick)(start, fileFilterList(filter), title);
    if (!picked)
        return {};
    // Blanks only: a tab or line end is part of a Linux file name.
    QString path = *picked;
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u' ')
        ++begin;
    while (end > begin && path.at(end - 1) == u' ')
        --end;
    return path.mid(begin, end - begin);
}

}  // namespace

QString BrowseForFile(Prompts& prompts, const QString& initialFolder, const QString& filter,
                      const QString& title)
{
    return browse(prompts, &Prompts::pickOpenFile, initialFolder, filter, title);
}

QString BrowseForSaveFile(Prompts& prompts, const QString& initialFolder, const QString& filter,
                          const QString& title)
{
    return browse(prompts, &Prompts::pickSaveFile, initialFolder, filter, title);
}

}  // namespace corvatrix
