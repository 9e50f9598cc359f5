#pragma once

#include <QString>
#include <QUrl>

namespace corvatrix {

// EventLookupUrl: the maker's lookup page for an event:
// <server>/cgi-bin/corvtx.pl?EvtSrc=<source>&EvtID=<code>&ProdName=Windows Operating System&action=corvatrix
// Values stand as they are, spaces included; only "%", "&", "#" and "+" are
// percent-encoded, since in a value they would cut or change the query.
QString EventLookupUrl(const QString& server, const QString& code, const QString& source);

// EventLookupUrl as the address handed to the desktop's browser.
QUrl EventLookupAddress(const QString& server, const QString& code, const QString& source);

}  // namespace corvatrix
