#pragma once

// Stand-ins for the user and the desktop: queued answers, recorded questions.

#include "services.h"

#include <QStringList>
#include <QUrl>

#include <deque>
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
    void setNextFolder(std::optional<QString> folder) { folders_.push_back(std::move(folder)); }
    void setNextFileName(std::optional<QString> file) { files_.push_back(std::move(file)); }

    Answer message(const QString& text, Icon icon, Buttons buttons) override
    {
        messages.push_back({text, icon, buttons});
        if (answers_.empty())
            return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::optional<QString> pickFolder(const QString& title) override
    {
        folderTitles.append(title);
        if (folders_.empty())
            return std::nullopt;
        auto f = folders_.front();
        folders_.pop_front();
        return f;
    }
    std::optional<QString> pickOpenFile(const QString& initialFolder, const QList<FileFilter>& filters,
                                        const QString& title) override
    {
        fileRequests.push_back({initialFolder, filters, title});
        if (files_.empty())
            return std::nullopt;
        auto f = files_.front();
        files_.pop_front();
        return f;
    }

    struct FileRequest {
        QString initialFolder;
        QList<FileFilter> filters;
        QString title;
    };
    std::vector<Message> messages;
    QStringList folderTitles;
    std::vector<FileRequest> fileRequests;

private:
    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> folders_;
    std::deque<std::optional<QString>> files_;
};

class RecordingShellOpener : public ShellOpener {
public:
    void open(const QUrl& url, Show show) override { opened.push_back({url, show}); }
    std::vector<std::pair<QUrl, Show>> opened;
};

}  // namespace corvatrix::test
