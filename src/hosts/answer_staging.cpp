/*
 * Stages records of kFields byte fields in a scratch file. add encodes each field as a 4-byte
 * little-endian length followed by its bytes and collects them in memory; writeBuffer appends the
 * buffer once it reaches kBlock. At most every kCheckEvery bytes, a write is first checked against
 * diskMargin. finish must be called before forEach, which reads the file from the start and hands
 * each record back as views.
 */
#include "answer_staging.h"

#include "host_log_writer.h"
#include "program_info.h"

#include <QDir>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace corvatrix {

namespace {

// The buffer size that triggers a write, and the smallest chunk forEach reads.
constexpr qsizetype kBlock = 1 << 20;
// The free space is looked at again after every so many bytes.
constexpr qint64 kCheckEvery = 1 << 20;
constexpr qint64 kMaxMargin = qint64(1) << 30;
// The length prefix of a null field, so that null stays distinct from an empty field of length 0.
constexpr quint32 kNull = 0xffffffffu;

QString megabytes(qint64 bytes)
{
    // One decimal in units of 1024 * 1024 bytes: 1572864 gives "1.5 MB".
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

DiskSpace diskSpaceOf(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return {};
    return {storage.bytesAvailable(), storage.bytesTotal()};
}

qint64 diskMargin(qint64 total)
{
    // 5 % of the total, at most 1 GiB: a 10 GiB disk keeps 512 MiB free, and a 100 GiB disk keeps
    // 1 GiB.
    return std::min(kMaxMargin, total / 20);
}

QString diskSpaceError(const DiskSpaceProbe& probe, const QString& folder, qint64 more)
{
    const DiskSpace space = probe(folder);
    // When the space cannot be told, the write goes ahead.
    if (space.available < 0 || space.total <= 0)
        return {};
    const qint64 margin = diskMargin(space.total);
    // With 600 MiB free on a 10 GiB disk, the margin is 512 MiB; writing 100 MiB would leave 500
    // MiB, which fails.
    if (space.available - more >= margin)
        return {};
    return QStringLiteral("Not enough free space on the disk of %1: %2 free, %3 more needed, and %4 "
                          "are kept free so that the disk never fills")
        .arg(QDir::toNativeSeparators(folder), megabytes(space.available), megabytes(more), megabytes(margin));
}

AnswerStaging::AnswerStaging(QString folder, DiskSpaceProbe probe)
    : folder_(std::move(folder)), probe_(std::move(probe))
{
}

AnswerStaging::~AnswerStaging() = default;

bool AnswerStaging::open(QString* error)
{
    if (!staging_.open(folder_, error))
        return false;
    // DontCloseHandle leaves the descriptor to staging_, which opened it.
    if (!file_.open(staging_.handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        *error = storeFileError(QStringLiteral("Cannot open"), staging_.displayName(), file_.errorString());
        return false;
    }
    // The slack lets a buffer that one record has pushed past kBlock grow without reallocating.
    buffer_.reserve(kBlock + 4096);
    return true;
}

bool AnswerStaging::add(const Fields& fields, QString* error)
{
    for (const QByteArrayView field : fields) {
        const quint32 length = field.isNull() ? kNull : quint32(field.size());
        char prefix[4];
        qToLittleEndian(length, prefix);
        buffer_.append(prefix, 4);
        buffer_.append(field.data(), field.size());
    }
    // A record larger than a block is written whole in one go.
    return buffer_.size() < kBlock || writeBuffer(error);
}

bool AnswerStaging::writeBuffer(QString* error)
{
    if (buffer_.isEmpty())
        return true;
    // nextCheckAt_ starts at 0, so the first write is always checked; later writes are checked
    // only once at least kCheckEvery bytes have gone out since the last check.
    if (written_ >= nextCheckAt_) {
        *error = diskSpaceError(probe_, folder_, buffer_.size());
        if (!error->isEmpty())
            return false;
        nextCheckAt_ = written_ + kCheckEvery;
    }
    if (!writeAll(&file_, buffer_)) {
        *error = storeFileError(QStringLiteral("Cannot write"), staging_.displayName(), file_.errorString());
        return false;
    }
    // written_ counts only bytes that reached the file, and forEach reads exactly that many.
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool AnswerStaging::finish(QString* error)
{
    if (!writeBuffer(error))
        return false;
    // Pushes QFile's own buffer into the descriptor before forEach reads it back.
    if (!file_.flush()) {
        *error = storeFileError(QStringLiteral("Cannot write"), staging_.displayName(), file_.errorString());
        return false;
    }
    return true;
}

bool AnswerStaging::forEach(const std::function<bool(const Fields&)>& visit, QString* error)
{
    auto readFailure = [&] {
        *error = storeFileError(QStringLiteral("Cannot read"), staging_.displayName(),
                                file_.errorString().isEmpty() ? QStringLiteral("the file ends early")
                                                               : file_.errorString());
        return false;
    };
    if (!file_.seek(0))
        return readFailure();
    QByteArray block;
    qsizetype at = 0;
    // Makes at least `need` bytes readable from `at`, keeping what is still unread.
    auto fill = [&](qsizetype need) {
        if (block.size() - at >= need)
            return true;
        block.remove(0, at);
        at = 0;
        const qsizetype missing = need - block.size();
        const QByteArray more = file_.read(std::max<qsizetype>(kBlock, missing));
        block.append(more);
        return block.size() >= need;
    };
    qint64 consumed = 0;
    Fields fields;
    std::array<qsizetype, kFields> offsets{};
    std::array<quint32, kFields> lengths{};
    // Records still in buffer_ are not visited, since reading stops at written_.
    while (consumed < written_) {
        // A record is read whole before its views are taken: a refill may move the block.
        qsizetype recordSize = 0;
        // The first pass reads only the length prefixes and records each field's offset in the
        // record. With lengths 3 then null, field 0 is at 4, field 1's prefix is at 7 and its data
        // at 11.
        for (int i = 0; i < kFields; ++i) {
            if (!fill(recordSize + 4))
                return readFailure();
            lengths[size_t(i)] = qFromLittleEndian<quint32>(block.constData() + at + recordSize);
            recordSize += 4;
            offsets[size_t(i)] = recordSize;
            if (lengths[size_t(i)] != kNull)
                recordSize += qsizetype(lengths[size_t(i)]);
        }
        if (!fill(recordSize))
            return readFailure();
        for (int i = 0; i < kFields; ++i) {
            fields[size_t(i)] = lengths[size_t(i)] == kNull
                                    ? QByteArrayView()
                                    : QByteArrayView(block.constData() + at + offsets[size_t(i)],
                                                     qsizetype(lengths[size_t(i)]));
        }
        // The views point into block and stay valid only during visit; the next fill may move or
        // overwrite the bytes.
        at += recordSize;
        consumed += recordSize;
        // A visitor's false ends the walk as a success.
        if (!visit(fields))
            return true;
    }
    return true;
}

}  // namespace corvatrix
