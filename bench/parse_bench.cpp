/*
 * Times the WS-Management parser on pages built in memory. Each page goes to a fresh store and
 * parser in 16 KiB pieces, and only feeding and finishing are timed. The pages include ordinary
 * events, elements and scopes at the parser's attribute and namespace bounds, and single large
 * comments, CDATA sections and processing instructions. Two more pages go past the bounds and are
 * meant to be refused. Each line shows size, time, throughput and either "read" or the parser's
 * error.
 */
#include "parse_bench.h"

#include "wsman_parser.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace corvatrix::bench {

namespace {

constexpr qsizetype kPiece = 16 * 1024;

// before goes ahead of the envelope, which is where the document type page puts its declaration.
QByteArray envelope(const QByteArray& body, const QByteArray& before = {})
{
    return before + "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                    "xmlns:n=\"http://schemas.xmlsoap.org/ws/2004/09/enumeration\"><s:Body>"
        + body + "</s:Body></s:Envelope>";
}

QByteArray pullResponse(const QByteArray& items)
{
    return envelope("<n:PullResponse><n:Items>" + items + "</n:Items><n:EndOfSequence/></n:PullResponse>");
}

// Repeats `unit` until the page holds about `bytes`.
QByteArray filled(const QByteArray& unit, qsizetype bytes)
{
    // Always at least one copy, rounded down to whole units: 16 MiB of the 6-byte "<s:x/>" gives
    // 2,796,202 copies, or 16,777,212 bytes.
    return unit.repeated(std::max<qsizetype>(1, bytes / unit.size()));
}

// Names run a0, a1, and so on, so no name repeats and only the count tests the bound.
QByteArray attributes(int count, const char* name = "a")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ' ' + QByteArray(name) + QByteArray::number(i) + "=\"v\"";
    return out;
}

QByteArray events(qsizetype bytes)
{
    const QByteArray event =
        "<p:Win32_NTLogEvent xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_NTLogEvent\" "
        "xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\" xsi:type=\"p:Win32_NTLogEvent_Type\">"
        "<p:Category>0</p:Category><p:CategoryString xsi:nil=\"true\"/><p:ComputerName>HOST</p:ComputerName>"
        "<p:EventCode>7036</p:EventCode><p:EventIdentifier>1073748860</p:EventIdentifier><p:EventType>3</p:EventType>"
        "<p:InsertionStrings>Windows Update</p:InsertionStrings><p:InsertionStrings>running</p:InsertionStrings>"
        "<p:Logfile>System</p:Logfile><p:Message>The Windows Update service entered the running state.\r\n"
        "</p:Message><p:RecordNumber>1234</p:RecordNumber><p:SourceName>Service Control Manager</p:SourceName>"
        "<p:TimeGenerated><cim:Datetime>2026-12-01T10:00:00.5+01:00</cim:Datetime></p:TimeGenerated>"
        "<p:TimeWritten><cim:Datetime>2026-12-01T10:00:00.5+01:00</cim:Datetime></p:TimeWritten>"
        "<p:Type>Information</p:Type><p:User xsi:nil=\"true\"/></p:Win32_NTLogEvent>";
    return pullResponse(filled(event, bytes));
}

// Nested elements declaring as many namespaces as the parser allows in scope
// (the envelope declares two), then small elements whose prefix is declared
// outermost, so that the reader looks through all of them for each.
QByteArray namespacesInScope(qsizetype bytes)
{
    QByteArray open;
    QByteArray close;
    const int perElement = 2;
    // Two declarations per level over (limit - 2) / 2 levels. With the envelope's two, the scope
    // reaches the limit, or falls one short when the limit minus two is odd.
    for (int level = 0; level < (XmlPrepass::kMaxNamespaces - 2) / perElement; ++level) {
        QByteArray declarations;
        for (int i = 0; i < perElement; ++i)
            declarations += " xmlns:q" + QByteArray::number(level * perElement + i) + "=\"urn:q\"";
        open += "<s:Level" + declarations + '>';
        close.prepend("</s:Level>");
    }
    return envelope(open + filled("<s:x/>", bytes) + close);
}

struct Result {
    double seconds = 0;
    bool ok = false;
    QString error;
};

Result parse(const QByteArray& page)
{
    WmiObjectStore store({QStringLiteral("Message")});
    WsmanResponseParser parser(&store);
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    // Feeding stops at the first piece the parser rejects, and finish runs only if every piece was
    // taken.
    for (qsizetype at = 0; ok && at < page.size(); at += kPiece)
        ok = parser.feed(QByteArrayView(page).sliced(at, std::min(kPiece, page.size() - at)));
    ok = ok && parser.finish();
    return {timer.nsecsElapsed() / 1e9, ok, parser.errorString()};
}

}  // namespace

int runParseBench(const QStringList& arguments)
{
    int megabytes = 16;
    const qsizetype at = arguments.indexOf(QStringLiteral("--megabytes"));
    if (at >= 0 && at + 1 < arguments.size())
        megabytes = arguments.at(at + 1).toInt();
    if (megabytes <= 0) {
        std::fprintf(stderr, "--megabytes needs a positive number\n");
        return 2;
    }
    // Sizes are MiB here but printed in MB, so 16 MiB shows as 16.8 MB.
    const qsizetype bytes = qsizetype(megabytes) * 1024 * 1024;
    const int bound = XmlPrepass::kMaxAttributes;
    // Attribute declarations grow until they alone reach the page size. Then ">]>" closes the list
    // and the document type that sits ahead of the envelope.
    QByteArray dtd = "<!DOCTYPE s:Envelope [<!ATTLIST x";
    for (int i = 0; dtd.size() < bytes; ++i)
        dtd += " a" + QByteArray::number(i) + " CDATA \"v\"";
    // Every page is built before any timing starts, so building them stays out of the figures.
    const std::pair<const char*, QByteArray> pages[] = {
        {"events", events(bytes)},
        {"elements with the most attributes allowed",
         envelope(filled("<s:x" + attributes(bound) + "/>", bytes))},
        {"the most namespace declarations in scope", namespacesInScope(bytes)},
        {"one comment", envelope("<!--" + QByteArray(bytes, 'c') + "-->")},
        {"one CDATA section", pullResponse("<p:X xmlns:p=\"urn:x\"><p:Message><![CDATA["
                                           + QByteArray(bytes, 'c') + "]]></p:Message></p:X>")},
        {"one processing instruction", envelope("<?pi " + QByteArray(bytes, 'c') + "?>")},
        {"one element with 400,000 attributes (refused)", envelope("<s:x" + attributes(400000) + "/>")},
        {"a document type of attribute declarations (refused)", envelope({}, dtd + ">]>")},
    };
    std::printf("WS-Management parser, pages fed in %lld KB pieces:\n", static_cast<long long>(kPiece / 1024));
    for (const auto& [name, page] : pages) {
        const Result result = parse(page);
        std::printf("  %-52s %6.1f MB %8.3f s %8.1f MB/s  %s\n", name, page.size() / 1e6, result.seconds,
                    page.size() / 1e6 / std::max(result.seconds, 1e-9),
                    result.ok ? "read" : qPrintable(result.error));
    }
    return 0;
}

}  // namespace corvatrix::bench
