#pragma once

// Reads WS-Management responses (Enumerate, Pull, Release, Identify and SOAP
// faults) as their bytes arrive. Pure: bytes in; items, enumeration context,
// end of sequence and fault out. Elements are matched by namespace URI and
// local name, never by prefix.

#include "wmi_object_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <functional>
#include <optional>
#include <vector>

namespace corvatrix {

namespace wsman_ns {
inline constexpr auto kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr auto kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr auto kAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr auto kEnumeration = "http://schemas.xmlsoap.org/ws/2004/09/enumeration";
inline constexpr auto kWsman = "http://schemas.dmtf.org/wbem/wsman/1/wsman.xsd";
inline constexpr auto kMsWsman = "http://schemas.microsoft.com/wbem/wsman/1/wsman.xsd";
inline constexpr auto kIdentity = "http://schemas.dmtf.org/wbem/wsman/identity/1/wsmanidentity.xsd";
inline constexpr auto kWsmanFault = "http://schemas.microsoft.com/wbem/wsman/1/wsmanfault";
inline constexpr auto kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr auto kCim = "http://schemas.dmtf.org/wbem/wscim/1/common";
}  // namespace wsman_ns

struct WsmanFault {
    QString code;      // e.g. "s:Sender", as sent
    QString subcode;   // e.g. "n:CannotProcessFilter", as sent
    QString reason;    // Reason/Text, whitespace simplified
    QString message;   // innermost detail message, whitespace simplified
    QString wsmanCode; // WSManFault/@Code or MSFT_WmiError error_Code, decimal

    // Local part of the subcode ("CannotProcessFilter").
    QString subcodeName() const;
    // One line for the user: the reason and the detail message.
    QString description() const;
};

// Reads a response's bytes before the XML reader does, so that the reader
// gets only what it parses in time linear in the page's size, and keeps the
// host's own line breaks:
// - a raw CR inside element text becomes "&#13;" (XML parsing would turn CR LF
//   and a lone CR into LF); CRs in markup, CDATA and outside the root are left
//   to the reader;
// - comments and processing instructions are dropped and CDATA sections become
//   escaped text: the reader scans these again from their start whenever more
//   bytes arrive;
// - a document type declaration, a start tag with more than kMaxAttributes
//   attributes, and more than kMaxNamespaces namespace declarations in scope
//   are refused: the reader compares each attribute with every other one and
//   looks each prefix up through every declaration in scope;
// - a UTF-16 or UTF-32 body is handed on as UTF-8, so that what is counted
//   here is what the reader reads.
class XmlPrepass {
public:
    static constexpr int kMaxAttributes = 64;
    static constexpr int kMaxNamespaces = 64;

    // Appends what the reader is to get to out; false once the page is refused.
    bool process(QByteArrayView in, QByteArray& out);
    // The end of the bytes: hands on what was held back to tell the encoding.
    bool finish(QByteArray& out);
    bool failed() const { return !error_.isEmpty(); }
    QString errorString() const { return error_; }

private:
    enum class State { Text, MarkupStart, Bang, PiTarget, Tag, TagQuote, Comment, CData, Pi };
    enum class TagKind { Start, End, Declaration };

    void start(QByteArray& out);
    void take(QByteArrayView in, QByteArray& out);
    void scan(const char* begin, const char* end, QByteArray& out);
    void countAttribute();
    void closeTag();
    void refuse(const QString& why);

    QByteArray head_;  // the first bytes, until the encoding is known
    bool decided_ = false;
    std::optional<QStringDecoder> decoder_;  // set for UTF-16 and UTF-32 bodies
    bool bomPending_ = false;
    qint64 scanned_ = 0;       // bytes given to scan() so far
    qint64 contentStart_ = 0;  // where an XML declaration may stand
    bool atContentStart_ = false;
    QString error_;

    State state_ = State::Text;
    TagKind tagKind_ = TagKind::Start;
    char quote_ = 0;
    char last_ = 0;
    char beforeLast_ = 0;
    QByteArray opener_;  // "<!" and "<?" openings read so far
    int brackets_ = 0;   // "]" held back in a CDATA section
    int depth_ = 0;
    int attributes_ = 0;       // of the start tag being read
    int declarations_ = 0;     // namespace declarations of the start tag being read
    int inScope_ = 0;          // namespace declarations of the open elements
    std::vector<std::pair<int, int>> scopes_;  // depth and declarations of open elements that declare
    char name_[6] = {};  // first characters of the attribute name being read
    int nameLength_ = 0;
    bool betweenNames_ = true;
};

class WsmanResponseParser {
public:
    enum class Kind { Unknown, EnumerateResponse, PullResponse, ReleaseResponse, IdentifyResponse, Fault };
    // Called after each complete item; return false to stop reading.
    using ItemHandler = std::function<bool(const WmiObject&)>;

    // items: where instances go (null: items are read and dropped).
    explicit WsmanResponseParser(WmiObjectStore* items = nullptr);

    void setItemHandler(ItemHandler handler) { handler_ = std::move(handler); }

    // Feeds the next bytes; false once the response is malformed or the item
    // handler stopped it.
    bool feed(QByteArrayView bytes);
    // End of the bytes: true when one whole envelope was read.
    bool finish();

    bool failed() const { return failed_; }
    // Failed on a page refused before it was read (see XmlPrepass) or for its
    // declared encoding, rather than on malformed XML.
    bool refused() const { return refused_; }
    bool stopped() const { return stopped_; }
    bool complete() const { return complete_; }
    QString errorString() const { return error_; }

    Kind kind() const { return kind_; }
    QString action() const { return action_; }
    // The enumeration context of the response; absent or empty at the end.
    bool hasContext() const { return hasContext_; }
    QString context() const { return context_; }
    bool endOfSequence() const { return endOfSequence_; }
    const std::optional<WsmanFault>& fault() const { return fault_; }
    qsizetype itemCount() const { return itemCount_; }

private:
    enum class Role {
        Ignore, Envelope, Header, Action, Body, Response, Context, Items, EndOfSequence,
        Item, Property, PropertyChild, PropertyDeep,
        Fault, FaultCode, FaultCodeValue, FaultSubcode, FaultSubcodeValue, FaultReason,
        FaultReasonText, FaultDetail, DetailText, WmiError, WmiErrorField, DetailOther,
        Identify
    };
    enum class ValueKind { Text, Datetime, Interval, Date, Time, Raw };
    struct Frame {
        Role role;
        QString text;
        QString value;        // Property: converted text of its child elements
        QString name;         // WmiErrorField: which field
        int nameId = -1;      // Property: store id, -1 skipped
        bool nil = false;     // Property: xsi:nil
        bool hasChild = false;
        ValueKind valueKind = ValueKind::Text;
    };

    void fail(const QString& message);
    void read();
    bool step();
    void startElement();
    void endElement();
    Role childRole(const Frame& parent, QStringView ns, QStringView name);

    WmiObjectStore* store_;
    ItemHandler handler_;
    QXmlStreamReader reader_;
    XmlPrepass prepass_;
    QByteArray buffer_;
    std::vector<Frame> stack_;
    bool failed_ = false;
    bool refused_ = false;
    bool stopped_ = false;
    bool complete_ = false;
    bool started_ = false;
    QString error_;
    Kind kind_ = Kind::Unknown;
    QString action_;
    bool hasContext_ = false;
    QString context_;
    bool endOfSequence_ = false;
    std::optional<WsmanFault> fault_;
    qsizetype itemCount_ = 0;
};

}  // namespace corvatrix
