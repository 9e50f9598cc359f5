#pragma once

// The writers of one log store (audits, Delete Event Logs) take turns, also
// across Corvatrix processes: each holds a lock file in the store's Data
// folder while it changes the files there. A lock left by a process that is
// gone (a crash, a power loss) is taken over.

#include <QLockFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace corvatrix {

// <Data folder>/.corvatrix-write.lock: hidden and no "*.log", so no reader of
// the store takes it for a host's log.
QString storeLockPath(const QString& dataFolder);

class StoreLock {
public:
    explicit StoreLock(const QString& dataFolder);
    ~StoreLock();  // unlocks
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the lock when it is free; otherwise says who holds it.
    bool tryLock(QString* error);

    // Waits for the lock up to `limit`. Gives up early once *stop is set.
    // waiting(who) is called once, when the lock is held by another writer.
    bool lock(std::chrono::milliseconds limit, const std::atomic<bool>* stop,
              const std::function<void(const QString& holder)>& waiting, QString* error);

    void unlock();
    bool isLocked() const { return file_.isLocked(); }

private:
    QString holder() const;
    QString failure() const;

    QString path_;
    QLockFile file_;
};

}  // namespace corvatrix
