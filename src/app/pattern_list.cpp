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
    LineReader reader(path);
    if (!reader.open()) {
        result.status = PatternFileStatus::Failed;
        result.error = reader.errorString();
        return result;
    }
    QString line;
    while (reader.next(line)) {
        if (!line.isEmpty())
            result.entries.append(line);
    }
    return result;
}

PatternFileStatus appendPatternEntry(const QString& path, const QString& entry, QString* error)
{
    if (!QFileInfo::exists(path))
        return missingFile(path, error);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return PatternFileStatus::Failed;
    }
    // The entry line and one empty line, as the list has always been written.
    const QByteArray bytes = encodeLine(entry) + QByteArrayLiteral("\r\n");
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
