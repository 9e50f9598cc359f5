/*
 * Runs a job on a fresh thread while the window thread waits in a local event loop that leaves
 * user input queued. The outermost run installs an application-wide filter that holds input sent
 * straight to widgets and the ticks of registered timers; release() reposts them once the last
 * nested run ends. Worker reports go through post into a mutex-guarded, bounded queue that
 * applyQueued drains on the window thread. RelayedPanels wraps each panel and progress write in a
 * post and caches the last values, so the worker reads them without touching widgets.
 */
#include "background_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace corvatrix {

namespace {

// Enough to keep the worker going while the window paints; small enough that
// a worker far ahead of the window cannot fill the memory with reports.
constexpr size_t kMaxQueuedUpdates = 4096;

bool isWindowThread()
{
    // Without an application object this is false, so post queues instead of applying.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Pointer movement only changes what is highlighted under the pointer: it is
// dropped, not replayed once the work has ended.
bool isPointerMovement(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

}  // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() = default;

void BackgroundWork::holdTicks(QTimer* timer)
{
    // Held as a QPointer, so a timer destroyed later is skipped rather than dereferenced.
    heldTimers_.emplace_back(timer);
    timer->installEventFilter(this);
}

void BackgroundWork::runOnWorker(const std::function<void()>& work)
{
    std::exception_ptr failure;
    // The lambda captures work and failure by reference. This holds because the method waits for
    // the thread before returning. An exception is stored and rethrown on the window thread only
    // after cleanup.
    QThread* worker = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->setObjectName(QStringLiteral("BackgroundWork"));

    // depth_ counts nested runs, for example one started from a timer slot inside the local loop.
    // Only the outermost run installs the filter.
    if (depth_++ == 0)
        QCoreApplication::instance()->installEventFilter(this);
    QEventLoop wait;
    // The connection is made before start, so a worker that ends at once still quits the loop.
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // Input that the window system delivers is kept in its queue until the
    // loop runs without this flag again; input sent straight to a widget is
    // held by eventFilter.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted from inside the thread, so wait() makes sure the thread has returned
    // before it is deleted.
    worker->wait();
    delete worker;
    // This applies reports queued after the loop quit, so run returns only once every report has
    // been applied.
    applyQueued();

    // Only the outermost run removes the filter, replays held input and ticks, and emits idle.
    // Inner runs leave them held.
    if (--depth_ == 0) {
        QCoreApplication::instance()->removeEventFilter(this);
        release();
        emit idle();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void BackgroundWork::post(int key, std::function<void()> update)
{
    if (isWindowThread()) {
        applyQueued();  // what the worker sent before comes first
        update();
        return;
    }
    std::unique_lock lock(mutex_);
    // Only the last queued update can be replaced. For example, progress values 5, 6, 7 posted in
    // a row leave only 7; a different key in between keeps both. Key 0 never merges.
    if (key != 0 && !queue_.empty() && queue_.back().key == key) {
        queue_.back().apply = std::move(update);
        return;
    }
    // The worker blocks here until applyQueued has emptied the queue below 4096 entries and
    // notified roomLeft_.
    roomLeft_.wait(lock, [this] { return queue_.size() < kMaxQueuedUpdates; });
    queue_.push_back({key, std::move(update)});
    // Only the entry that makes the queue non-empty schedules a drain, because applyQueued takes
    // the whole queue at once.
    if (queue_.size() == 1)
        QMetaObject::invokeMethod(this, &BackgroundWork::applyQueued, Qt::QueuedConnection);
}

void BackgroundWork::applyQueued()
{
    std::deque<Update> batch;
    {
        std::lock_guard lock(mutex_);
        // The queue is swapped out under the lock and applied outside it, so the worker can keep
        // posting while updates run.
        batch.swap(queue_);
    }
    roomLeft_.notify_all();
    for (Update& update : batch)
        update.apply();
}

void BackgroundWork::release()
{
    std::vector<HeldEvent> input;
    input.swap(heldInput_);
    for (HeldEvent& held : input) {
        // Held events are posted, not sent, so they arrive in order after the current call
        // returns. Input whose receiver was destroyed is dropped.
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
    }
    std::vector<QPointer<QTimer>> missed;
    missed.swap(missedTicks_);
    for (const QPointer<QTimer>& timer : missed) {
        // Each timer gets one synthetic tick however many it missed; timers stopped in the
        // meantime get none.
        if (timer && timer->isActive())
            QCoreApplication::postEvent(timer, new QTimerEvent(timer->timerId()));
    }
}

bool BackgroundWork::eventFilter(QObject* watched, QEvent* event)
{
    // Outside a run every event passes through.
    if (!busy())
        return false;
    if (event->type() == QEvent::Timer) {
        auto held = std::find(heldTimers_.begin(), heldTimers_.end(), watched);
        if (held == heldTimers_.end())
            return false;
        // Each held timer is recorded once.
        if (std::find(missedTicks_.begin(), missedTicks_.end(), watched) == missedTicks_.end())
            missedTicks_.push_back(*held);
        return true;
    }
    if (!event->isInputEvent())
        return false;
    // The original event is swallowed by returning true. Pointer movement is lost; any other input
    // is cloned for release() to replay.
    if (!isPointerMovement(event->type()))
        heldInput_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

RelayedPanels::RelayedPanels(BackgroundWork& work, StatusPanels& panels, ProgressSink& progress)
    : work_(work), panels_(panels), progress_(progress)
{
    // The cache starts from what the real panels show now.
    refresh();
}

void RelayedPanels::refresh()
{
    std::lock_guard lock(mutex_);
    for (int panel = 1; panel <= 5; ++panel)
        texts_[panel - 1] = panels_.panelText(panel);
    value_ = progress_.progressValue();
    maximum_ = progress_.progressMaximum();
}

namespace {
// Keys start at 10 so they never match the panel keys 1..5 used by setPanelText.
enum UpdateKey { kProgressValue = 10, kProgressMaximum, kProgressVisible };
}

void RelayedPanels::setPanelText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    {
        std::lock_guard lock(mutex_);
        texts_[panel - 1] = text;
    }
    // The panel number is the key, so consecutive texts for the same panel merge. The text is
    // captured by value for the window thread.
    work_.post(panel, [this, panel, text] { panels_.setPanelText(panel, text); });
}

QString RelayedPanels::panelText(int panel) const
{
    std::lock_guard lock(mutex_);
    // Answered from the cache under the lock; the widgets are never read from the worker.
    return panel >= 1 && panel <= 5 ? texts_[panel - 1] : QString();
}

void RelayedPanels::setProgressMaximum(int maximum)
{
    {
        std::lock_guard lock(mutex_);
        maximum_ = maximum;
    }
    work_.post(kProgressMaximum, [this, maximum] { progress_.setProgressMaximum(maximum); });
}

void RelayedPanels::setProgressValue(int value)
{
    {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    work_.post(kProgressValue, [this, value] { progress_.setProgressValue(value); });
}

int RelayedPanels::progressValue() const
{
    std::lock_guard lock(mutex_);
    return value_;
}

int RelayedPanels::progressMaximum() const
{
    std::lock_guard lock(mutex_);
    return maximum_;
}

void RelayedPanels::setProgressVisible(bool visible)
{
    // Visibility is not cached; only the write is relayed.
    work_.post(kProgressVisible, [this, visible] { progress_.setProgressVisible(visible); });
}

}  // namespace corvatrix
