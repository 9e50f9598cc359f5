#pragma once

#include "services.h"

#include <QPointer>
#include <QWidget>

namespace corvatrix {

// Message boxes and pickers of the desktop.
class QtPrompts : public Prompts {
public:
    Answer message(const QString& text, Icon icon, Buttons buttons) override;
    std::optional<QString> pickFolder(const QString& title) override;
    std::optional<QString> pickOpenFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                        const QString& title) override;
    std::optional<QString> pickSaveFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                        const QString& title) override;
};

// Opens files and addresses with the desktop's default application, through
// the freedesktop.org tools (xdg-open, xdg-mime) where they are installed.
class DesktopShellOpener : public ShellOpener {
public:
    bool open(const QUrl& url, Show show) override;
    // Asks xdg-mime for the type's default application. When the desktop
    // cannot be asked, the answer is yes and opening decides.
    bool hasApplicationFor(const QString& mimeType) override;
};

class BackgroundWork;

// Opens a file or address with the desktop's application for its MIME type
// ("x-scheme-handler/https" for an address). The desktop is asked first, in a
// command of its own (owner: the window whose handler opens it; none: the
// main window's). Where it has no application, the user is told once, with
// the file or address named, and nothing is started. True when handed on.
bool openWithDesktop(BackgroundWork& work, ShellOpener& shell, Prompts& prompts, const QUrl& url,
                     const QString& mimeType, ShellOpener::Show show, QWidget* owner = nullptr);

// The hourglass for the life of a command.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A dialog's title bar: its title and a close button, no minimise or maximise.
void useDialogTitleBar(QWidget* window);

// Name filters for a file dialog: "Text File (*.txt)", "All Files (*)".
QStringList qtNameFilters(const QList<FileFilter>& filters);

}  // namespace corvatrix
