#pragma once

// A stored file that is read half-way and then held: a named pipe whose
// reader gets the first part at once and the rest only once the test lets
// it go. The rest is larger than the pipe and a few reading blocks, so a
// reader that gives up early leaves most of it unread, and the writer sees
// that (EPIPE) instead of blocking.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix::test {

class HeldFile {
public:
    // Makes the pipe at `path`. False when the file system has none.
    bool make(const QString& path, QByteArray first, QByteArray rest)
    {
        path_ = QFile::encodeName(path);
        if (::mkfifo(path_.constData(), 0600) != 0)
            return false;
        writer_ = std::thread([this, first = std::move(first), rest = std::move(rest)] { write(first, rest); });
        return true;
    }

    ~HeldFile()
    {
        release();
        if (writer_.joinable()) {
            // A reader that never came: open the other end so the writer's open returns.
            const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
            writer_.join();
            if (fd >= 0)
                ::close(fd);
        }
    }

    // The same, of one record line: one and a half reading blocks of it at
    // once, 8 MiB more once let go.
    bool make(const QString& path, const QByteArray& line)
    {
        QByteArray first;
        while (first.size() < 3 << 19)
            first += line;
        QByteArray rest;
        while (rest.size() < 8 << 20)
            rest += line;
        return make(path, std::move(first), std::move(rest));
    }

    // The whole first part has gone into the pipe: the reader is in the file.
    bool firstWritten() const { return firstWritten_; }
    void release()
    {
        released_ = true;
        released_.notify_all();
    }
    // Waits until the writer has ended; true when the reader closed the file
    // before taking the whole rest.
    bool restRefused()
    {
        if (writer_.joinable())
            writer_.join();
        return refused_;
    }

private:
    void write(const QByteArray& first, const QByteArray& rest)
    {
        // A reader that goes shows as EPIPE, not as a signal to the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(path_.constData(), O_WRONLY);
        if (fd < 0)
            return;
        const bool whole = writeAll(fd, first);
        firstWritten_ = whole;
        if (whole) {
            released_.wait(false);
            refused_ = !writeAll(fd, rest);
        }
        ::close(fd);
    }
    static bool writeAll(int fd, const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += n;
        }
        return true;
    }

    QByteArray path_;
    std::thread writer_;
    std::atomic<bool> firstWritten_{false};
    std::atomic<bool> released_{false};
    bool refused_ = false;
};

}  // namespace corvatrix::test
