#include "wsman_parser.h"

#include "wsman_datetime.h"

namespace corvatrix {

namespace {

constexpr int kMaxDepth = 64;

bool isSoapEnvelopeNs(QStringView ns)
{
    return ns == QLatin1StringView(wsman_ns::kSoap12) || ns == QLatin1StringView(wsman_ns::kSoap11);
}

bool nsIs(QStringView ns, const char* uri) { return ns == QLatin1StringView(uri); }

QString localPart(const QString& qualified)
{
    const QString trimmed = qualified.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    return colon < 0 ? trimmed : trimmed.mid(colon + 1);
}

}  // namespace

QString WsmanFault::subcodeName() const { return localPart(subcode); }

QString WsmanFault::description() const
{
    QString out = reason;
    if (!message.isEmpty() && message != reason)
        out = out.isEmpty() ? message : out + u' ' + message;
    if (out.isEmpty()) {
        out = QStringLiteral("WS-Management fault %1").arg(subcodeName().isEmpty() ? localPart(code)
                                                                                   : subcodeName());
        if (!wsmanCode.isEmpty())
            out += QStringLiteral(" (%1)").arg(wsmanCode);
    }
    return out;
}

void CrPreserver::process(QByteArrayView input, QByteArray& out)
{
    QByteArray head;
    if (!decided_) {
        head_.append(input.data(), input.size());
        if (head_.size() < 2)
            return;
        const auto a = static_cast<unsigned char>(head_[0]);
        const auto b = static_cast<unsigned char>(head_[1]);
        passThrough_ = a == 0 || b == 0 || a == 0xFE || a == 0xFF;
        decided_ = true;
        head = std::move(head_);
        head_.clear();
        input = head;
    }
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    if (passThrough_) {
        out.append(begin, end - begin);
        return;
    }
    // Bytes are copied in spans; only a CR in element text is replaced.
    const char* span = begin;
    const char* p = begin;
    while (p < end) {
        switch (state_) {
        case State::Text:
            while (p < end && *p != '<' && *p != '\r')
                ++p;
            if (p == end)
                break;
            if (*p == '\r') {
                if (depth_ > 0) {
                    out.append(span, p - span);
                    out.append("&#13;", 5);
                    span = p + 1;
                }
                ++p;
                break;
            }
            ++p;
            state_ = State::TagStart;
            last_ = '<';
            beforeLast_ = 0;
            break;
        case State::TagStart: {
            const char c = *p++;
            if (c == '/') {
                tagKind_ = TagKind::End;
                state_ = State::Tag;
            } else if (c == '?') {
                state_ = State::Pi;
            } else if (c == '!') {
                state_ = State::DeclStart;
                declPrefix_.clear();
            } else {
                tagKind_ = TagKind::Start;
                state_ = c == '>' ? State::Text : State::Tag;
            }
            last_ = c;
            break;
        }
        case State::Tag:
            while (p < end && *p != '>' && *p != '"' && *p != '\'') {
                last_ = *p;
                ++p;
            }
            if (p == end)
                break;
            if (*p == '>') {
                if (tagKind_ == TagKind::Start && last_ != '/')
                    ++depth_;
                else if (tagKind_ == TagKind::End && depth_ > 0)
                    --depth_;
                state_ = State::Text;
            } else {
                quote_ = *p;
                state_ = State::TagQuote;
            }
            last_ = *p++;
            break;
        case State::TagQuote:
            while (p < end && *p != quote_)
                ++p;
            if (p == end)
                break;
            last_ = *p++;
            state_ = State::Tag;
            break;
        case State::DeclStart: {
            const char c = *p++;
            declPrefix_.append(c);
            const QByteArrayView comment("--");
            const QByteArrayView cdata("[CDATA[");
            if (declPrefix_ == comment) {
                state_ = State::Comment;
                last_ = beforeLast_ = 0;  // the opening dashes do not close it
            } else if (declPrefix_ == cdata) {
                state_ = State::CData;
                last_ = beforeLast_ = 0;
            } else if (!comment.startsWith(declPrefix_) && !cdata.startsWith(declPrefix_)) {
                tagKind_ = TagKind::Decl;
                state_ = c == '>' ? State::Text : State::Tag;
                last_ = c;
            }
            break;
        }
        case State::Comment:
        case State::CData:
        case State::Pi: {
            const char c = *p++;
            const bool closes = c == '>'
                && ((state_ == State::Comment && last_ == '-' && beforeLast_ == '-')
                    || (state_ == State::CData && last_ == ']' && beforeLast_ == ']')
                    || (state_ == State::Pi && last_ == '?'));
            beforeLast_ = last_;
            last_ = c;
            if (closes)
                state_ = State::Text;
            break;
        }
        }
    }
    out.append(span, end - span);
}

WsmanResponseParser::WsmanResponseParser(WmiObjectStore* items) : store_(items)
{
    reader_.setNamespaceProcessing(true);
}

void WsmanResponseParser::fail(const QString& message)
{
    if (failed_)
        return;
    failed_ = true;
    error_ = message;
    if (store_)
        store_->discardOpenObject();
}

bool WsmanResponseParser::feed(QByteArrayView bytes)
{
    if (failed_ || stopped_)
        return false;
    if (complete_)
        return true;  // whatever follows the envelope is not read
    buffer_.clear();
    crs_.process(bytes, buffer_);
    if (buffer_.isEmpty())
        return true;
    reader_.addData(buffer_);
    while (!failed_ && !stopped_ && !complete_) {
        if (!step())
            break;
    }
    return !failed_ && !stopped_;
}

bool WsmanResponseParser::finish()
{
    if (failed_ || stopped_)
        return false;
    if (!complete_) {
        fail(started_ ? QStringLiteral("The response ended before its end")
                      : QStringLiteral("The response is empty"));
        return false;
    }
    return true;
}

// Reads one token; false when more bytes are needed.
bool WsmanResponseParser::step()
{
    const auto token = reader_.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return false;
        fail(QStringLiteral("Malformed response: %1").arg(reader_.errorString()));
        return false;
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        fail(QStringLiteral("Malformed response: document type declarations are not allowed"));
        return false;
    case QXmlStreamReader::StartElement:
        startElement();
        return true;
    case QXmlStreamReader::EndElement:
        endElement();
        return true;
    case QXmlStreamReader::Characters:
        if (!stack_.empty()) {
            Frame& top = stack_.back();
            switch (top.role) {
            case Role::Action: case Role::Context: case Role::Property: case Role::PropertyChild:
            case Role::PropertyDeep: case Role::FaultCodeValue: case Role::FaultSubcodeValue:
            case Role::FaultReasonText: case Role::DetailText: case Role::WmiErrorField:
                top.text += reader_.text();
                break;
            default:
                break;
            }
        }
        return true;
    default:
        return true;
    }
}

WsmanResponseParser::Role WsmanResponseParser::childRole(const Frame& parent, QStringView ns,
                                                          QStringView name)
{
    using namespace wsman_ns;
    switch (parent.role) {
    case Role::Envelope:
        if (isSoapEnvelopeNs(ns) && name == u"Header")
            return Role::Header;
        if (isSoapEnvelopeNs(ns) && name == u"Body")
            return Role::Body;
        return Role::Ignore;
    case Role::Header:
        return nsIs(ns, kAddressing) && name == u"Action" ? Role::Action : Role::Ignore;
    case Role::Body:
        if (nsIs(ns, kEnumeration)) {
            if (name == u"EnumerateResponse") {
                kind_ = Kind::EnumerateResponse;
                return Role::Response;
            }
            if (name == u"PullResponse") {
                kind_ = Kind::PullResponse;
                return Role::Response;
            }
            if (name == u"ReleaseResponse") {
                kind_ = Kind::ReleaseResponse;
                return Role::Response;
            }
        }
        if (isSoapEnvelopeNs(ns) && name == u"Fault") {
            kind_ = Kind::Fault;
            fault_.emplace();
            return Role::Fault;
        }
        if (nsIs(ns, kIdentity) && name == u"IdentifyResponse") {
            kind_ = Kind::IdentifyResponse;
            return Role::Identify;
        }
        return Role::Ignore;
    case Role::Response:
        if (nsIs(ns, kEnumeration) && name == u"EnumerationContext")
            return Role::Context;
        if ((nsIs(ns, kEnumeration) || nsIs(ns, kWsman)) && name == u"Items")
            return Role::Items;
        if ((nsIs(ns, kEnumeration) || nsIs(ns, kWsman)) && name == u"EndOfSequence")
            return Role::EndOfSequence;
        return Role::Ignore;
    case Role::Items:
        // The element is named after the instance's own class, which may be
        // derived from the queried one; any element is an item.
        return Role::Item;
    case Role::Item:
        return Role::Property;
    case Role::Property:
        return Role::PropertyChild;
    case Role::PropertyChild:
    case Role::PropertyDeep:
        return Role::PropertyDeep;
    case Role::Fault:
        if (isSoapEnvelopeNs(ns) && name == u"Code")
            return Role::FaultCode;
        if (isSoapEnvelopeNs(ns) && name == u"Reason")
            return Role::FaultReason;
        if (isSoapEnvelopeNs(ns) && name == u"Detail")
            return Role::FaultDetail;
        return Role::Ignore;
    case Role::FaultCode:
        if (isSoapEnvelopeNs(ns) && name == u"Value")
            return Role::FaultCodeValue;
        if (isSoapEnvelopeNs(ns) && name == u"Subcode")
            return Role::FaultSubcode;
        return Role::Ignore;
    case Role::FaultSubcode:
        return isSoapEnvelopeNs(ns) && name == u"Value" ? Role::FaultSubcodeValue : Role::Ignore;
    case Role::FaultReason:
        return isSoapEnvelopeNs(ns) && name == u"Text" ? Role::FaultReasonText : Role::Ignore;
    case Role::FaultDetail:
    case Role::DetailText:
    case Role::DetailOther:
        if (nsIs(ns, kWsmanFault)) {
            if (name == u"Message" || name == u"ProviderFault")
                return Role::DetailText;
            if (name == u"ExtendedError")
                return Role::Ignore;
            return Role::DetailOther;
        }
        if (name == u"MSFT_WmiError")
            return Role::WmiError;
        return Role::DetailOther;
    case Role::WmiError:
        return name == u"Message" || name == u"error_Code" ? Role::WmiErrorField : Role::Ignore;
    default:
        return Role::Ignore;
    }
}

void WsmanResponseParser::startElement()
{
    using namespace wsman_ns;
    const QStringView ns = reader_.namespaceUri();
    const QStringView name = reader_.name();
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
        fail(QStringLiteral("Malformed response: elements nested too deeply"));
        return;
    }
    if (stack_.empty()) {
        if (started_ || !isSoapEnvelopeNs(ns) || name != u"Envelope") {
            fail(QStringLiteral("The response is not a SOAP envelope"));
            return;
        }
        started_ = true;
        stack_.push_back({Role::Envelope, {}, {}, {}});
        return;
    }
    Frame& parent = stack_.back();
    if (parent.role == Role::Ignore) {
        stack_.push_back({Role::Ignore, {}, {}, {}});
        return;
    }
    Frame frame{childRole(parent, ns, name), {}, {}, {}};
    switch (frame.role) {
    case Role::Item:
        if (store_)
            store_->beginObject(name);
        break;
    case Role::Property: {
        frame.nameId = store_ ? store_->idForIncoming(name) : -1;
        if (frame.nameId < 0) {
            frame.role = Role::Ignore;  // not kept: not even its text is gathered
            break;
        }
        const QStringView nil = reader_.attributes().value(QLatin1StringView(kXsi), QLatin1StringView("nil"));
        frame.nil = nil == u"true" || nil == u"1";
        break;
    }
    case Role::PropertyChild:
        parent.hasChild = true;
        if (nsIs(ns, kCim) || ns.isEmpty()) {
            if (name == u"Datetime")
                frame.valueKind = ValueKind::Datetime;
            else if (name == u"Interval")
                frame.valueKind = ValueKind::Interval;
            else if (name == u"Date")
                frame.valueKind = ValueKind::Date;
            else if (name == u"Time")
                frame.valueKind = ValueKind::Time;
            else if (name == u"CIM_DateTime")
                frame.valueKind = ValueKind::Raw;
        }
        break;
    case Role::EndOfSequence:
        endOfSequence_ = true;
        break;
    case Role::Context:
        hasContext_ = true;
        break;
    case Role::DetailOther:
        if (fault_ && fault_->wsmanCode.isEmpty() && nsIs(ns, kWsmanFault) && name == u"WSManFault")
            fault_->wsmanCode = reader_.attributes().value(QLatin1StringView("Code")).toString().trimmed();
        break;
    case Role::WmiErrorField:
        frame.name = name.toString();
        break;
    default:
        break;
    }
    stack_.push_back(std::move(frame));
}

void WsmanResponseParser::endElement()
{
    if (stack_.empty())
        return;
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    switch (frame.role) {
    case Role::Envelope:
        complete_ = true;
        break;
    case Role::Action:
        action_ = frame.text.trimmed();
        break;
    case Role::Context:
        context_ = frame.text.trimmed();
        break;
    case Role::Item:
        if (store_ && store_->hasOpenObject()) {
            store_->endObject();
            ++itemCount_;
            if (handler_ && !handler_(store_->object(store_->size() - 1)))
                stopped_ = true;
        } else {
            ++itemCount_;
        }
        break;
    case Role::Property:
        if (store_ && frame.nameId >= 0) {
            if (frame.nil)
                store_->addNull(frame.nameId);
            else
                store_->addValue(frame.nameId, frame.hasChild ? frame.value : frame.text);
        }
        break;
    case Role::PropertyChild: {
        QString converted;
        switch (frame.valueKind) {
        case ValueKind::Datetime: converted = wsmanDateTimeToDmtf(frame.text); break;
        case ValueKind::Interval: converted = wsmanIntervalToDmtf(frame.text); break;
        case ValueKind::Date: converted = wsmanDateToDmtf(frame.text); break;
        case ValueKind::Time: converted = wsmanTimeToDmtf(frame.text); break;
        case ValueKind::Raw: converted = frame.text.trimmed(); break;
        case ValueKind::Text: converted = frame.text; break;
        }
        // A form we cannot convert is kept as the host wrote it.
        if (converted.isEmpty() && frame.valueKind != ValueKind::Text)
            converted = frame.text.trimmed();
        if (!stack_.empty())
            stack_.back().value += converted;
        break;
    }
    case Role::PropertyDeep:
        if (!stack_.empty())
            stack_.back().text += frame.text;
        break;
    case Role::FaultCodeValue:
        if (fault_ && fault_->code.isEmpty())
            fault_->code = frame.text.trimmed();
        break;
    case Role::FaultSubcodeValue:
        if (fault_ && fault_->subcode.isEmpty())
            fault_->subcode = frame.text.trimmed();
        break;
    case Role::FaultReasonText:
        if (fault_ && fault_->reason.isEmpty())
            fault_->reason = frame.text.simplified();
        break;
    case Role::DetailText: {
        // The innermost message says most; it comes last in document order.
        const QString text = frame.text.simplified();
        if (fault_ && !text.isEmpty())
            fault_->message = text;
        break;
    }
    case Role::WmiErrorField:
        if (fault_) {
            const QString text = frame.text.simplified();
            if (frame.name == u"Message" && fault_->message.isEmpty())
                fault_->message = text;
            else if (frame.name == u"error_Code" && fault_->wsmanCode.isEmpty())
                fault_->wsmanCode = text;
        }
        break;
    default:
        break;
    }
}

}  // namespace corvatrix
