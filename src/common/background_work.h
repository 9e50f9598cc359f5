#pragma once

// Blocking work (network transfers, scans of the whole log store) runs on a
// worker thread while the window thread waits in a local event loop: windows
// keep painting, timers keep firing, the window can be moved and resized, but
// user input is held back until the work has ended, so no other command can
// start in the middle of it.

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

namespace corvatrix {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // Runs work on a worker thread and returns its result once it has ended
    // and every report it sent to the window thread has been applied there.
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

    // Work is under way and the window thread waits for it.
    bool busy() const { return depth_ > 0; }

    // Ticks of this timer that fall due during work are held back; one tick
    // follows when the work has ended (as the window system merges missed
    // timer ticks into one).
    void holdTicks(QTimer* timer);

    // The user asked to quit while work was under way: transfers watch the
    // flag and end early.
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
    // The last running work has ended and held input and ticks were released.
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Update {
        int key;
        std::function<void()> apply;
    };
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    void runOnWorker(const std::function<void()>& work);
    void applyQueued();
    void release();

    int depth_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable roomLeft_;
    std::deque<Update> queue_;
    std::vector<QPointer<QTimer>> heldTimers_;
    std::vector<QPointer<QTimer>> missedTicks_;
    std::vector<HeldEvent> heldInput_;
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
