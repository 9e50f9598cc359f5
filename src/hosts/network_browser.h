#pragma once

// The network's browse lists: the workgroups and domains the master browsers
// know, and the servers of one of them.

#include <QString>
#include <QStringList>

namespace corvatrix {

// What one enumeration gave: a list of names in the order delivered, or no
// list at all, with the reason in words a user understands.
struct BrowseList {
    bool delivered = false;
    QStringList names;
    QString error;  // why no list was delivered
};

class NetworkBrowser {
public:
    virtual ~NetworkBrowser() = default;
    // The workgroups and domains (a server enumeration for domains).
    virtual BrowseList workgroups() = 0;
    // The servers of one workgroup or domain, of every server type.
    virtual BrowseList servers(const QString& workgroup) = 0;
};

// libsmbclient browsing: smb:// lists the workgroups, smb://NAME a
// workgroup's servers. Browse lists travel over SMB1 and NetBIOS, which are
// allowed for browsing only.
class SmbNetworkBrowser : public NetworkBrowser {
public:
    SmbNetworkBrowser();
    ~SmbNetworkBrowser() override;
    SmbNetworkBrowser(const SmbNetworkBrowser&) = delete;
    SmbNetworkBrowser& operator=(const SmbNetworkBrowser&) = delete;

    // Tests point the client at their own configuration file (smb.conf form).
    void setConfigurationFile(const QString& path) { configuration_ = path; }

    BrowseList workgroups() override;
    BrowseList servers(const QString& workgroup) override;

private:
    QString configuration_;
};

}  // namespace corvatrix
