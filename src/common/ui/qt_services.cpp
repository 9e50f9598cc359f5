#include "qt_services.h"

#include "background_work.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

namespace corvatrix {

namespace {
const QString kBoxTitle = QStringLiteral("Corvatrix");
// The exit status of the xdg tools when they did what was asked and it failed.
constexpr int kXdgActionFailed = 4;
}

Prompts::Answer QtPrompts::message(const QString& text, Icon icon, Buttons buttons)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: boxIcon = QMessageBox::Information; break;
    case Icon::Warning: boxIcon = QMessageBox::Warning; break;
    case Icon::Critical: boxIcon = QMessageBox::Critical; break;
    case Icon::Question: boxIcon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == Buttons::OkCancel)
        set = QMessageBox::Ok | QMessageBox::Cancel;
    else if (buttons == Buttons::YesNo)
        set = QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(boxIcon, kBoxTitle, text, set, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Ok;
    }
}

std::optional<QString> QtPrompts::pickFolder(const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

namespace {

std::optional<QString> pickFile(QFileDialog::AcceptMode mode, const QString& initialFolder,
                                const QList<FileFilter>& filters, const QString& title)
{
    QFileDialog dialog(QApplication::activeWindow(), title, initialFolder);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    // The caller adds its own extension, so the name chosen here is not the file replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(qtNameFilters(filters));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> QtPrompts::pickOpenFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                               const QString& title)
{
    return pickFile(QFileDialog::AcceptOpen, initialFolder, filters, title);
}

std::optional<QString> QtPrompts::pickSaveFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                               const QString& title)
{
    return pickFile(QFileDialog::AcceptSave, initialFolder, filters, title);
}

bool DesktopShellOpener::open(const QUrl& url, Show)
{
    // The desktop decides the window state. xdg-open is what Qt itself
    // starts on a Linux desktop; starting it here makes it the same tool
    // that hasApplicationFor asks, whichever window-system plugin runs.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    QProcess opener;
    opener.setProgram(xdgOpen);
    opener.setArguments({target});
    opener.setStandardInputFile(QProcess::nullDevice());
    return opener.startDetached();
}

bool DesktopShellOpener::hasApplicationFor(const QString& mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Desktops answer from their own databases, which can take a moment.
    if (!query.waitForFinished(30000)) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit)
        return true;
    switch (query.exitCode()) {
    case 0: return !QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().isEmpty();
    case kXdgActionFailed: return false;  // asked, and none was found
    default: return true;                 // the desktop could not be asked
    }
}

bool openWithDesktop(BackgroundWork& work, ShellOpener& shell, Prompts& prompts, const QUrl& url,
                     const QString& mimeType, ShellOpener::Show show, QWidget* owner)
{
    // The desktop answers through a helper program: a long step like any other.
    const BackgroundWork::Command command(work, owner);
    const bool known = work.run([&shell, &mimeType] { return shell.hasApplicationFor(mimeType); });
    if (known && shell.open(url, show))
        return true;
    const QString target = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    prompts.message(QStringLiteral("The desktop has no application to open %1").arg(target), Prompts::Icon::Warning);
    return false;
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void useDialogTitleBar(QWidget* window)
{
    // Without the customise hint, window managers offer every button.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QStringList qtNameFilters(const QList<FileFilter>& filters)
{
    QStringList out;
    for (const FileFilter& f : filters) {
        // "*.*" means every file here, names without a dot included.
        const QString pattern = f.pattern == QLatin1String("*.*") ? QStringLiteral("*") : f.pattern;
        QString description = f.description;
        const qsizetype paren = description.lastIndexOf(u'(');
        if (paren > 0 && description.endsWith(u')'))
            description = description.left(paren).trimmed();
        out.append(description + QStringLiteral(" (") + pattern + u')');
    }
    return out;
}

}  // namespace corvatrix
