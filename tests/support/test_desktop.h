#pragma once

// A desktop of a test's own: the XDG folders lie in a temporary folder, so
// that the real xdg-mime and xdg-open answer from what the test registers
// there, and the registered "application" only notes each file or address it
// is started on.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace corvatrix::test {

class TestDesktop {
public:
    TestDesktop()
    {
        for (const char* folder : {"data/applications", "config", "system-data", "system-config", "cache"})
            QDir().mkpath(dir_.filePath(QLatin1String(folder)));
        set("XDG_DATA_HOME", path("data"));
        set("XDG_CONFIG_HOME", path("config"));
        set("XDG_DATA_DIRS", path("system-data"));
        set("XDG_CONFIG_DIRS", path("system-config"));
        set("XDG_CACHE_HOME", path("cache"));
        // xdg-open looks for a desktop's applications only where there is a display.
        set("DISPLAY", ":99");
        // The freedesktop.org way, whichever desktop the test runs under.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_MENU_PREFIX", "BROWSER"})
            set(name, std::nullopt);
    }
    ~TestDesktop()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Registers the noting application for files of the MIME type (or
    // addresses of an "x-scheme-handler/..." type), beside the earlier ones.
    void registerApplication(const QString& mimeType)
    {
        const QString opener = path("note-opened");
        write(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + path("opened.txt").toUtf8() + "'\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        types_.append(mimeType);
        write(path("data/applications/corvatrix-test-sheet.desktop"),
              "[Desktop Entry]\nType=Application\nName=Test Sheet\nExec=" + opener.toUtf8() + " %f\nMimeType="
                  + types_.join(u';').toUtf8() + ";\n");
    }

    // The files the application was started on, in order.
    QStringList opened() const
    {
        QFile file(path("opened.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

private:
    void set(const char* name, const std::optional<QString>& value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        f.write(bytes);
    }

    QTemporaryDir dir_;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
    QStringList types_;
};

}  // namespace corvatrix::test
