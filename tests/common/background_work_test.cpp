// Work on a worker thread while the window thread keeps handling its events.

#include "background_work.h"
#include "support/window_system.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace corvatrix;

namespace {

// Waits on the worker until the window thread has done something; a window
// thread that stopped handling events makes the wait give up.
bool waitOnWorker(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A shown top-level window that goes when it is closed, as the main window does.
QPointer<QWidget> shownWindowDeletedOnClose()
{
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

}  // namespace

TEST(BackgroundWork, WindowThreadHandlesEventsWhileWorkRuns)
{
    BackgroundWork work;
    std::atomic<bool> ticked{false};
    QTimer::singleShot(0, [&] { ticked = true; });
    const int result = work.run([&] { return waitOnWorker(ticked) ? 42 : -1; });
    EXPECT_EQ(result, 42) << "a timer of the window thread fired while the worker waited for it";
    EXPECT_FALSE(work.busy());
}

TEST(BackgroundWork, ReportsArriveInOrderAndOnTheWindowThread)
{
    BackgroundWork work;
    QStringList applied;
    bool allOnWindowThread = true;
    auto record = [&](const QString& text) {
        return [&, text] {
            allOnWindowThread = allOnWindowThread && QThread::currentThread() == qApp->thread();
            applied.append(text);
        };
    };
    work.run([&] {
        work.post(1, record(QStringLiteral("panel 1: a")));
        work.post(3, record(QStringLiteral("panel 3: 1")));
        work.post(3, record(QStringLiteral("panel 3: 2")));  // replaces the count before it
        work.post(1, record(QStringLiteral("panel 1: b")));
        work.post(3, record(QStringLiteral("panel 3: 3")));
        // Far more than the queue holds: the worker waits for the window.
        for (int i = 0; i < 20000; ++i)
            work.post(i % 2 ? 10 : 11, record(QString::number(i)));
    });
    // A count may have been shown before the next one replaced it, or not.
    const qsizetype replaced = applied.indexOf(QStringLiteral("panel 3: 1"));
    if (replaced >= 0) {
        EXPECT_EQ(applied.value(replaced + 1), "panel 3: 2");
        applied.removeAt(replaced);
    }
    ASSERT_EQ(applied.size(), 4 + 20000) << "every report is applied before run() returns";
    EXPECT_EQ(applied.mid(0, 5), (QStringList{"panel 1: a", "panel 3: 2", "panel 1: b", "panel 3: 3", "0"}));
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(applied[4 + i], QString::number(i));
    EXPECT_TRUE(allOnWindowThread);
}

TEST(BackgroundWork, RelayedPanelsForwardWritesAndAnswerReads)
{
    struct Window : StatusPanels, ProgressSink {
        QString texts[5];
        int value = 0, maximum = 100;
        bool visible = false;
        void setPanelText(int panel, const QString& text) override { texts[panel - 1] = text; }
        QString panelText(int panel) const override { return texts[panel - 1]; }
        void setProgressMaximum(int m) override { maximum = m; }
        void setProgressValue(int v) override { value = v; }
        int progressValue() const override { return value; }
        int progressMaximum() const override { return maximum; }
        void setProgressVisible(bool v) override { visible = v; }
    } window;
    window.texts[3] = QStringLiteral("3 hosts");
    BackgroundWork work;
    RelayedPanels relay(work, window, window);
    QString seenPanel4;
    work.run([&] {
        seenPanel4 = relay.panelText(4);
        relay.setPanelText(1, QStringLiteral("Processing Host: alpha"));
        relay.setProgressMaximum(7);
        relay.setProgressValue(5);
        relay.setProgressVisible(true);
    });
    EXPECT_EQ(seenPanel4, "3 hosts");
    EXPECT_EQ(window.texts[0], "Processing Host: alpha");
    EXPECT_EQ(window.maximum, 7);
    EXPECT_EQ(window.value, 5);
    EXPECT_TRUE(window.visible);
}

// Clicks and keys made during work, sent to a widget or queued by the window
// system, are dropped: neither handled inside the work nor once it has ended.
TEST(BackgroundWork, DropsInputMadeDuringWork)
{
    BackgroundWork work;
    QPushButton button(QStringLiteral("Command"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    std::atomic<bool> clicked{false};
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        test::windowSystemClick(&button, button.rect().center());
        test::windowSystemKey(&button, Qt::Key_Space);
        // The queued ones arrive with the next passes of the loop.
        QTimer::singleShot(20, [&] { clicked = true; });
    });
    bool busyPointer = false;
    work.run([&] {
        waitOnWorker(clicked);
        work.post(0, [&] { busyPointer = QApplication::overrideCursor() != nullptr; });
    });
    EXPECT_TRUE(busyPointer);
    // Another click queued as the work ends, before the window takes input again.
    test::windowSystemClick(&button, button.rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.settled(); }));
    QTest::qWait(50);
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1) << "input is taken again once the work has ended";
}

// A dialog that the work itself opens takes its answer, with the ordinary pointer.
TEST(BackgroundWork, ADialogTheWorkOpensTakesItsAnswer)
{
    BackgroundWork work;
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const BackgroundWork::Command command(work, &owner);
    work.run([] {});
    QDialog box(&owner);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    Qt::CursorShape pointer = Qt::BusyCursor;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        pointer = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BusyCursor;
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(pointer, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "busy again once it is gone";
}

// The window system's close request to the main window stops the work, and
// the window closes once the work has ended, not before.
TEST(BackgroundWork, CloseRequestStopsTheWorkAndClosesAfterIt)
{
    BackgroundWork work;
    const QPointer<QWidget> mainWindow = shownWindowDeletedOnClose();
    work.setMainWindow(mainWindow);
    // A window shown during the work, as the reachability check shows one.
    auto* checking = new QDialog(mainWindow);
    checking->show();
    QTimer::singleShot(0, [&] { test::requestClose(mainWindow); });
    std::atomic<bool> stopped{false};
    work.run([&] {
        while (!work.stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
    });
    EXPECT_TRUE(stopped);
    ASSERT_TRUE(mainWindow) << "kept while the command that waited for the work ends";
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mainWindow.isNull();
    }));
    EXPECT_FALSE(work.stopRequested()) << "cleared for the next command";
}

// A close held during work is carried out once control is back in the event
// loop where the command began, not inside a message box the code after the
// work opens: the box's parent, a window deleted on close, stays until the box
// has been answered (the box takes its answer meanwhile).
TEST(BackgroundWork, AHeldCloseWaitsForABoxOpenedAfterTheWork)
{
    BackgroundWork work;
    const QPointer<QWidget> mainWindow = shownWindowDeletedOnClose();
    work.setMainWindow(mainWindow);
    QEventLoop programLoop;
    QObject::connect(mainWindow, &QObject::destroyed, &programLoop, &QEventLoop::quit);
    QTimer::singleShot(20000, &programLoop, &QEventLoop::quit);
    bool shownWithTheBox = false;
    bool shownAfterTheBox = false;
    int answer = 0;
    // A click's handler, run by the program's event loop.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { test::requestClose(mainWindow); });
        work.run([&] {
            while (!work.stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Corvatrix"), QStringLiteral("Cannot"), QMessageBox::Ok,
                        mainWindow);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            // Passes of the box's loop, where the close would be carried out too early.
            for (int pass = 0; pass < 5; ++pass)
                QCoreApplication::processEvents();
            shownWithTheBox = mainWindow && mainWindow->isVisible();
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        answer = box.exec();
        shownAfterTheBox = mainWindow && mainWindow->isVisible();
    });
    programLoop.exec();
    EXPECT_TRUE(shownWithTheBox);
    EXPECT_EQ(answer, QMessageBox::Ok) << "the box took its answer";
    EXPECT_TRUE(shownAfterTheBox);
    EXPECT_TRUE(mainWindow.isNull()) << "closed once the handler had returned";
    EXPECT_TRUE(work.settled());
}

// The window whose command runs, closed or deleted from code in the middle of
// its work, stays until the command has ended: the code after run() goes on
// on a live object.
TEST(BackgroundWork, AWindowGoesOnlyOnceItsCommandHasEnded)
{
    const std::pair<const char*, std::function<void(QWidget*)>> ways[] = {
        {"close", [](QWidget* w) { w->close(); }},
        {"window-system close", [](QWidget* w) { test::requestClose(w); }},
        {"deleteLater", [](QWidget* w) { w->deleteLater(); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        BackgroundWork work;
        const QPointer<QWidget> owner = shownWindowDeletedOnClose();
        bool aliveAfterWork = false;
        {
            const BackgroundWork::Command command(work, owner);
            QTimer::singleShot(0, [&, end = end] { end(owner); });
            std::atomic<bool> ended{false};
            QTimer::singleShot(30, [&] { ended = true; });
            work.run([&] { waitOnWorker(ended); });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveAfterWork = !owner.isNull() && owner->objectName().isEmpty();
        }
        EXPECT_TRUE(aliveAfterWork);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return owner.isNull();
        }));
    }
}

// Quitting in the middle of work stops it; run() returns even when the worker
// posts far more than the queue holds.
TEST(BackgroundWork, QuittingDuringWorkStopsItAndReturns)
{
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned) {
            std::fprintf(stderr, "run() did not return after the program quit\n");
            std::abort();
        }
    });
    BackgroundWork work;
    int applied = 0;
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    work.run([&] {
        for (int i = 0; i < 20000; ++i)
            work.post(0, [&] { ++applied; });
        while (!work.stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    returned = true;
    watchdog.join();
    EXPECT_EQ(applied, 20000);
    EXPECT_TRUE(work.stopRequested());
    // The test program goes on: an event loop that ran to its end lets loops run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Ticks that fall due during work follow once, after it, and are told as they fall due.
TEST(BackgroundWork, HeldTimerTicksOnceAfterTheWork)
{
    BackgroundWork work;
    QTimer timer;
    timer.setInterval(3600 * 1000);
    int held = 0;
    work.holdTicks(&timer, [&] { ++held; });
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    std::atomic<bool> fallenDue{false};
    QTimer::singleShot(0, [&] {
        // Two intervals go by during the work.
        QCoreApplication::postEvent(&timer, new QTimerEvent(timer.timerId()));
        QCoreApplication::postEvent(&timer, new QTimerEvent(timer.timerId()));
        QTimer::singleShot(10, [&] { fallenDue = true; });
    });
    work.run([&] { waitOnWorker(fallenDue); });
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(held, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.settled(); }));
    QCoreApplication::sendPostedEvents(&timer, QEvent::Timer);
    EXPECT_EQ(ticks, 1);
}

TEST(BackgroundWork, FailureOfTheWorkReachesTheCaller)
{
    BackgroundWork work;
    EXPECT_THROW(work.run([]() -> int { throw std::runtime_error("disk gone"); }), std::runtime_error);
    EXPECT_FALSE(work.busy());
}
