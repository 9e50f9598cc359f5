#pragma once

// Reads WS-Management responses (Enumerate, Pull, Release, Identify and SOAP
// faults) as their bytes arrive. Pure: bytes in; items, enumeration context,
// end of sequence and fault out. Elements are matched by namespace URI and
// local name, never by prefix.

#include "wmi_object_store.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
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

// Keeps the host's own line breaks through XML parsing, which would turn CR LF
// and a lone CR into LF: a raw CR inside element text becomes "&#13;". CRs in
// markup, comments, CDATA and outside the root are left to the parser.
class CrPreserver {
public:
    void process(QByteArrayView in, QByteArray& out);

private:
    enum class State { Text, TagStart, Tag, TagQuote, DeclStart, Comment, CData, Pi };
    enum class TagKind { Start, End, Decl };
    State state_ = State::Text;
    TagKind tagKind_ = TagKind::Start;
    char quote_ = 0;
    char last_ = 0;
    char beforeLast_ = 0;
    QByteArray declPrefix_;
    int depth_ = 0;
    bool decided_ = false;
    bool passThrough_ = false;  // UTF-16 bodies are given to the parser as they are
    QByteArray head_;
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
    bool step();
    void startElement();
    void endElement();
    Role childRole(const Frame& parent, QStringView ns, QStringView name);

    WmiObjectStore* store_;
    ItemHandler handler_;
    QXmlStreamReader reader_;
    CrPreserver crs_;
    QByteArray buffer_;
    std::vector<Frame> stack_;
    bool failed_ = false;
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
