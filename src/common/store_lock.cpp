/*
 * Lets the writers of one store take turns through a QLockFile at the Data folder's lock path. The
 * constructor turns off staleness by age, so only a lock whose process is gone is taken over.
 * tryLock makes a single attempt. lock polls in steps of at most kPollMs until it has the lock,
 * the limit passes or *stop is set. Every failure text comes from failure(), which names the
 * holder from the lock file's info when another writer has the lock.
 */
#include "store_lock.h"

#include "program_info.h"

#include <QDeadlineTimer>
#include <QDir>

namespace corvatrix {

namespace {

// How often a waiting writer looks at the lock again (and at the stop flag).
constexpr int kPollMs = 100;

// Whole seconds below two minutes, else whole minutes rounded down: 90000 ms gives "90 seconds",
// 150000 ms gives "2 minutes".
QString minutes(std::chrono::milliseconds limit)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 120)
        return QStringLiteral("%1 minutes").arg(seconds / 60);
    return QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace

QString storeLockPath(const QString& dataFolder)
{
    return joinPath(dataFolder, QStringLiteral(".corvatrix-write.lock"));
}

StoreLock::StoreLock(const QString& dataFolder) : path_(storeLockPath(dataFolder)), file_(path_)
{
    // A write can take longer than any fixed age; a lock is stale only when
    // its process is gone (or the machine restarted since).
    file_.setStaleLockTime(0);
}

StoreLock::~StoreLock() = default;

QString StoreLock::holder() const
{
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (!file_.getLockInfo(&pid, &hostName, &appName))
        return QStringLiteral("another writer");
    return QStringLiteral("%1, process %2 on %3")
        .arg(appName.isEmpty() ? QStringLiteral("another writer") : appName)
        .arg(pid)
        .arg(hostName.isEmpty() ? QStringLiteral("an unknown machine") : hostName);
}

QString StoreLock::failure() const
{
    if (file_.error() == QLockFile::LockFailedError)
        return QStringLiteral("The log store is being written by another audit (%1): %2")
            .arg(holder(), QDir::toNativeSeparators(path_));
    return QStringLiteral("Cannot create the lock file %1").arg(QDir::toNativeSeparators(path_));
}

bool StoreLock::tryLock(QString* error)
{
    // A timeout of 0 makes one attempt and returns at once.
    if (file_.tryLock(0))
        return true;
    *error = failure();
    return false;
}

bool StoreLock::lock(std::chrono::milliseconds limit, const std::atomic<bool>* stop,
                     const std::function<void(const QString&)>& waiting, QString* error)
{
    if (file_.tryLock(0))
        return true;
    // An error other than a lock held elsewhere, such as a lock file that cannot be created, will
    // not clear by waiting, so it is reported at once.
    if (file_.error() != QLockFile::LockFailedError) {
        *error = failure();
        return false;
    }
    if (waiting)
        waiting(holder());
    const QDeadlineTimer deadline(limit);
    while (!(stop && *stop)) {
        // Each attempt waits at most kPollMs, less near the deadline, so the stop flag is checked
        // about every 100 ms. Once the deadline has passed, remainingTime is 0 and the attempt is
        // a single try.
        if (file_.tryLock(int(std::min<qint64>(kPollMs, deadline.remainingTime()))))
            return true;
        if (file_.error() != QLockFile::LockFailedError) {
            *error = failure();
            return false;
        }
        // The deadline is checked after the attempt, so the last try, made with whatever time
        // remained, still counts.
        if (deadline.hasExpired()) {
            *error = failure() + QStringLiteral("; waited %1 for it to finish").arg(minutes(limit));
            return false;
        }
    }
    *error = QStringLiteral("Stopped while waiting for another audit to finish writing the log store (%1)")
                 .arg(holder());
    // Reached only when *stop was set; the holder is named again as it stands now.
    return false;
}

void StoreLock::unlock()
{
    file_.unlock();
}

}  // namespace corvatrix
