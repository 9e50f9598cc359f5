#pragma once

#include <QString>
#include <QStringList>

namespace corvatrix {

// Alert patterns and the ignore list: one entry a line, written with CR LF line
// ends; read as readListLines reads a hand-written list, empty lines skipped.
inline const QString kAlertPatternsFile = QStringLiteral("alertpatterns.txt");
inline const QString kIgnoreListFile = QStringLiteral("ignorelist.txt");

enum class PatternFileStatus {
    Ok,       // the file existed and the operation was done
    Created,  // the file was missing and is now created empty; nothing else was done
    Failed,   // the file could not be read, created or written; see the error text
};

struct PatternLoad {
    PatternFileStatus status = PatternFileStatus::Ok;
    QStringList entries;  // valid for Ok only
    QString error;
};

// Reads the non-empty lines of the file in order. A missing file is created empty.
PatternLoad loadPatternFile(const QString& path);

// Appends the entry followed by an empty line (entry, CR LF, CR LF), in the
// file's encoding and after a line end when its last line lacks one.
PatternFileStatus appendPatternEntry(const QString& path, const QString& entry, QString* error);

// Rewrites the file with the items that differ (case-insensitively) from
// `removed`, then one empty line.
PatternFileStatus rewritePatternFileWithout(const QString& path, const QStringList& items,
                                            const QString& removed, QString* error);

}  // namespace corvatrix
