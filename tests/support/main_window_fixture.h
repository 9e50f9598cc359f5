#pragma once

// A main window over temporary program and config folders, with the user and
// the desktop stood in for.

#include "background_work.h"
#include "http_get.h"
#include "main_window.h"
#include "smtp_mail.h"
#include "report_list.h"
#include "support/test_network.h"
#include "support/test_services.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace corvatrix::test {

// Answers GETs from a table; lets a test look at the window while it "waits".
class TableHttpGet : public HttpGet {
public:
    HttpResult get(const QString& url) override
    {
        urls.append(url);
        if (during)
            during();
        return next;
    }
    HttpResult next;
    QStringList urls;
    std::function<void()> during;
};

class MainWindowFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RecordingShellOpener shell;
    ShellOpener* desktopShell = nullptr;  // the real desktop in its place, when set
    Prompts* desktopPrompts = nullptr;    // real message boxes in place of the answers, when set
    TableHttpGet http;
    HttpGet* realHttp = nullptr;  // a real transfer in its place, when set
    std::unique_ptr<SmtpMailSender> mail;
    ScriptedBrowser browser;
    ScriptedDirectory directory;
    std::function<QDateTime()> clock;  // the schedule's clock when set
    QPointer<MainWindow> window;
    int kernelMajor = 5;
    QString makerAddress = QStringLiteral("http://updates.test");  // the maker's web server

    QString programFolder() const { return dir.filePath(QStringLiteral("program")); }
    QString dataFolder() const { return dir.filePath(QStringLiteral("data")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/corvatrix.ini")); }
    SettingsStore store() const { return SettingsStore(settingsPath()); }

    void SetUp() override
    {
        QDir().mkpath(programFolder());
        QDir().mkpath(dataFolder());
    }

    MainWindow* start()
    {
        AppContext c;
        c.programFolder = programFolder();
        c.dataFolder = dataFolder();
        c.settingsPath = settingsPath();
        c.prompts = desktopPrompts ? desktopPrompts : &prompts;
        c.shell = desktopShell ? desktopShell : &shell;
        c.http = realHttp ? realHttp : &http;
        // Made now, so that it takes the CA file a test has named.
        mail = std::make_unique<SmtpMailSender>();
        c.mail = mail.get();
        c.browser = &browser;
        c.directory = [this](std::optional<DirectoryLogon> logon) { return directory.make(std::move(logon)); };
        if (clock)
            c.clock = clock;
        c.makerServer = makerAddress;
        c.kernelMajor = kernelMajor;
        window = new MainWindow(c);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Start-up puts the store right in a command of its own.
        settle();
        return window;
    }

    // Waits until the window takes input again after a command.
    void settle() const
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window || window->backgroundWork().settled(); }));
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (window)
            window->close();
        flushDeletes();
    }

    // A menu or popup menu item by its control name.
    QAction* menuItem(const QString& name) const
    {
        auto* item = window->findChild<QAction*>(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A file the program writes into the data folder ("alertpatterns.txt", ...).
    QByteArray dataFile(const char* name) const
    {
        QFile f(dataFolder() + u'/' + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeDataFile(const char* name, const QByteArray& bytes) const
    {
        QFile f(dataFolder() + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The item texts of a list of the main window, in order.
    QStringList listItems(const char* name) const
    {
        auto* list = child<ReportList>(name);
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out.append(list->itemText(r));
        return out;
    }
};

}  // namespace corvatrix::test
