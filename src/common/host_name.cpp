/*
 * Checks a host text one UTF-16 unit at a time against an allowed set, and on failure builds a
 * one-line message that quotes a bounded copy of the text.
 */
#include "host_name.h"

#include "display_text.h"

namespace corvatrix {

QString hostNameError(const QString& host)
{
    bool plain = !host.isEmpty() && host.size() <= 255 && host != u"." && host != u"..";
    for (const QChar c : host) {
        if (!plain)
            break;
        if (c.unicode() >= 0x80)
            plain = c.isLetterOrNumber() || c.isMark();
        else
            plain = c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':' || c == u'%';
    }
    if (plain)
        return {};
    return QStringLiteral("\"%1\" is not a host name or address").arg(oneLineText(boundedText(host, 300)));
}

}  // namespace corvatrix
