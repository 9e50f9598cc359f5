#include "background_work.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace corvatrix {

namespace {

bool isWindowThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Enough to keep the worker going while the window paints; small enough that
// a worker far ahead of the window cannot fill the memory with reports.
constexpr size_t kMaxQueuedUpdates = 4096;

// How often an ended command looks whether control is back where it began:
// nothing tells when a nested event loop (a message box's) has returned.
constexpr int kNestedLoopPollMs = 50;

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Input a command could be started by. Dropped during work, not replayed.
bool isUserInput(const QEvent* event)
{
    if (event->isInputEvent())
        return true;
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

template <class T>
void addOnce(std::vector<QPointer<T>>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.emplace_back(item);
}

}  // namespace

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    if (depth_ > 0)
        restoreCursors();
    if (engaged_)
        QCoreApplication::instance()->removeEventFilter(this);
}

void BackgroundWork::restoreCursors()
{
    for (; arrowOverrides_ > 0; --arrowOverrides_)
        QApplication::restoreOverrideCursor();
    QApplication::restoreOverrideCursor();
}

void BackgroundWork::setMainWindow(QWidget* window)
{
    mainWindow_ = window;
}

BackgroundWork::Command::Command(BackgroundWork& work, QWidget* owner) : work_(work)
{
    work_.begin(owner);
}

BackgroundWork::Command::~Command()
{
    work_.end();
}

void BackgroundWork::holdTicks(QTimer* timer, std::function<void()> onHeldTick)
{
    heldTimers_.push_back({timer, std::move(onHeldTick)});
    timer->installEventFilter(this);
}

void BackgroundWork::begin(QWidget* owner)
{
    owners_.emplace_back(owner);
    if (depth_++ > 0)
        return;
    ++generation_;  // a command that had ended but not yet settled goes on as this one
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (engaged_)
        return;
    engaged_ = true;
    // Code before the program's event loop runs (start-up) comes back to that loop.
    startLoopLevel_ = std::max(currentLoopLevel(), 1);
    QCoreApplication::instance()->installEventFilter(this);
}

void BackgroundWork::end()
{
    owners_.pop_back();
    if (--depth_ > 0)
        return;
    restoreCursors();
    // Input that reached the program while the window thread filled a list
    // after the last worker step is still queued: it is dropped in the next
    // passes of the event loop before the windows take input again.
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation] { finish(generation, 1); });
}

void BackgroundWork::finish(quint64 generation, int passesLeft)
{
    if (depth_ > 0 || generation != generation_)
        return;
    if (passesLeft > 0) {
        QTimer::singleShot(0, this, [this, generation, passesLeft] { finish(generation, passesLeft - 1); });
        return;
    }
    if (currentLoopLevel() > startLoopLevel_) {
        // The code that ran the command went on into a nested loop (a message
        // box's exec): closing or deleting its windows now would pull them
        // from under it. Held until that loop has returned.
        QTimer::singleShot(kNestedLoopPollMs, this, [this, generation] { finish(generation, 0); });
        return;
    }
    engaged_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    workDialogs_.clear();
    if (!quitting_)
        stop_ = false;

    std::vector<QPointer<QObject>> deletes;
    deletes.swap(deleteLater_);

    // Deleted here rather than posted again: Qt drops a second deleteLater()
    // of an object that has other events queued. Nothing runs on them now.
    for (const QPointer<QObject>& object : deletes)
        delete object.data();
    std::vector<QPointer<QWidget>> closes;
    closes.swap(closeLater_);
    std::vector<QPointer<QTimer>> missed;
    missed.swap(missedTicks_);
    const bool mainWindowCloses = mainWindow_ && std::find(closes.begin(), closes.end(), mainWindow_) != closes.end();
    for (const QPointer<QWidget>& window : closes) {
        if (window)
            window->close();
    }
    if (mainWindowCloses || quitting_)
        return;  // nothing more starts in a program that ends
    for (const QPointer<QTimer>& timer : missed) {
        if (timer && timer->isActive())
            QCoreApplication::postEvent(timer, new QTimerEvent(timer->timerId()));
    }
    emit idle();
}

void BackgroundWork::runOnWorker(const std::function<void()>& work)
{
    const Command command(*this);
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker->setObjectName(QStringLiteral("BackgroundWork"));

    bool ended = false;
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, [&] {
        ended = true;
        wait.quit();
    });
    worker->start();
    if (!quitting_)
        wait.exec();
    if (!ended) {
        // The program is quitting, so its event loops return at once: the
        // work is stopped and waited for here, its reports still applied so
        // that a full queue cannot hold the worker.
        quitting_ = true;
        stop_ = true;
        while (!worker->wait(QDeadlineTimer(10)))
            applyQueued();
    }
    worker->wait();
    delete worker;
    applyQueued();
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
    if (key != 0 && !queue_.empty() && queue_.back().key == key) {
        queue_.back().apply = std::move(update);
        return;
    }
    roomLeft_.wait(lock, [this] { return queue_.size() < kMaxQueuedUpdates; });
    queue_.push_back({key, std::move(update)});
    if (queue_.size() == 1)
        QMetaObject::invokeMethod(this, &BackgroundWork::applyQueued, Qt::QueuedConnection);
}

void BackgroundWork::applyQueued()
{
    std::deque<Update> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    roomLeft_.notify_all();
    for (Update& update : batch)
        update.apply();
}

bool BackgroundWork::stopsOnClose(const QObject* window) const
{
    if (window == mainWindow_)
        return true;
    return std::find(owners_.begin(), owners_.end(), window) != owners_.end();
}

bool BackgroundWork::keptAlive(const QObject* object) const
{
    // The code waiting for the work runs on these objects.
    for (const QObject* kept = this; kept; kept = kept->parent()) {
        if (kept == object)
            return true;
    }
    for (const QPointer<QWidget>& owner : owners_) {
        for (const QObject* kept = owner.data(); kept; kept = kept->parent()) {
            if (kept == object)
                return true;
        }
    }
    return object == mainWindow_;
}

bool BackgroundWork::takesInput(QObject* receiver) const
{
    if (workDialogs_.empty())
        return false;
    QWidget* window = nullptr;
    if (receiver->isWidgetType()) {
        window = static_cast<QWidget*>(receiver)->window();
    } else if (receiver->isWindowType()) {
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (static_cast<QObject*>(topLevel->windowHandle()) == receiver)
                window = topLevel;
        }
    }
    // A popup of a dialog (a combo box's list) belongs to the dialog.
    while (window) {
        if (std::find(workDialogs_.begin(), workDialogs_.end(), window) != workDialogs_.end())
            return true;
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    }
    return false;
}

void BackgroundWork::noteShown(QWidget* window, bool shown)
{
    const auto listed = std::find(workDialogs_.begin(), workDialogs_.end(), window);
    if (shown && listed == workDialogs_.end() && engaged_ && window->windowModality() != Qt::NonModal) {
        // Opened by the work itself, or by the code that ran it before that
        // has settled (nothing else can open a window now): it takes its
        // answer, with the ordinary pointer over it.
        workDialogs_.emplace_back(window);
        if (depth_ > 0) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            ++arrowOverrides_;
        }
    } else if (!shown && listed != workDialogs_.end()) {
        workDialogs_.erase(listed);
        if (arrowOverrides_ > 0) {
            QApplication::restoreOverrideCursor();
            --arrowOverrides_;
        }
    }
}

bool BackgroundWork::eventFilter(QObject* watched, QEvent* event)
{
    if (!engaged_)
        return false;
    switch (event->type()) {
    case QEvent::Timer: {
        auto held = std::find_if(heldTimers_.begin(), heldTimers_.end(),
                                 [watched](const HeldTimer& h) { return h.timer == watched; });
        if (held == heldTimers_.end())
            return false;
        addOnce(missedTicks_, held->timer.data());
        if (held->onHeldTick)
            held->onHeldTick();
        return true;
    }
    case QEvent::Close:
        if (depth_ > 0 && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()
            && stopsOnClose(watched)) {
            event->ignore();
            requestStop();
            addOnce(closeLater_, static_cast<QWidget*>(watched));
            return true;
        }
        return false;
    case QEvent::DeferredDelete:
        if (depth_ > 0 && keptAlive(watched)) {
            addOnce(deleteLater_, watched);
            return true;
        }
        return false;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            noteShown(static_cast<QWidget*>(watched), event->type() == QEvent::Show);
        return false;
    default:
        break;
    }
    return isUserInput(event) && !takesInput(watched);
}

RelayedPanels::RelayedPanels(BackgroundWork& work, StatusPanels& panels, ProgressSink& progress)
    : work_(work), panels_(panels), progress_(progress)
{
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
    work_.post(panel, [this, panel, text] { panels_.setPanelText(panel, text); });
}

QString RelayedPanels::panelText(int panel) const
{
    std::lock_guard lock(mutex_);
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
    work_.post(kProgressVisible, [this, visible] { progress_.setProgressVisible(visible); });
}

}  // namespace corvatrix
