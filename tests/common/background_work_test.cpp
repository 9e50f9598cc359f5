// Work on a worker thread while the window thread keeps handling its events.

#include "background_work.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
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

// A click during work is not handled inside it, but once it has ended.
TEST(BackgroundWork, HoldsBackInputUntilTheWorkHasEnded)
{
    BackgroundWork work;
    QPushButton button(QStringLiteral("Command"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicks(&button, &QPushButton::clicked);
    std::atomic<bool> clicked{false};
    int clicksDuringWork = -1;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        clicksDuringWork = int(clicks.size());
        clicked = true;
    });
    work.run([&] { waitOnWorker(clicked); });
    EXPECT_EQ(clicksDuringWork, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 2; })) << "held, not lost";
}

// A tick that falls due during work follows once, after it.
TEST(BackgroundWork, HeldTimerTicksOnceAfterTheWork)
{
    BackgroundWork work;
    QTimer timer;
    timer.setInterval(1);
    work.holdTicks(&timer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    std::atomic<bool> timePassed{false};
    QTimer probe;  // not held: shows that several of the held timer's intervals went by
    int probeTicks = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (++probeTicks == 5)
            timePassed = true;
    });
    timer.start();
    probe.start(2);
    work.run([&] { waitOnWorker(timePassed); });
    EXPECT_EQ(ticks, 0);
    // The held tick waits in the queue; the timer's own next ticks do not go that way.
    QCoreApplication::sendPostedEvents(&timer, QEvent::Timer);
    EXPECT_EQ(ticks, 1);
}

TEST(BackgroundWork, FailureOfTheWorkReachesTheCaller)
{
    BackgroundWork work;
    EXPECT_THROW(work.run([]() -> int { throw std::runtime_error("disk gone"); }), std::runtime_error);
    EXPECT_FALSE(work.busy());
}
