#include "about_window.h"
#include "program_info.h"
#include "support/main_window_fixture.h"
#include "support/paint_watch.h"
#include "support/window_system.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QThread>

#include <atomic>

using namespace corvatrix;
using corvatrix::test::MainWindowFixture;
using corvatrix::test::PaintWatch;

namespace {
class AboutUpdateTest : public MainWindowFixture {};
}  // namespace

TEST_F(AboutUpdateTest, LinksShowTheHandAndOpenThroughTheDesktop)
{
    start();
    window->Activate();
    AboutWindow* about = window->aboutWindow();
    menuItem(QStringLiteral("About"))->trigger();
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About");
    for (const char* name : {"Label2", "Label5", "Label7", "lblHome"}) {
        auto* link = about->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->cursor().shape(), Qt::BitmapCursor) << name;  // the hand picture
        QTest::mouseClick(link, Qt::LeftButton);
    }
    EXPECT_EQ(about->cursor().shape(), Qt::ArrowCursor);
    ASSERT_EQ(shell.opened.size(), 4u);
    EXPECT_EQ(shell.opened[0].first.scheme(), "mailto");
    EXPECT_EQ(shell.opened[3].first, QUrl(makerServer()));  // the web site: https unless the build says otherwise
    EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("Label4"))->text().isEmpty());

    // Closing discards it; the next activation loads it again with the text.
    QPointer<AboutWindow> old = about;
    about->close();
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    window->Activate();
    EXPECT_TRUE(window->aboutWindow()->productInformation().contains(QStringLiteral("Version:\t1.3.0")));
}

namespace {
Qt::CursorShape overrideShape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}
}  // namespace

TEST_F(AboutUpdateTest, UpdateCheckReportsAndClearsThePanel)
{
    start();
    QCoreApplication::processEvents();
    // The fetch waits until the window has painted the text: a window thread
    // blocked by the fetch never would.
    PaintWatch watch(child<QLabel>("st1Panel1"), QStringLiteral("Checking For Update..."));
    bool shownDuringFetch = false;
    http.during = [&] {
        for (int i = 0; i < 20000 && !watch.painted; ++i)
            QThread::msleep(1);
        shownDuringFetch = watch.painted;
    };
    // The box is read with the hourglass still up and the text still shown.
    QString panelDuringBox;
    Qt::CursorShape pointerDuringBox = Qt::ArrowCursor;
    prompts.whileShown = [&] {
        panelDuringBox = window->panelText(1);
        pointerDuringBox = overrideShape();
    };
    http.next.ok = true;
    http.next.httpStatus = 200;
    http.next.body = "1.3.1";
    menuItem(QStringLiteral("chkupdate"))->trigger();
    EXPECT_TRUE(shownDuringFetch) << "the text must be on screen while the fetch runs";
    EXPECT_EQ(watch.pointer, Qt::WaitCursor);
    EXPECT_EQ(panelDuringBox, "Checking For Update...");
    EXPECT_EQ(pointerDuringBox, Qt::WaitCursor);
    EXPECT_EQ(window->panelText(1), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(http.urls.size(), 1);
    EXPECT_EQ(http.urls[0], "http://updates.test/downloads/zovupdate.txt");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              "Update Available!\nYou are using version 1.3.0, Update Version is 1.3.1\n"
              "Please Visit Quarnvel for Downloading Update");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(window->lastRunningVersion(), "1.3.0");
    EXPECT_EQ(window->lastLatestVersion(), "1.3.1");

    http.next = {};
    http.next.error = QStringLiteral("Couldn't connect to server");
    menuItem(QStringLiteral("chkupdate"))->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].icon, Prompts::Icon::Warning);
    EXPECT_TRUE(prompts.messages[1].text.contains(QStringLiteral("Couldn't connect to server")));
    EXPECT_EQ(window->panelText(1), "");
}

namespace {
// The real transfer, with what it gave kept for the test.
class KeptCurlGet : public CurlHttpGet {
public:
    using CurlHttpGet::CurlHttpGet;
    HttpResult get(const QString& url) override
    {
        last = CurlHttpGet::get(url);
        return last;
    }
    HttpResult last;
};
}  // namespace

// The main window closed by the window system while the update server has
// taken the connection and never answers: the transfer is abandoned rather
// than left to its time-out, no box is shown, and the program's window goes.
TEST_F(AboutUpdateTest, ClosingDuringTheCheckAbandonsAServerThatNeverAnswers)
{
    QTcpServer silent;  // takes the connection, never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Longer than the test may take: only the close can end the transfer.
    KeptCurlGet transfer(60);
    realHttp = &transfer;
    makerAddress = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    start();
    bool closeSent = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        test::requestClose(window);
        closeSent = true;
    });
    menuItem(QStringLiteral("chkupdate"))->trigger();
    EXPECT_TRUE(closeSent);
    EXPECT_FALSE(transfer.last.ok);
    EXPECT_EQ(transfer.last.error.toStdString(), "Stopped: Corvatrix is closing");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        flushDeletes();
        return window.isNull();
    }));
    EXPECT_TRUE(prompts.messages.empty());
}
