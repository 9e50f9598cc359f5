#pragma once

// The directory (Active Directory over LDAP): the children of the object an
// LDAP path names, with their CN and OU.

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace corvatrix {

struct DirectoryChild {
    QString cn;  // empty when the child has none
    QString ou;  // empty when the child has none
};

// The children read, in the order the directory delivered them; on failure
// the ones read before it and the reason.
struct DirectoryListing {
    std::vector<DirectoryChild> children;
    bool ok = false;
    QString error;
};

struct DirectoryLogon {
    QString user;      // "DOMAIN\user", "user@domain" or a DN
    QString password;
};

class DirectoryClient {
public:
    virtual ~DirectoryClient() = default;
    // path: an ADSI LDAP path as the window builds it, e.g.
    // "LDAP:// DC=corp, DC=example" or "LDAP://CN=Computers, DC=corp, DC=example".
    virtual DirectoryListing children(const QString& path) = 0;
};

// libldap: the path's DN searched one level. The server is the domain's DNS
// name (its DC components joined by "."), unless the OpenLDAP client
// configuration names one. Binds with SASL GSSAPI when the user has a
// Kerberos ticket; with the logon when one is given (a simple bind only
// inside TLS: StartTLS or LDAPS, never in the clear); anonymously otherwise.
class LdapDirectoryClient : public DirectoryClient {
public:
    explicit LdapDirectoryClient(std::optional<DirectoryLogon> logon = std::nullopt);

    // Tests name their own server ("ldap://127.0.0.1:3890").
    void setServerUri(const QString& uri) { serverUri_ = uri; }
    // How long to wait for a connection and for each answer (tests shorten it).
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    DirectoryListing children(const QString& path) override;

private:
    std::optional<DirectoryLogon> logon_;
    QString serverUri_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(10)};
};

}  // namespace corvatrix
