#pragma once

#include "staging_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <array>
#include <functional>

namespace corvatrix {

// Free and total bytes of a folder's file system; -1 when unknown.
struct DiskSpace {
    qint64 available = -1;
    qint64 total = -1;
};
using DiskSpaceProbe = std::function<DiskSpace(const QString& folder)>;

// The file system the folder is on, as the system reports it.
DiskSpace diskSpaceOf(const QString& folder);

// What an audit leaves free on the store's file system: 5 % of it, at most 1 GiB.
qint64 diskMargin(qint64 total);

// Why writing `more` bytes into folder would leave less than the margin
// free; empty when there is room (or the space cannot be told).
QString diskSpaceError(const DiskSpaceProbe& probe, const QString& folder, qint64 more);

// A host's answer while an audit reads it: the properties of each record
// staged in a scratch file of the store's Data folder (StagingFile), so that
// memory does not grow with the answer and the whole answer is read before
// any stored file is touched. The file goes with the object.
class AnswerStaging {
public:
    static constexpr int kFields = 8;
    using Fields = std::array<QByteArrayView, kFields>;

    AnswerStaging(QString folder, DiskSpaceProbe probe);
    ~AnswerStaging();
    AnswerStaging(const AnswerStaging&) = delete;
    AnswerStaging& operator=(const AnswerStaging&) = delete;

    bool open(QString* error);
    // Adds one record; fails when it cannot be written or the file system
    // would drop below its margin.
    bool add(const Fields& fields, QString* error);
    // Writes out what is buffered; then the records can be read.
    bool finish(QString* error);
    qint64 size() const { return written_; }

    // Visits the records in the order they were added; false with *error
    // when the file cannot be read back (a visitor's false just stops).
    bool forEach(const std::function<bool(const Fields&)>& visit, QString* error);

private:
    bool writeBuffer(QString* error);

    QString folder_;
    DiskSpaceProbe probe_;
    StagingFile staging_;
    QFile file_;  // over staging_'s descriptor
    QByteArray buffer_;
    qint64 written_ = 0;
    qint64 nextCheckAt_ = 0;
};

}  // namespace corvatrix
