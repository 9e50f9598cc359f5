/*
 * Builds the address of an event's lookup page from a server, an event code and a source. The
 * server loses its trailing slashes, the two values pass through queryValue and go into a fixed
 * query, and EventLookupAddress parses that text leniently as a QUrl.
 */
#include "event_lookup.h"

namespace corvatrix {

namespace {

QString queryValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'%': out += QStringLiteral("%25"); break;
        case u'&': out += QStringLiteral("%26"); break;
        case u'#': out += QStringLiteral("%23"); break;
        case u'+': out += QStringLiteral("%2B"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

QString EventLookupUrl(const QString& server, const QString& code, const QString& source)
{
    QString base = server;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/cgi-bin/corvtx.pl?EvtSrc=") + queryValue(source) + QStringLiteral("&EvtID=")
           + queryValue(code) + QStringLiteral("&ProdName=Windows Operating System&action=corvatrix");
}

QUrl EventLookupAddress(const QString& server, const QString& code, const QString& source)
{
    return QUrl(EventLookupUrl(server, code, source), QUrl::TolerantMode);
}

}  // namespace corvatrix
