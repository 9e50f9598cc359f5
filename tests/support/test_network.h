#pragma once

// Stand-ins for the network's browse lists and the directory: scripted
// answers, recorded questions.

#include "directory_client.h"
#include "network_browser.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace corvatrix::test {

class ScriptedBrowser : public NetworkBrowser {
public:
    BrowseList workgroups() override
    {
        if (during)
            during();
        ++workgroupCalls;
        return workgroupList;
    }
    BrowseList servers(const QString& workgroup) override
    {
        if (during)
            during();
        asked.append(workgroup);
        return serverLists.value(workgroup, BrowseList{false, {}, QStringLiteral("no master browser")});
    }
    BrowseList workgroupList;
    QHash<QString, BrowseList> serverLists;
    std::atomic<int> workgroupCalls = 0;
    QStringList asked;
    std::function<void()> during;  // runs where the browser would wait on the network
};

// Every directory client made answers from the same script.
class ScriptedDirectory {
public:
    class Client : public DirectoryClient {
    public:
        Client(ScriptedDirectory& directory, std::optional<DirectoryLogon> logon)
            : directory_(directory), logon_(std::move(logon))
        {
        }
        DirectoryListing children(const QString& path) override
        {
            if (directory_.during)
                directory_.during();
            directory_.paths.append(path);
            directory_.logons.push_back(logon_);
            if (directory_.answers.empty())
                return {{}, false, QStringLiteral("nothing scripted")};
            DirectoryListing answer = directory_.answers.front();
            directory_.answers.pop_front();
            return answer;
        }

    private:
        ScriptedDirectory& directory_;
        std::optional<DirectoryLogon> logon_;
    };

    std::unique_ptr<DirectoryClient> make(std::optional<DirectoryLogon> logon)
    {
        return std::make_unique<Client>(*this, std::move(logon));
    }

    std::deque<DirectoryListing> answers;
    QStringList paths;
    std::function<void()> during;  // runs where the client would wait on the directory
    std::vector<std::optional<DirectoryLogon>> logons;
};

}  // namespace corvatrix::test
