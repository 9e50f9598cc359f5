#include "pattern_list.h"

#include "text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvatrix {

namespace {

bool createEmpty(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Someone else may have made it in between; that is as good.
        if (QFileInfo::exists(path))
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

PatternFileStatus missingFile(const QString& path, QString* error)
{
    return createEmpty(path, error) ? PatternFileStatus::Created : PatternFileStatus::Failed;
}

}  // namespace

PatternLoad loadPatternFile(const QString& path)
{
    PatternLoad result;
    if (!QFileInfo::exists(path)) {
        result.status = missingFile(path, &result.error);
        return result;
    }
    QStringList lines;
    if (!readListLines(path, lines, &result.error)) {
        result.status = PatternFileStatus::Failed;
        return result;
    }
    for (const QString& line : std::as_const(lines)) {
        if (!line.isEmpty())
            result.entries.append(line);
    }
    return result;
}

PatternFileStatus appendPatternEntry(const QString& path, const QString& entry, QString* error)
{
    if (!QFileInfo::exists(path))
        return missingFile(path, error);
    // The entry line and one empty line, as the list has always been written;
    // in the file's own encoding, and on a line of its own also after a
    // hand-written last line without its line end.
    QFile current(path);
    if (!current.open(QIODevice::ReadOnly)) {
        if (error)
            *error = current.errorString();
        return PatternFileStatus::Failed;
    }
    const QByteArray bytes = listAppendBytes(current.readAll(), {entry, QString()});
    if (current.error() != QFileDevice::NoError) {
        if (error)
            *error = current.errorString();
        return PatternFileStatus::Failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return PatternFileStatus::Failed;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return PatternFileStatus::Failed;
    }
    return PatternFileStatus::Ok;
}

PatternFileStatus rewritePatternFileWithout(const QString& path, const QStringList& items,
                                            const QString& removed, QString* error)
{
    if (!QFileInfo::exists(path))
        return missingFile(path, error);
    QByteArray bytes;
    for (const QString& item : items) {
        if (item.compare(removed, Qt::CaseInsensitive) != 0)
            bytes += encodeLine(item);
    }
    bytes += QByteArrayLiteral("\r\n");
    // Written beside and renamed, so a failed write leaves the old list intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return PatternFileStatus::Failed;
    }
    return PatternFileStatus::Ok;
}

}  // namespace corvatrix
