#pragma once

// Stand-ins for the user and the desktop: queued answers, recorded questions.

#include "services.h"

#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace corvatrix::test {

class ScriptedPrompts : public Prompts {
public:
    struct Message {
        QString text;
        Icon icon;
        Buttons buttons;
    };

    void setNextAnswer(Answer answer) { answers_.push_back(answer); }
    // nullopt answers as a cancel.
    void setNextFolder(const std::optional<QString>& folder) { folders_.push_back({folder.has_value(), folder.value_or(QString())}); }
    // Open and save dialogs both take from this one queue, in the order the program asks.
    void setNextFileName(const std::optional<QString>& file) { files_.push_back({file.has_value(), file.value_or(QString())}); }

    Answer message(const QString& text, Icon icon, Buttons buttons) override
    {
        messages.push_back({text, icon, buttons});
        // The message is recorded before the hook, so whileShown already finds it in messages.
        if (whileShown)
            whileShown();
        // With nothing queued, a YesNo box answers Yes and any other button set Ok, so an
        // unscripted test takes the accepting path.
        if (answers_.empty())
            return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::optional<QString> pickFolder(const QString& title) override
    {
        folderTitles.append(title);
        return take(folders_);
    }
    std::optional<QString> pickOpenFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                        const QString& title) override
    {
        fileRequests.push_back({initialFolder, filters, title, false});
        return take(files_);
    }
    std::optional<QString> pickSaveFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                        const QString& title) override
    {
        fileRequests.push_back({initialFolder, filters, title, true});
        return take(files_);
    }

    struct FileRequest {
        QString initialFolder;
        QList<FileFilter> filters;
        QString title;
        bool save = false;  // a file to write
    };
    std::vector<Message> messages;
    // Runs while a message box is "open", to look at the program meanwhile.
    std::function<void()> whileShown;
    QStringList folderTitles;
    std::vector<FileRequest> fileRequests;

private:
    // chosen false marks a queued cancel; path is then empty and never returned.
    struct Pick {
        bool chosen;
        QString path;
    };
    static std::optional<QString> take(std::deque<Pick>& queue)
    {
        // An empty queue and a queued cancel give the same nullopt, so running out of script looks
        // like a cancel.
        if (queue.empty())
            return std::nullopt;
        const Pick pick = queue.front();
        queue.pop_front();
        if (!pick.chosen)
            return std::nullopt;
        return pick.path;
    }

    std::deque<Answer> answers_;
    std::deque<Pick> folders_;
    std::deque<Pick> files_;
};

class RecordingShellOpener : public ShellOpener {
public:
    bool open(const QUrl& url, Show show) override
    {
        // Recorded even when canOpen is false, so a refused open still shows in opened.
        opened.push_back({url, show});
        return canOpen;
    }
    bool hasApplicationFor(const QString& mimeType) override
    {
        askedTypes.append(mimeType);
        if (whileAsked)
            whileAsked();
        return hasApplication;
    }
    std::vector<std::pair<QUrl, Show>> opened;
    bool canOpen = true;  // false: the desktop has nothing to open it with
    QStringList askedTypes;
    bool hasApplication = true;
    std::function<void()> whileAsked;  // runs where the desktop is asked: on the worker
};

}  // namespace corvatrix::test
