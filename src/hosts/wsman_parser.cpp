/*
 * Turns a WS-Management HTTP response body, fed in chunks of any size, into records and a fault
 * description. XmlPrepass rewrites the raw bytes as it goes into UTF-8 XML that the reader can
 * take: it transcodes other encodings, drops comments and processing instructions, turns CDATA
 * into escaped text, escapes carriage returns inside elements, refuses document type declarations,
 * and limits attributes and namespace declarations in scope. WsmanResponseParser passes that
 * output to a namespace-aware QXmlStreamReader and keeps a stack of frames, each given a Role from
 * its parent's role by childRole. Item elements become objects in a WmiObjectStore, and an
 * optional handler may stop the read after each item. finish must be called after the last chunk.
 */
#include "wsman_parser.h"

#include "wsman_datetime.h"

#include <QStringConverter>

#include <cstring>

namespace corvatrix {

namespace {

// Limit on the frame stack, checked before each element is pushed.
constexpr int kMaxDepth = 64;

bool isSoapEnvelopeNs(QStringView ns)
{
    // SOAP 1.2 and 1.1 envelopes are both accepted.
    return ns == QLatin1StringView(wsman_ns::kSoap12) || ns == QLatin1StringView(wsman_ns::kSoap11);
}

// Encodings in which every byte below 0x80 is the ASCII character.
bool readsAsBytes(QStringView encoding)
{
    // After the pre-pass the bytes are UTF-8 or left as sent, so only a declared encoding that
    // reads ASCII bytes as ASCII is accepted. Names Qt does not know are accepted only if they
    // spell ASCII.
    const auto known = QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (known)
        return *known == QStringConverter::Utf8 || *known == QStringConverter::Latin1;
    return encoding.compare(u"US-ASCII", Qt::CaseInsensitive) == 0
        || encoding.compare(u"ASCII", Qt::CaseInsensitive) == 0;
}

bool nsIs(QStringView ns, const char* uri) { return ns == QLatin1StringView(uri); }

QString localPart(const QString& qualified)
{
    // "s:Receiver" gives "Receiver"; a name with no colon is returned trimmed.
    const QString trimmed = qualified.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    return colon < 0 ? trimmed : trimmed.mid(colon + 1);
}

}  // namespace

QString WsmanFault::subcodeName() const { return localPart(subcode); }

QString WsmanFault::description() const
{
    // The reason comes first and the message is added only when it says something else. With
    // neither, a generic line names the subcode, or the code, and any WS-Man code.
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

void XmlPrepass::refuse(const QString& why)
{
    // The first refusal is kept; later ones do not replace it.
    if (error_.isEmpty())
        error_ = why;
}

bool XmlPrepass::process(QByteArrayView in, QByteArray& out)
{
    // Once refused, every later chunk is refused too.
    if (failed())
        return false;
    if (decided_) {
        take(in, out);
        return !failed();
    }
    // The reader tells the encoding from the first four bytes; so does this.
    head_.append(in.data(), in.size());
    // Nothing is emitted until four bytes are known, because the encoding is decided from them.
    if (head_.size() >= 4)
        start(out);
    return !failed();
}

bool XmlPrepass::finish(QByteArray& out)
{
    // A body shorter than four bytes is decided on what arrived.
    if (!failed() && !decided_ && !head_.isEmpty())
        start(out);
    return !failed();
}

void XmlPrepass::start(QByteArray& out)
{
    decided_ = true;
    const QByteArray head = std::move(head_);
    head_.clear();
    // Qt detects a byte-order mark, or UTF-16/32 from how the expected '<' is laid out. With no
    // result the bytes are passed on as they are.
    const auto encoding = QStringConverter::encodingForData(head, u'<');
    if (encoding && *encoding != QStringConverter::Utf8) {
        // Handed on as UTF-8 behind a byte-order mark, which fixes the reader
        // on UTF-8; the XML declaration naming the old encoding is dropped.
        decoder_.emplace(*encoding);
        bomPending_ = true;
    } else if (head.startsWith("\xEF\xBB\xBF")) {
        // A UTF-8 byte-order mark is passed on. Content starts after it, so a declaration that
        // follows still counts as being at the start.
        contentStart_ = 3;
    }
    take(head, out);
}

void XmlPrepass::take(QByteArrayView in, QByteArray& out)
{
    if (!decoder_) {
        scan(in.data(), in.data() + in.size(), out);
        return;
    }
    // The decoder keeps its state between calls, so a character split across two chunks is
    // completed by the next one.
    const QString text = (*decoder_)(in);
    if (decoder_->hasError()) {
        refuse(QStringLiteral("Malformed response: incorrectly encoded content"));
        return;
    }
    // A chunk that held only part of a character yields nothing yet, and the mark stays pending.
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    // The mark is written once, before the first decoded text.
    if (bomPending_) {
        out.append("\xEF\xBB\xBF", 3);
        bomPending_ = false;
    }
    scan(utf8.constData(), utf8.constData() + utf8.size(), out);
}

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr QByteArrayView kCommentOpener("<!--");
constexpr QByteArrayView kCDataOpener("<![CDATA[");
constexpr QByteArrayView kDeclarationOpener("<?xml");

}  // namespace

// Called at each '=' in a tag, with name_ holding the attribute name read just before it.
void XmlPrepass::countAttribute()
{
    betweenNames_ = true;
    if (tagKind_ == TagKind::End)
        return;  // malformed: the reader says so
    if (++attributes_ > kMaxAttributes) {
        refuse(QStringLiteral("The host's answer has an element with more than %1 attributes").arg(kMaxAttributes));
        return;
    }
    // Matches "xmlns" and "xmlns:prefix". nameLength_ counts the whole name even past what name_
    // stores, so a long prefix still matches.
    const bool declaration = (nameLength_ == 5 && std::memcmp(name_, "xmlns", 5) == 0)
        || (nameLength_ > 5 && std::memcmp(name_, "xmlns:", 6) == 0);
    // Only start tags open a scope. inScope_ holds the declarations of the open ancestors, so the
    // limit counts every declaration visible at this element.
    if (declaration && tagKind_ == TagKind::Start && inScope_ + ++declarations_ > kMaxNamespaces) {
        refuse(QStringLiteral("The host's answer has an element with more than %1 namespace declarations in scope")
                   .arg(kMaxNamespaces));
    }
}

void XmlPrepass::closeTag()
{
    switch (tagKind_) {
    case TagKind::Start:
        // For "<a/>" the character before '>' is '/'. Depth is unchanged and the element's
        // declarations never enter scope.
        if (last_ == '/')
            break;  // empty element: its declarations end with it
        ++depth_;
        if (declarations_ > 0) {
            // Depth and count are recorded so the end tag at the same depth removes them.
            scopes_.emplace_back(depth_, declarations_);
            inScope_ += declarations_;
        }
        break;
    case TagKind::End:
        // The scope is popped before depth drops, while depth still equals the opening depth.
        if (!scopes_.empty() && scopes_.back().first == depth_) {
            inScope_ -= scopes_.back().second;
            scopes_.pop_back();
        }
        // A stray end tag cannot take depth below zero; the reader reports it.
        if (depth_ > 0)
            --depth_;
        break;
    case TagKind::Declaration:
        break;
    }
}

// Resumable: state_, opener_, last_, beforeLast_, brackets_ and quote_ live in members, so markup
// split across chunks continues in the next call.
void XmlPrepass::scan(const char* const begin, const char* const end, QByteArray& out)
{
    // Bytes are handed on in spans; markup that is dropped or rewritten is
    // held back until it is known.
    const char* span = begin;
    const char* p = begin;
    // Copies the pending bytes from span up to p.
    const auto flush = [&] { out.append(span, p - span); };
    while (p < end && !failed()) {
        switch (state_) {
        case State::Text:
            while (p < end && *p != '<' && *p != '\r')
                ++p;
            if (p == end)
                break;
            if (*p == '\r') {
                // Inside an element a carriage return becomes "&#13;", which the reader keeps as a
                // character rather than normalizing it as a line end. Outside elements it passes
                // on as it is.
                if (depth_ > 0) {
                    flush();
                    out.append("&#13;", 5);
                    span = p + 1;
                }
                ++p;
                break;
            }
            flush();
            // scanned_ turns the offset in this chunk into an offset in the whole stream, so this
            // is true only for a '<' at the first content byte.
            atContentStart_ = scanned_ + (p - begin) == contentStart_;
            // The '<' is held back until what follows it is known.
            span = ++p;
            state_ = State::MarkupStart;
            break;
        case State::MarkupStart:
            if (*p == '!' || *p == '?') {
                opener_ = QByteArray("<") + *p;
                state_ = *p == '!' ? State::Bang : State::PiTarget;
                span = ++p;
                break;
            }
            // An element's tag; its first character is read with it.
            out.append('<');
            tagKind_ = *p == '/' ? TagKind::End : TagKind::Start;
            attributes_ = declarations_ = 0;
            betweenNames_ = true;
            state_ = State::Tag;
            break;
        case State::Bang:
            // Bytes are gathered until they spell "<!--" or "<![CDATA[". Anything that can no
            // longer become either, such as "<!DOCTYPE", is refused. None of these bytes is passed
            // on.
            opener_.append(*p);
            span = ++p;
            if (opener_ == kCommentOpener) {
                state_ = State::Comment;
                // "<!-->" therefore does not close; two more dashes are needed.
                last_ = beforeLast_ = 0;  // the opening dashes do not close it
            } else if (opener_ == kCDataOpener) {
                state_ = State::CData;
                brackets_ = 0;
            } else if (!kCommentOpener.startsWith(opener_) && !kCDataOpener.startsWith(opener_)) {
                refuse(QStringLiteral("Malformed response: document type declarations are not allowed"));
            }
            break;
        case State::PiTarget: {
            const char c = *p;
            opener_.append(c);
            span = ++p;
            // The bytes still spell a prefix of "<?xml", so there is nothing to decide yet.
            if (opener_.size() <= kDeclarationOpener.size() && kDeclarationOpener.startsWith(opener_))
                break;
            // Only "<?xml" plus whitespace, at the stream start and untranscoded, is treated as a
            // declaration and read as a tag. After transcoding it is dropped, so the reader never
            // sees the old encoding name.
            if (opener_.size() == kDeclarationOpener.size() + 1 && isXmlSpace(c) && atContentStart_ && !decoder_) {
                // The XML declaration: the reader takes the encoding from it.
                out.append(opener_);
                tagKind_ = TagKind::Declaration;
                attributes_ = declarations_ = 0;
                betweenNames_ = true;
                state_ = State::Tag;
                break;
            }
            // Every other processing instruction is dropped. last_ takes its first character for
            // the "?>" check.
            state_ = State::Pi;
            beforeLast_ = 0;
            last_ = c;
            break;
        }
        case State::Tag:
            // Names are collected so countAttribute can test them. Quotes hand over to TagQuote,
            // so '=' or '>' inside values is not seen.
            while (p < end && *p != '>' && *p != '"' && *p != '\'') {
                const char c = *p++;
                last_ = c;
                if (c == '=') {
                    countAttribute();
                    if (failed())
                        return;
                } else if (isXmlSpace(c)) {
                    betweenNames_ = true;
                } else {
                    if (betweenNames_) {
                        nameLength_ = 0;
                        betweenNames_ = false;
                    }
                    // Only the first sizeof(name_) characters are stored.
                    if (nameLength_ < int(sizeof name_))
                        name_[nameLength_] = c;
                    ++nameLength_;
                }
            }
            if (p == end)
                break;
            // At this point last_ is the character before '>', which closeTag uses to recognize an
            // empty element.
            if (*p == '>') {
                closeTag();
                state_ = State::Text;
            } else {
                quote_ = *p;
                state_ = State::TagQuote;
            }
            last_ = *p++;
            break;
        case State::TagQuote: {
            // With no closing quote in this chunk, the rest of the chunk is value and the state
            // carries over.
            const auto* close = static_cast<const char*>(std::memchr(p, quote_, size_t(end - p)));
            if (!close) {
                p = end;
                break;
            }
            p = close + 1;
            last_ = quote_;
            // A value ends an attribute; the next character starts a new name.
            betweenNames_ = true;
            state_ = State::Tag;
            break;
        }
        case State::Comment:
        case State::Pi: {
            // Dropped: nothing in them is read.
            const char dash = state_ == State::Comment ? '-' : '?';
            while (p < end) {
                const char c = *p++;
                // A comment closes on "-->", a processing instruction on "?>". last_ and
                // beforeLast_ survive chunk boundaries.
                const bool closes = c == '>' && last_ == dash && (state_ == State::Pi || beforeLast_ == '-');
                beforeLast_ = last_;
                last_ = c;
                if (closes) {
                    state_ = State::Text;
                    break;
                }
            }
            // The dropped bytes are skipped, never copied.
            span = p;
            break;
        }
        case State::CData:
            // Handed on as text: "<", "&" and ">" escaped, "]]>" ends it.
            while (p < end) {
                const char c = *p;
                if (c != ']' && c != '>' && c != '<' && c != '&') {
                    // Held brackets that did not end the section are released before ordinary
                    // text.
                    if (brackets_ > 0) {
                        out.append(QByteArray(brackets_, ']'));
                        brackets_ = 0;
                    }
                    ++p;
                    continue;
                }
                flush();
                span = ++p;
                // Brackets are held back because they may begin "]]>".
                if (c == ']') {
                    ++brackets_;
                    continue;
                }
                // "]]]>" writes one ']' and ends the section; the last two brackets belong to the
                // terminator.
                if (c == '>' && brackets_ >= 2) {
                    out.append(QByteArray(brackets_ - 2, ']'));
                    brackets_ = 0;
                    state_ = State::Text;
                    break;
                }
                // For a '>' after fewer than two brackets, or '<' or '&', the held brackets are
                // released before the escape.
                out.append(QByteArray(brackets_, ']'));
                brackets_ = 0;
                out.append(c == '>' ? "&gt;" : c == '<' ? "&lt;" : "&amp;");
            }
            break;
        }
    }
    // After a refusal, nothing more from this chunk is written.
    if (!failed())
        flush();
    // Running total used for the content-start test.
    scanned_ += end - begin;
}

WsmanResponseParser::WsmanResponseParser(WmiObjectStore* items) : store_(items)
{
    // Elements are matched by namespace URI, not by prefix.
    reader_.setNamespaceProcessing(true);
}

void WsmanResponseParser::fail(const QString& message)
{
    // Only the first error is kept. An item still being built is discarded so no partial object
    // stays in the store.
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
    // After the envelope closes, further bytes are ignored and the call succeeds.
    if (complete_)
        return true;  // whatever follows the envelope is not read
    buffer_.clear();
    if (!prepass_.process(bytes, buffer_)) {
        // refused_ sets a pre-pass refusal apart from a fault found by the reader.
        refused_ = true;
        fail(prepass_.errorString());
        return false;
    }
    read();
    return !failed_ && !stopped_;
}

bool WsmanResponseParser::finish()
{
    if (failed_ || stopped_)
        return false;
    if (!complete_) {
        buffer_.clear();
        // This flushes a head shorter than four bytes that was still held back.
        if (!prepass_.finish(buffer_)) {
            refused_ = true;
        fail(prepass_.errorString());
            return false;
        }
        read();
        if (failed_ || stopped_)
            return false;
    }
    if (!complete_) {
        // started_ separates a cut-off envelope from a body with no envelope at all.
        fail(started_ ? QStringLiteral("The response ended before its end")
                      : QStringLiteral("The response is empty"));
        return false;
    }
    return true;
}

void WsmanResponseParser::read()
{
    // Empty while the pre-pass is still holding head bytes.
    if (buffer_.isEmpty())
        return;
    reader_.addData(buffer_);
    while (!failed_ && !stopped_ && !complete_) {
        if (!step())
            break;
    }
}

// Reads one token; false when more bytes are needed.
bool WsmanResponseParser::step()
{
    const auto token = reader_.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        // This only means the chunk ran out; the next addData resumes the read.
        if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return false;
        fail(QStringLiteral("Malformed response: %1").arg(reader_.errorString()));
        return false;
    case QXmlStreamReader::StartDocument: {
        // The pre-pass read the bytes as UTF-8; an encoding it cannot follow is refused.
        const QStringView declared = reader_.documentEncoding();
        if (!declared.isEmpty() && !readsAsBytes(declared)) {
            refused_ = true;
            fail(QStringLiteral("The host's answer is in an unsupported character encoding (%1)").arg(declared));
            return false;
        }
        return true;
    }
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        // Any document type declaration or entity reference is refused, even one that passed the
        // pre-pass.
        fail(QStringLiteral("Malformed response: document type declarations are not allowed"));
        return false;
    case QXmlStreamReader::StartElement:
        startElement();
        return true;
    case QXmlStreamReader::EndElement:
        endElement();
        return true;
    case QXmlStreamReader::Characters:
        // Text is gathered only for roles whose text is used. Text outside the envelope, or in
        // other roles, is discarded.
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
    // Some cases also record kind_ or create fault_ as they choose the role.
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
        // kind_ records which response the body holds.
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
        // Items and EndOfSequence are accepted in either namespace.
        if ((nsIs(ns, kEnumeration) || nsIs(ns, kWsman)) && name == u"Items")
            return Role::Items;
        if ((nsIs(ns, kEnumeration) || nsIs(ns, kWsman)) && name == u"EndOfSequence")
            return Role::EndOfSequence;
        return Role::Ignore;
    case Role::Items:
        // The element is named after the instance's own class, which may be
        // derived from the queried one; any element is an item.
        return Role::Item;
    // Below an item no names are checked: children are properties, their children hold values, and
    // deeper levels add text upward.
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
        // WS-Man Message and ProviderFault text is gathered at any depth of the detail.
        // ExtendedError's whole subtree is skipped.
        if (nsIs(ns, kWsmanFault)) {
            if (name == u"Message" || name == u"ProviderFault")
                return Role::DetailText;
            if (name == u"ExtendedError")
                return Role::Ignore;
            return Role::DetailOther;
        }
        // MSFT_WmiError is matched by local name in any namespace.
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
    // With 64 frames open, one more element fails.
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
        fail(QStringLiteral("Malformed response: elements nested too deeply"));
        return;
    }
    if (stack_.empty()) {
        // The root must be a SOAP Envelope, and only one is accepted.
        if (started_ || !isSoapEnvelopeNs(ns) || name != u"Envelope") {
            fail(QStringLiteral("The response is not a SOAP envelope"));
            return;
        }
        started_ = true;
        stack_.push_back({Role::Envelope, {}, {}, {}});
        return;
    }
    Frame& parent = stack_.back();
    // An ignored subtree is skipped without asking childRole, so nothing inside it can set kind_
    // or a fault.
    if (parent.role == Role::Ignore) {
        stack_.push_back({Role::Ignore, {}, {}, {}});
        return;
    }
    Frame frame{childRole(parent, ns, name), {}, {}, {}};
    switch (frame.role) {
    case Role::Item:
        // The object is named after the element's local name, the instance's class.
        if (store_)
            store_->beginObject(name);
        break;
    case Role::Property: {
        // A negative id means the store does not keep this property.
        frame.nameId = store_ ? store_->idForIncoming(name) : -1;
        if (frame.nameId < 0) {
            frame.role = Role::Ignore;  // not kept: not even its text is gathered
            break;
        }
        const QStringView nil = reader_.attributes().value(QLatin1StringView(kXsi), QLatin1StringView("nil"));
        // xsi:nil "true" or "1" stores a null whatever the content.
        frame.nil = nil == u"true" || nil == u"1";
        break;
    }
    case Role::PropertyChild:
        // The property's value then comes from its children's converted values, not from its own
        // text.
        parent.hasChild = true;
        // Date-time wrappers are recognized in the CIM namespace or with none. Any other child
        // keeps the frame's default kind.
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
    // The frame is moved out before it is popped, so the parent becomes back() and can take its
    // text or value.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    switch (frame.role) {
    case Role::Envelope:
        // A closing Envelope completes the read, which stops the reading loop.
        complete_ = true;
        break;
    case Role::Action:
        action_ = frame.text.trimmed();
        break;
    case Role::Context:
        context_ = frame.text.trimmed();
        break;
    case Role::Item:
        // The item just closed is the last object in the store and is handed to the handler. A
        // false return sets stopped_, so feed and finish then return false.
        if (store_ && store_->hasOpenObject()) {
            store_->endObject();
            ++itemCount_;
            if (handler_ && !handler_(store_->object(store_->size() - 1)))
                stopped_ = true;
        } else {
            // Without a store, or with no open object, the item is still counted.
            ++itemCount_;
        }
        break;
    case Role::Property:
        if (store_ && frame.nameId >= 0) {
            // Nil wins over content. Otherwise, for <p><cim:Datetime>...</cim:Datetime></p>, the
            // converted DMTF text becomes the value.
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
        // Several children concatenate into the property's value.
        if (!stack_.empty())
            stack_.back().value += converted;
        break;
    }
    case Role::PropertyDeep:
        // Deeper text flows into its parent, so nested text reaches the value child and is
        // converted with it.
        if (!stack_.empty())
            stack_.back().text += frame.text;
        break;
    case Role::FaultCodeValue:
        // The first code value is kept; a later one does not replace it.
        if (fault_ && fault_->code.isEmpty())
            fault_->code = frame.text.trimmed();
        break;
    case Role::FaultSubcodeValue:
        if (fault_ && fault_->subcode.isEmpty())
            fault_->subcode = frame.text.trimmed();
        break;
    case Role::FaultReasonText:
        // Whitespace is collapsed, so a reason spread over lines reads as one.
        if (fault_ && fault_->reason.isEmpty())
            fault_->reason = frame.text.simplified();
        break;
    case Role::DetailText: {
        // The innermost message says most; it comes last in document order.
        const QString text = frame.text.simplified();
        // An empty message leaves an earlier one in place.
        if (fault_ && !text.isEmpty())
            fault_->message = text;
        break;
    }
    case Role::WmiErrorField:
        if (fault_) {
            const QString text = frame.text.simplified();
            // The WMI error fills only fields the WS-Man detail left empty.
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
