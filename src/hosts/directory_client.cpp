#include "directory_client.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <ldap.h>
#include <sasl/sasl.h>

#include <cstring>
#include <utility>

namespace corvatrix {

namespace {

constexpr int kPageSize = 500;  // below Active Directory's MaxPageSize of 1000
constexpr QLatin1StringView kPathPrefix("LDAP://");

// One connection, given back however the call ends.
class Session {
public:
    Session() = default;
    ~Session()
    {
        if (ld_)
            ldap_unbind_ext_s(ld_, nullptr, nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    LDAP** out() { return &ld_; }
    LDAP* get() const { return ld_; }

private:
    LDAP* ld_ = nullptr;
};

QString ldapWords(int code) { return QString::fromUtf8(ldap_err2string(code)); }

// libldap's words for the last failure, with the server's own text when it
// said more.
QString failureText(LDAP* ld, int code)
{
    QString text = ldapWords(code);
    char* diagnostic = nullptr;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic) {
        const QString said = QString::fromUtf8(diagnostic).trimmed();
        ldap_memfree(diagnostic);
        if (!said.isEmpty() && said != text && said != QStringLiteral("(unknown error code)"))
            text += QStringLiteral(" (%1)").arg(said);
    }
    return text;
}

// Cyrus SASL asks GSSAPI's questions (the authorisation name) here: the
// ticket's own identity, never a prompt.
int saslDefaults(LDAP*, unsigned, void*, void* interactions)
{
    for (auto* i = static_cast<sasl_interact_t*>(interactions); i->id != SASL_CB_LIST_END; ++i) {
        const char* answer = i->defresult ? i->defresult : "";
        i->result = answer;
        i->len = unsigned(std::strlen(answer));
    }
    return LDAP_SUCCESS;
}

// The host of a domain's directory: its DC components joined by ".",
// "DC=corp, DC=example" giving "corp.example".
QString domainHost(LDAPDN dn)
{
    QStringList labels;
    for (int r = 0; dn && dn[r]; ++r) {
        for (int a = 0; dn[r][a]; ++a) {
            const LDAPAVA* ava = dn[r][a];
            const QString type = QString::fromUtf8(ava->la_attr.bv_val, int(ava->la_attr.bv_len));
            if (type.compare(QStringLiteral("dc"), Qt::CaseInsensitive) == 0
                || type == QStringLiteral("0.9.2342.19200300.100.1.25"))
                labels << QString::fromUtf8(ava->la_value.bv_val, int(ava->la_value.bv_len));
        }
    }
    if (labels.isEmpty())
        return {};
    for (const QString& label : std::as_const(labels)) {
        // A label that is no host name must not become part of the URI.
        for (const QChar c : label) {
            if (!(c.isLetterOrNumber() || c == u'-' || c == u'_'))
                return {};
        }
        if (label.isEmpty())
            return {};
    }
    const QByteArray ace = QUrl::toAce(labels.join(u'.'));
    return QString::fromLatin1(ace);
}

// The URI the OpenLDAP client configuration (ldap.conf, ~/.ldaprc, LDAPURI)
// names; empty when it names none. Unconfigured, libldap reports its own
// default, a server on localhost, which never holds a Windows domain.
QString configuredUri()
{
    char* uri = nullptr;
    if (ldap_get_option(nullptr, LDAP_OPT_URI, &uri) != LDAP_OPT_SUCCESS || !uri)
        return {};
    const QString text = QString::fromUtf8(uri).trimmed();
    ldap_memfree(uri);
    LDAPURLDesc* url = nullptr;
    if (ldap_url_parse(text.toUtf8().constData(), &url) != LDAP_URL_SUCCESS)
        return text;
    const bool builtInDefault = url->lud_host
        && QByteArrayView(url->lud_host) == QByteArrayView("localhost") && url->lud_port == LDAP_PORT
        && QByteArrayView(url->lud_scheme) == QByteArrayView("ldap");
    ldap_free_urldesc(url);
    return builtInDefault ? QString() : text;
}

// Trust the CA file named by SSL_CERT_FILE, as the program's other TLS
// clients do, and always check the server's certificate and name before a
// password goes out, whatever ldap.conf says.
bool prepareTls(LDAP* ld, QString* error)
{
    int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    if (!caFile.isEmpty()) {
        ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, caFile.constData());
        // SSL_CERT_FILE takes the place of the default file; the system's
        // folder of authorities stays trusted.
        char* dir = nullptr;
        ldap_get_option(ld, LDAP_OPT_X_TLS_CACERTDIR, &dir);
        if (dir) {
            ldap_memfree(dir);
        } else {
            QByteArray systemDir = qgetenv("SSL_CERT_DIR");
            if (systemDir.isEmpty())
                systemDir = "/etc/ssl/certs";
            ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTDIR, systemDir.constData());
        }
    }
    int server = 0;
    const int rc = ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &server);
    if (rc != LDAP_OPT_SUCCESS) {
        *error = caFile.isEmpty()
            ? QStringLiteral("TLS cannot be set up: %1").arg(failureText(ld, rc))
            : QStringLiteral("The certification authorities named by SSL_CERT_FILE (%1) cannot be read: %2")
                  .arg(QString::fromLocal8Bit(caFile), failureText(ld, rc));
        return false;
    }
    return true;
}

QString firstValue(LDAP* ld, LDAPMessage* entry, const char* attribute)
{
    berval** values = ldap_get_values_len(ld, entry, attribute);
    if (!values)
        return {};
    QString text;
    if (values[0])
        text = QString::fromUtf8(values[0]->bv_val, qsizetype(values[0]->bv_len));
    ldap_value_free_len(values);
    return text;
}

// Binds: Kerberos when the user has a ticket, else the logon when one is
// given (inside TLS only), else anonymously. Empty when bound, else why not.
QString logOn(LDAP* ld, const QString& uri, const std::optional<DirectoryLogon>& logon)
{
    auto connectionFailed = [&](int code) {
        return QStringLiteral("The connection to the directory server %1 failed: %2").arg(uri, failureText(ld, code));
    };

    // Without a ticket (or without the GSSAPI module) the attempt ends on
    // this side before anything is sent, and the other ways remain; a server
    // that refuses the ticket has answered.
    int rc = ldap_sasl_interactive_bind_s(ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET, saslDefaults,
                                          nullptr);
    if (rc == LDAP_SUCCESS)
        return {};
    if (rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT)
        return connectionFailed(rc);
    if (rc > 0)
        return QStringLiteral("The directory server %1 refused the Kerberos logon: %2").arg(uri, failureText(ld, rc));
    // The words of the failed attempt would otherwise stick to later errors.
    ldap_set_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, nullptr);

    if (!logon || logon->user.isEmpty()) {
        berval none{0, nullptr};
        rc = ldap_sasl_bind_s(ld, nullptr, LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
        if (rc < 0)
            return connectionFailed(rc);
        if (rc != LDAP_SUCCESS) {
            return QStringLiteral("The directory server %1 refused an anonymous logon: %2")
                .arg(uri, failureText(ld, rc));
        }
        return {};
    }

    const QString as = QStringLiteral("The logon as \"%1\" to the directory server %2").arg(logon->user, uri);
    if (logon->password.isEmpty())
        return as + QStringLiteral(" was not tried: the password is empty.");
    if (!ldap_tls_inplace(ld)) {
        rc = ldap_start_tls_s(ld, nullptr, nullptr);
        if (rc > 0) {
            return as + QStringLiteral(" was not tried: the server offers no TLS (StartTLS: %1), and the password "
                                       "is never sent unencrypted. Use ldaps:// or a server that offers StartTLS.")
                            .arg(failureText(ld, rc));
        }
        if (rc != LDAP_SUCCESS) {
            return as + QStringLiteral(" was not tried: the TLS connection could not be set up (%1). The server's "
                                       "certificate must be issued to the name it is reached by, by an authority "
                                       "this computer trusts (the system's, or the one named by SSL_CERT_FILE).")
                            .arg(failureText(ld, rc));
        }
    }
    if (!ldap_tls_inplace(ld))
        return as + QStringLiteral(" was not tried: the connection is not encrypted.");
    // The name goes as given: Active Directory takes "DOMAIN\\user" and
    // "user@domain" as well as a DN, other servers a DN only.
    const QByteArray user = logon->user.toUtf8();
    QByteArray password = logon->password.toUtf8();
    berval credentials{ber_len_t(password.size()), password.data()};
    rc = ldap_sasl_bind_s(ld, user.constData(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    password.fill('\0');
    if (rc < 0)
        return connectionFailed(rc);
    if (rc != LDAP_SUCCESS)
        return as + QStringLiteral(" failed: %1").arg(failureText(ld, rc));
    return {};
}

// Reads the entries one level under base, with their cn and ou, in the
// order delivered. Pages, so that a server's limit on one answer (Active
// Directory's MaxPageSize) does not cut the list short. Empty when all came,
// else libldap's words for what stopped it.
QString readChildren(LDAP* ld, const QByteArray& base, timeval limit, std::vector<DirectoryChild>& children)
{
    char cn[] = "cn";
    char ou[] = "ou";
    char* attributes[] = {cn, ou, nullptr};
    berval cookie{0, nullptr};
    auto dropCookie = [&] {
        ber_memfree(cookie.bv_val);
        cookie = {0, nullptr};
    };
    do {
        LDAPControl* page = nullptr;
        int rc = ldap_create_page_control(ld, kPageSize, &cookie, 0, &page);
        dropCookie();
        if (rc != LDAP_SUCCESS)
            return ldapWords(rc);
        LDAPControl* controls[] = {page, nullptr};
        int id = 0;
        rc = ldap_search_ext(ld, base.constData(), LDAP_SCOPE_ONELEVEL, "(objectClass=*)", attributes, 0, controls,
                             nullptr, nullptr, LDAP_NO_LIMIT, &id);
        ldap_control_free(page);
        if (rc != LDAP_SUCCESS)
            return failureText(ld, rc);

        for (bool done = false; !done;) {
            LDAPMessage* message = nullptr;
            timeval wait = limit;
            const int type = ldap_result(ld, id, LDAP_MSG_ONE, &wait, &message);
            if (type == 0) {
                ldap_abandon_ext(ld, id, nullptr, nullptr);
                return QStringLiteral("%1 (no answer within %2 s)")
                    .arg(ldapWords(LDAP_TIMEOUT))
                    .arg(double(limit.tv_sec) + double(limit.tv_usec) / 1e6);
            }
            if (type < 0) {
                int code = LDAP_OTHER;
                ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &code);
                return failureText(ld, code);
            }
            if (type == LDAP_RES_SEARCH_ENTRY) {
                children.push_back({firstValue(ld, message, "cn"), firstValue(ld, message, "ou")});
            } else if (type == LDAP_RES_SEARCH_RESULT) {
                int outcome = LDAP_SUCCESS;
                char* said = nullptr;
                LDAPControl** returned = nullptr;
                rc = ldap_parse_result(ld, message, &outcome, nullptr, &said, nullptr, &returned, 0);
                if (rc != LDAP_SUCCESS)
                    outcome = rc;
                QString text = ldapWords(outcome);
                if (said && *said)
                    text += QStringLiteral(" (%1)").arg(QString::fromUtf8(said));
                ldap_memfree(said);
                // A server without paging answers in one go, with no cookie.
                if (LDAPControl* answer = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr);
                    answer && outcome == LDAP_SUCCESS) {
                    ber_int_t estimate = 0;
                    ldap_parse_pageresponse_control(ld, answer, &estimate, &cookie);
                }
                ldap_controls_free(returned);
                ldap_msgfree(message);
                if (outcome != LDAP_SUCCESS) {
                    dropCookie();
                    return text;
                }
                done = true;
                continue;
            }
            // Referrals and continuation references are not followed.
            ldap_msgfree(message);
        }
    } while (cookie.bv_len > 0);
    dropCookie();
    return {};
}

}  // namespace

LdapDirectoryClient::LdapDirectoryClient(std::optional<DirectoryLogon> logon) : logon_(std::move(logon)) {}

DirectoryListing LdapDirectoryClient::children(const QString& path)
{
    DirectoryListing listing;
    auto failed = [&](const QString& why) {
        listing.ok = false;
        listing.error = why;
        return listing;
    };

    if (!path.startsWith(kPathPrefix, Qt::CaseInsensitive))
        return failed(QStringLiteral("\"%1\" is not an LDAP path: it must begin with LDAP://").arg(path));
    // The window puts a blank between "LDAP://" and the domain's DN. libldap's
    // DN parser and the servers take blanks around the components, so the DN
    // goes out as given.
    const QString dnText = path.mid(kPathPrefix.size());
    const QByteArray base = dnText.toUtf8();
    LDAPDN dn = nullptr;
    const int parsed = ldap_str2dn(base.constData(), &dn, LDAP_DN_FORMAT_LDAPV3);
    if (parsed != LDAP_SUCCESS) {
        return failed(QStringLiteral("The LDAP path \"%1\" does not name a valid distinguished name (%2).")
                          .arg(path, ldapWords(parsed)));
    }
    const QString host = domainHost(dn);
    ldap_dnfree(dn);

    QString uri = serverUri_;
    if (uri.isEmpty())
        uri = configuredUri();
    if (uri.isEmpty() && !host.isEmpty())
        uri = QStringLiteral("ldap://%1").arg(host);
    if (uri.isEmpty()) {
        return failed(QStringLiteral("No directory server for \"%1\": its DN names no domain (DC=...) and the "
                                     "LDAP client configuration (ldap.conf) names no URI.").arg(path));
    }

    Session session;
    const int rc = ldap_initialize(session.out(), uri.toUtf8().constData());
    if (rc != LDAP_SUCCESS || !session.get())
        return failed(QStringLiteral("The directory server address %1 is not usable: %2").arg(uri, ldapWords(rc)));
    LDAP* ld = session.get();
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const timeval limit{time_t(timeout_.count() / 1000), suseconds_t(timeout_.count() % 1000 * 1000)};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &limit);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &limit);
    // TLS for ldaps:// and for a logon; a plain anonymous read needs none.
    if ((logon_ && !logon_->user.isEmpty()) || uri.contains(QLatin1StringView("ldaps://"), Qt::CaseInsensitive)) {
        QString why;
        if (!prepareTls(ld, &why))
            return failed(why);
    }

    if (const QString why = logOn(ld, uri, logon_); !why.isEmpty())
        return failed(why);
    if (const QString why = readChildren(ld, base, limit, listing.children); !why.isEmpty())
        return failed(QStringLiteral("Cannot list \"%1\" on %2: %3").arg(dnText, uri, why));
    listing.ok = true;
    return listing;
}

}  // namespace corvatrix
