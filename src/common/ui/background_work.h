#pragma once

// Long commands of the window (network transfers, scans of the log store) run
// their blocking steps on a worker thread while the window thread waits in a
// local event loop. The windows keep painting and can be moved and resized,
// but no other command can start in the middle of one: what the user clicks or
// types meanwhile is dropped (never run later), held timers do not tick, and a
// close request of the main window, or of the window whose command runs, stops
// the work at its next safe point and is carried out once the command ended
// and control is back in the event loop where it began.

#include "services.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

class QEvent;
class QTimer;
class QWidget;

namespace corvatrix {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // The window whose close request always stops the work.
    void setMainWindow(QWidget* window);

    // Marks a long command for its lifetime; commands nest. The owner is the
    // window whose handler runs the command (none: the main window's): until
    // the command has ended it is neither closed nor deleted, and a close
    // request to it stops the work.
    class Command {
    public:
        explicit Command(BackgroundWork& work, QWidget* owner = nullptr);
        ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

    private:
        BackgroundWork& work_;
    };

    // Runs work on a worker thread and returns its result once it has ended
    // and every report it sent to the window thread has been applied there.
    // Outside a command it is a command of its own.
    template <class F>
    auto run(F&& work) -> std::invoke_result_t<F&>
    {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            runOnWorker([&] { work(); });
        } else {
            std::optional<Result> result;
            runOnWorker([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // A command is under way.
    bool busy() const { return depth_ > 0; }
    // The windows take input again: no command runs, and input queued while
    // the last one ended has been dropped.
    bool settled() const { return !engaged_; }

    // Ticks of this timer that fall due during a command are held back (each
    // one is told to onHeldTick, if given); one tick follows when the work has
    // ended, as the window system merges missed timer ticks into one.
    void holdTicks(QTimer* timer, std::function<void()> onHeldTick = {});

    // Transfers watch the flag and end early; commands stop at their next safe
    // point. It is cleared when the last command has ended, unless the program
    // is quitting.
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }
    const std::atomic<bool>* stopFlag() const { return &stop_; }

    // Called from the worker: applies an update on the window thread, after
    // every update posted before it. An update with the same non-zero key as
    // the one queued just before it replaces that one (a counter that moved
    // on before it was shown). The worker waits while many are queued.
    // Called on the window thread, it applies the update at once.
    void post(int key, std::function<void()> update);

signals:
    // The last command has ended: closes asked for meanwhile are carried out
    // and a held tick follows.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Update {
        int key;
        std::function<void()> apply;
    };
    struct HeldTimer {
        QPointer<QTimer> timer;
        std::function<void()> onHeldTick;
    };

    void runOnWorker(const std::function<void()>& work);
    void begin(QWidget* owner);
    void end();
    void finish(quint64 generation, int passesLeft);
    void applyQueued();
    bool stopsOnClose(const QObject* window) const;
    bool keptAlive(const QObject* object) const;
    bool takesInput(QObject* receiver) const;
    void noteShown(QWidget* window, bool shown);
    void restoreCursors();

    int depth_ = 0;
    bool engaged_ = false;  // input dropped: from a command's start until it has settled
    int startLoopLevel_ = 0;  // where the first command began; it settles only there
    bool quitting_ = false;
    quint64 generation_ = 0;
    std::atomic<bool> stop_{false};
    QPointer<QWidget> mainWindow_;
    std::vector<QPointer<QWidget>> owners_;
    std::vector<QPointer<QWidget>> closeLater_;
    std::vector<QPointer<QObject>> deleteLater_;
    std::vector<QPointer<QWidget>> workDialogs_;  // modal windows the work itself opened
    int arrowOverrides_ = 0;
    std::mutex mutex_;
    std::condition_variable roomLeft_;
    std::deque<Update> queue_;
    std::vector<HeldTimer> heldTimers_;
    std::vector<QPointer<QTimer>> missedTicks_;
};

// Forwards what work on a worker thread writes to the status panels and the
// progress bar to the real ones on the window thread, in order. Reads answer
// from what was last written through it.
class RelayedPanels : public StatusPanels, public ProgressSink {
public:
    RelayedPanels(BackgroundWork& work, StatusPanels& panels, ProgressSink& progress);

    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    int progressValue() const override;
    int progressMaximum() const override;
    void setProgressVisible(bool visible) override;

    // Takes the texts and values the window shows now, before work starts.
    void refresh();

private:
    BackgroundWork& work_;
    StatusPanels& panels_;
    ProgressSink& progress_;
    mutable std::mutex mutex_;
    QString texts_[5];
    int value_ = 0;
    int maximum_ = 0;
};

}  // namespace corvatrix
