#include "network_browser.h"

#include <QByteArray>
#include <QUrl>

#include <libsmbclient.h>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <vector>

namespace corvatrix {

namespace {

// libsmbclient keeps its configuration, name lookups and logging in
// process-wide state and may not be entered from two threads at once.
std::mutex& libraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Browse lists are public: never offer the user's name or a password.
void anonymousLogon(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLength,
                    char* password, int passwordLength)
{
    if (userLength > 0)
        user[0] = '\0';
    if (passwordLength > 0)
        password[0] = '\0';
}

// Samba writes to its sockets expecting SIGPIPE to be blocked, which the
// library does only in the thread where it starts up. A server dropping the
// connection must not end the program: block it in the calling thread and
// swallow one raised meanwhile before the thread's mask comes back.
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeBlock()
    {
        if (!sigismember(&previous_, SIGPIPE)) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                const timespec now{};
                sigtimedwait(&pipe_, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
};

struct Entry {
    unsigned type = 0;
    QString name;
};

// What opening one smb:// address gave: its entries, or the errno of the
// failed open, or why the client could not be set up at all.
struct Directory {
    bool opened = false;
    int error = 0;
    QString setupError;
    std::vector<Entry> entries;
};

// One context per call, freed with its connections, so that no connection or
// looked-up name outlives the enumeration that made it.
class SmbContext {
public:
    SmbContext() : context_(smbc_new_context()) {}
    ~SmbContext()
    {
        if (context_)
            smbc_free_context(context_, 1);
    }
    SmbContext(const SmbContext&) = delete;
    SmbContext& operator=(const SmbContext&) = delete;

    SMBCCTX* get() const { return context_; }
    // smbc_init_context frees nothing on failure; the context stays ours.
    bool init() { return smbc_init_context(context_) != nullptr; }

private:
    SMBCCTX* context_;
};

Directory readDirectory(const QString& configuration, const QByteArray& url)
{
    std::lock_guard lock(libraryMutex());
    SigpipeBlock sigpipe;
    Directory directory;

    SmbContext context;
    SMBCCTX* ctx = context.get();
    if (!ctx) {
        directory.setupError =
            QStringLiteral("The SMB client library could not be started: %1").arg(qt_error_string(errno));
        return directory;
    }
    // Its messages go to standard error, never into the program's output.
    smbc_setOptionDebugToStderr(ctx, 1);
    smbc_setDebug(ctx, 0);
    // Loaded into the process-wide configuration, over the system's smb.conf.
    if (!configuration.isEmpty() && smbc_setConfiguration(ctx, configuration.toLocal8Bit().constData()) != 0) {
        directory.setupError =
            QStringLiteral("The SMB client configuration \"%1\" could not be read").arg(configuration);
        return directory;
    }
    // Browse lists (NetServerEnum) exist over SMB1 only, so both ends are NT1.
    // This sets the process-wide configuration, not this context's, and it
    // outlives the context: from the first browse on, every libsmbclient
    // connection of the process is SMB1. Browsing is the program's only use of
    // SMB, so nothing else is weakened; a feature that reads files over SMB
    // would have to set the protocols back for itself, under the same lock.
    smbc_setOptionProtocols(ctx, "NT1", "NT1");
    // Ask every local master browser found and merge their lists.
    smbc_setOptionBrowseMaxLmbCount(ctx, 0);
    // Otherwise the library logs on as $USER wherever no password is asked for.
    smbc_setUser(ctx, "");
    smbc_setFunctionAuthDataWithContext(ctx, anonymousLogon);
    if (!context.init()) {
        directory.setupError =
            QStringLiteral("The SMB client library could not be started: %1").arg(qt_error_string(errno));
        return directory;
    }

    errno = 0;
    SMBCFILE* handle = smbc_getFunctionOpendir(ctx)(ctx, url.constData());
    if (!handle) {
        directory.error = errno;
        return directory;
    }
    directory.opened = true;
    // name is declared char[1] but runs on to its NUL; as an array Qt would
    // take its declared size.
    while (const smbc_dirent* entry = smbc_getFunctionReaddir(ctx)(ctx, handle))
        directory.entries.push_back(
            {entry->smbc_type, QString::fromUtf8(static_cast<const char*>(entry->name))});
    smbc_getFunctionClosedir(ctx)(ctx, handle);
    return directory;
}

BrowseList noList(const QString& reason)
{
    BrowseList list;
    list.error = reason;
    return list;
}

QString systemError(int error)
{
    return QStringLiteral("%1 (error %2)").arg(qt_error_string(error)).arg(error);
}

}  // namespace

SmbNetworkBrowser::SmbNetworkBrowser() = default;
SmbNetworkBrowser::~SmbNetworkBrowser() = default;

BrowseList SmbNetworkBrowser::workgroups()
{
    const Directory directory = readDirectory(configuration_, QByteArrayLiteral("smb://"));
    if (!directory.setupError.isEmpty())
        return noList(directory.setupError);
    if (!directory.opened) {
        if (directory.error == ENOENT)
            return noList(QStringLiteral(
                "No master browser answered on this network: no workgroup or domain list can be had "
                "(browsing needs NetBIOS over UDP 137-138 and SMB1 on the servers). Check that a "
                "firewall does not block UDP ports 137 and 138 and that a Windows or Samba server on "
                "this network segment acts as master browser."));
        return noList(QStringLiteral("The workgroup and domain list could not be read: %1")
                          .arg(systemError(directory.error)));
    }
    BrowseList list;
    for (const Entry& entry : directory.entries) {
        if (entry.type == SMBC_WORKGROUP)
            list.names.append(entry.name);
    }
    // A master browser always knows its own workgroup: an answer without any
    // is the library's way of saying that no master browser gave a list.
    if (list.names.isEmpty())
        return noList(QStringLiteral(
            "A master browser answered but gave no workgroup or domain list: it refuses SMB1 "
            "(NT1), which browsing needs, or has not built its list yet (that can take several "
            "minutes after it starts). Check that SMB1 is allowed on the master browsers, or try "
            "again later."));
    list.delivered = true;
    return list;
}

BrowseList SmbNetworkBrowser::servers(const QString& workgroup)
{
    // smb:// alone would list the workgroups instead.
    if (workgroup.isEmpty())
        return noList(QStringLiteral("No workgroup or domain name was given"));
    // Percent-encoded so that "/", "@", ";", ":", "?" or "%" in a name stay part of it.
    const Directory directory =
        readDirectory(configuration_, QByteArrayLiteral("smb://") + QUrl::toPercentEncoding(workgroup));
    if (!directory.setupError.isEmpty())
        return noList(directory.setupError);
    if (!directory.opened) {
        switch (directory.error) {
        case ECONNREFUSED:
            return noList(QStringLiteral(
                "The workgroup or domain \"%1\" could not be reached: neither its master browser "
                "nor a server of that name answered. It may no longer exist, or its master browser "
                "has been switched off (a workgroup stays listed for a while after that). Check the "
                "name, or try again later.")
                              .arg(workgroup));
        case EINVAL:
            return noList(QStringLiteral(
                "The master browser of \"%1\" could not be connected to: it refuses SMB1 (NT1), "
                "which browsing needs, or its name could not be looked up. Check that SMB1 is "
                "enabled on the master browser of \"%1\" and that NetBIOS name lookups (UDP port "
                "137) reach it.")
                              .arg(workgroup));
        // Connected, but the list request itself failed.
        case 0:
            return noList(QStringLiteral(
                "The master browser of \"%1\" answered but gave no server list: it may not have "
                "built the list yet (that can take several minutes after it starts) or may not "
                "allow browsing. Try again later, or check the master browser of \"%1\".")
                              .arg(workgroup));
        case EPERM:
            return noList(QStringLiteral(
                "The master browser of \"%1\" answered but would not tell its name, so its server "
                "list cannot be asked for. Check that UDP port 137 reaches it.")
                              .arg(workgroup));
        case EACCES:
            return noList(QStringLiteral(
                "The master browser of \"%1\" refused to give its server list to an anonymous "
                "user. Check that it allows anonymous browsing.")
                              .arg(workgroup));
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
            return noList(QStringLiteral(
                "The master browser of \"%1\" could not be reached over the network: %2. Check "
                "the network connection and that no firewall blocks TCP ports 139 and 445 to it.")
                              .arg(workgroup, systemError(directory.error)));
        default:
            return noList(QStringLiteral("The server list of \"%1\" could not be read: %2")
                              .arg(workgroup, systemError(directory.error)));
        }
    }
    BrowseList list;
    bool shares = false;
    for (const Entry& entry : directory.entries) {
        if (entry.type == SMBC_SERVER)
            list.names.append(entry.name);
        else if (entry.type != SMBC_WORKGROUP)
            shares = true;
    }
    // With no workgroup of that name, libsmbclient lists the shares of a
    // server called so; that is no server list.
    if (list.names.isEmpty() && shares)
        return noList(QStringLiteral(
            "\"%1\" is the name of a server, not of a workgroup or domain: it has no server list")
                          .arg(workgroup));
    list.delivered = true;
    return list;
}

}  // namespace corvatrix
