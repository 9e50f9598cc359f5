#pragma once

// Small interfaces through which the logic reports and asks, so that engines run
// without windows and tests can stand in for the user.

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvatrix {

// The five panels of the main window's status bar, numbered 1 to 5.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual QString panelText(int panel) const = 0;
};

// The main window's progress bar.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual int progressValue() const = 0;
    virtual int progressMaximum() const = 0;
    virtual void setProgressVisible(bool visible) = 0;
};

// Lets waiting window events run at the points where a command allows it.
using YieldFn = std::function<void()>;

// One entry of an open-file dialog's list: a description and its pattern.
struct FileFilter {
    QString description;
    QString pattern;
    bool operator==(const FileFilter&) const = default;
};

// Message boxes and pickers. Windows use the real one; tests queue answers.
class Prompts {
public:
    enum class Icon { Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;
    virtual Answer message(const QString& text, Icon icon, Buttons buttons = Buttons::Ok) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> pickFolder(const QString& title) = 0;
    virtual std::optional<QString> pickOpenFile(const QString& initialFolder,
                                                const QList<FileFilter>& filters,
                                                const QString& title) = 0;
    // The same for a file to write: the dialog's button says so.
    virtual std::optional<QString> pickSaveFile(const QString& initialFolder,
                                                const QList<FileFilter>& filters,
                                                const QString& title) = 0;
};

// Hands files and addresses to the desktop; never a command line.
class ShellOpener {
public:
    enum class Show { Normal, Maximised };
    virtual ~ShellOpener() = default;
    // False when the desktop has nothing to hand it to.
    virtual bool open(const QUrl& url, Show show = Show::Normal) = 0;
    // Whether the desktop has an application for files of this MIME type.
    // It may start a helper program and wait for it: call it off the window
    // thread.
    virtual bool hasApplicationFor(const QString& mimeType) = 0;
};

}  // namespace corvatrix
