/*
 * Tests the streaming WS-Management response parser and the DMTF datetime helpers, against
 * captured responses on disk and SOAP pages built in code. Most tests make a WmiObjectStore,
 * attach a WsmanResponseParser to it, and push bytes through parse() either whole or in fixed-size
 * pieces. They then check the parser's state (kind, context, endOfSequence, fault, stopped,
 * failed, refused) and the objects the store gathered. Feeding in pieces as small as one byte
 * requires the parser to carry partial tags, references, line breaks and multibyte characters
 * across feed() calls. Small builders (pullPage, event, eventPage, attributes, namespaces) make
 * pages sized just inside or just past the parser's attribute and namespace limits.
 */
#include "wsman_datetime.h"
#include "wsman_parser.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "qt_printers.h"

namespace corvatrix {
namespace {

// Loads one capture from the sample directory fixed at build time. Returns an empty array when the
// file cannot be opened, so a misspelt name surfaces either as the SamplePage emptiness assertion
// or as a failed parse, since empty input is rejected.
QByteArray sample(const QString& name)
{
    // `name` is a path relative to the sample root, such as a host folder, a slash and the file
    // name.
    QFile file(QStringLiteral(CORVATRIX_WSMAN_SAMPLES) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Feeds a response in pieces of `chunk` bytes (0: at once).
bool parse(const QByteArray& bytes, WsmanResponseParser& parser, qsizetype chunk = 0)
{
    // A chunk of zero or less feeds everything in one call. The && short-circuits, so finish() is
    // only reached when feed() accepted the bytes.
    if (chunk <= 0)
        return parser.feed(bytes) && parser.finish();
    // Slices are `chunk` bytes long except the last one. For 20 bytes and a chunk of 7 that gives
    // slices at offsets 0, 7 and 14, of lengths 7, 7 and 6.
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        // feed() returning false ends the loop at once, whether the parser failed or an item
        // handler asked it to stop. The rest of the input is never offered.
        if (!parser.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at))))
            return false;
    }
    // finish() marks the end of input, so a document cut off between two slices can be reported
    // here instead of passing silently.
    return parser.finish();
}

// Expected results for one captured page. It serves as the value-parameterised test's parameter,
// and each field is compared against the parser or the store.
struct Page {
    const char* file;
    bool enumerate;  // EnumerateResponse, else PullResponse
    int items;
    int values;      // property elements over all items
    int nulls;       // of them xsi:nil
    // Expected enumeration context, or an empty string when none is expected. In kPages every row
    // with a non-empty context has endOfSequence false, and every row with an empty one has it
    // true.
    const char* context;
    // Whether the page is expected to report that the enumeration has no further pages.
    bool endOfSequence;
};

// A page is known by its capture's file, in messages and in test names.
void PrintTo(const Page& page, std::ostream* out) { *out << page.file; }

// GoogleTest parameter names may hold only letters, digits and underscores, so the capture's path
// is turned into one. For example "server_2012/Win32_Volume_star_001.xml" becomes
// "server_2012_Win32_Volume_star_001".
std::string testNameOf(const ::testing::TestParamInfo<Page>& info)
{
    QString file = QString::fromLatin1(info.param.file);
    // Drops the four-character ".xml" suffix so it does not add a trailing "_xml" to every name.
    if (file.endsWith(QLatin1String(".xml")))
        file.chop(4);
    std::string name = file.toStdString();
    for (char& c : name) {
        // The cast to unsigned char is needed because std::isalnum is undefined for negative char
        // values, which bytes above 0x7F would produce.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Counted from the captures with an independent XML reader.
const Page kPages[] = {
    {"server_2003/Win32_ComputerSystem_all_000.xml", true, 1, 55, 10, "", true},
    {"server_2003/Win32_ComputerSystem_star_000.xml", true, 1, 55, 10, "", true},
    {"server_2003/Win32_IP4RouteTable_all_000.xml", true, 7, 126, 14, "", true},
    {"server_2003/Win32_IP4RouteTable_star_000.xml", true, 7, 126, 14, "", true},
    {"server_2003/Win32_LogicalDisk_all_000.xml", true, 2, 78, 34, "", true},
    {"server_2003/Win32_LogicalDisk_star_000.xml", true, 2, 78, 34, "", true},
    {"server_2003/Win32_NetworkAdapterConfiguration_all_000.xml", true, 7, 350, 275, "", true},
    {"server_2003/Win32_NetworkAdapterConfiguration_star_000.xml", true, 7, 360, 275, "", true},
    {"server_2003/Win32_OperatingSystem_all_000.xml", true, 1, 62, 4, "", true},
    {"server_2003/Win32_OperatingSystem_star_000.xml", true, 1, 62, 4, "", true},
    {"server_2003/Win32_PerfRawData_PerfDisk_PhysicalDisk_all_000.xml", true, 3, 120, 6, "", true},
    {"server_2003/Win32_PerfRawData_PerfDisk_PhysicalDisk_star_000.xml", true, 3, 120, 6, "", true},
    {"server_2003/Win32_PerfRawData_PerfProc_Process_all_000.xml", true, 35, 1260, 70, "", true},
    {"server_2003/Win32_PerfRawData_PerfProc_Process_star_000.xml", true, 35, 1260, 70, "", true},
    {"server_2003/Win32_PerfRawData_Tcpip_NetworkInterface_all_000.xml", true, 2, 52, 4, "", true},
    {"server_2003/Win32_PerfRawData_Tcpip_NetworkInterface_star_000.xml", true, 2, 52, 4, "", true},
    {"server_2003/Win32_Process_all_000.xml", true, 34, 1530, 145, "", true},
    {"server_2003/Win32_Process_star_000.xml", true, 34, 1530, 145, "", true},
    {"server_2003/Win32_Processor_all_000.xml", true, 1, 43, 13, "", true},
    {"server_2003/Win32_Processor_star_000.xml", true, 1, 43, 13, "", true},
    {"server_2003/Win32_Service_all_000.xml", true, 104, 2600, 106, "", true},
    {"server_2003/Win32_Service_star_000.xml", true, 104, 2600, 106, "", true},
    {"server_2003/Win32_SystemEnclosure_all_000.xml", true, 1, 34, 23, "", true},
    {"server_2003/Win32_SystemEnclosure_star_000.xml", true, 1, 34, 23, "", true},
    {"server_2003/Win32_Volume_all_000.xml", true, 2, 80, 39, "", true},
    {"server_2003/Win32_Volume_star_000.xml", true, 2, 80, 39, "", true},
    {"server_2008r2/winrb_mock_enumerate_1.xml", true, 2, 90, 17, "uuid:12AE5286-91FE-48F3-937E-0C22FF1AD7A1", false},
    {"server_2008r2/winrb_mock_enumerate_2.xml", false, 1, 45, 4, "", true},
    {"server_2012/Win32_ComputerSystem_all_000.xml", true, 1, 56, 11, "", true},
    {"server_2012/Win32_ComputerSystem_star_000.xml", true, 1, 56, 11, "", true},
    {"server_2012/Win32_IP4RouteTable_all_000.xml", true, 1, 18, 2, "uuid:4262BDAC-7A27-4A8D-BD79-E0D58D65EC7E", false},
    {"server_2012/Win32_IP4RouteTable_all_001.xml", false, 13, 234, 26, "", true},
    {"server_2012/Win32_IP4RouteTable_star_000.xml", true, 1, 18, 2, "uuid:D9BFC178-4F0A-4CDF-AE78-5B780FDB21B6", false},
    {"server_2012/Win32_IP4RouteTable_star_001.xml", false, 13, 234, 26, "", true},
    {"server_2012/Win32_LogicalDisk_all_000.xml", true, 1, 39, 16, "", true},
    {"server_2012/Win32_LogicalDisk_star_000.xml", true, 1, 39, 16, "", true},
    {"server_2012/Win32_NetworkAdapterConfiguration_all_000.xml", true, 1, 50, 42, "uuid:44EE26E6-B260-4158-A62E-CB1D559E20CF", false},
    {"server_2012/Win32_NetworkAdapterConfiguration_all_001.xml", false, 12, 600, 488, "", true},
    {"server_2012/Win32_NetworkAdapterConfiguration_star_000.xml", true, 1, 50, 42, "uuid:83503201-C870-4DE3-A3B6-A5B1035CF438", false},
    {"server_2012/Win32_NetworkAdapterConfiguration_star_001.xml", false, 12, 609, 488, "", true},
    {"server_2012/Win32_OperatingSystem_all_000.xml", true, 1, 64, 7, "", true},
    {"server_2012/Win32_OperatingSystem_star_000.xml", true, 1, 64, 7, "", true},
    {"server_2012/Win32_PerfRawData_PerfDisk_PhysicalDisk_all_000.xml", true, 1, 40, 2, "uuid:20187108-AAF4-4F93-B4A0-6EA610CA086D", false},
    {"server_2012/Win32_PerfRawData_PerfDisk_PhysicalDisk_all_001.xml", false, 1, 40, 2, "", true},
    {"server_2012/Win32_PerfRawData_PerfDisk_PhysicalDisk_star_000.xml", true, 1, 40, 2, "uuid:405122B4-5345-4F91-8B7E-E09353B8D732", false},
    {"server_2012/Win32_PerfRawData_PerfDisk_PhysicalDisk_star_001.xml", false, 1, 40, 2, "", true},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_all_000.xml", true, 1, 37, 2, "uuid:A9B1D539-0D00-49F5-8F2F-853F46F8C639", false},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_all_001.xml", false, 44, 1628, 88, "uuid:971F37BC-78F1-4FFD-A20A-34E439D8079A", false},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_all_002.xml", false, 1, 37, 2, "", true},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_star_000.xml", true, 1, 37, 2, "uuid:C5C84DF5-B4F1-4225-819E-0BB9617C964E", false},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_star_001.xml", false, 37, 1369, 74, "uuid:7F59EF5E-08E2-414F-8A31-8DBB9D0C7A78", false},
    {"server_2012/Win32_PerfRawData_PerfProc_Process_star_002.xml", false, 8, 296, 16, "", true},
    {"server_2012/Win32_PerfRawData_Tcpip_NetworkInterface_all_000.xml", true, 1, 31, 2, "uuid:43CAB98A-0F75-42F3-8563-D0FA37775E5F", false},
    {"server_2012/Win32_PerfRawData_Tcpip_NetworkInterface_all_001.xml", false, 2, 62, 4, "", true},
    {"server_2012/Win32_PerfRawData_Tcpip_NetworkInterface_star_000.xml", true, 1, 31, 2, "uuid:A63FE20D-BCA7-40B7-9173-43417079490E", false},
    {"server_2012/Win32_PerfRawData_Tcpip_NetworkInterface_star_001.xml", false, 2, 62, 4, "", true},
    {"server_2012/Win32_Process_all_000.xml", true, 1, 45, 9, "uuid:67A65653-305B-4CD0-9DF2-4F5614DE68EC", false},
    {"server_2012/Win32_Process_all_001.xml", false, 36, 1620, 149, "uuid:0CBB0441-84F8-49C3-9168-EE18BD61CD0C", false},
    {"server_2012/Win32_Process_all_002.xml", false, 9, 405, 36, "", true},
    {"server_2012/Win32_Process_star_000.xml", true, 1, 45, 9, "uuid:92A308CD-D945-48E9-92F1-E81967952B61", false},
    {"server_2012/Win32_Process_star_001.xml", false, 32, 1440, 133, "uuid:13276C2F-5658-4CA8-96A2-EA3204983BE4", false},
    {"server_2012/Win32_Process_star_002.xml", false, 13, 585, 52, "", true},
    {"server_2012/Win32_Processor_all_000.xml", true, 1, 50, 14, "", true},
    {"server_2012/Win32_Processor_star_000.xml", true, 1, 50, 14, "", true},
    {"server_2012/Win32_Product_all_000.xml", true, 1, 27, 11, "uuid:B95E93EC-F530-47A3-90D7-1A16CB7E0D4E", false},
    {"server_2012/Win32_Product_all_001.xml", false, 2, 54, 19, "", true},
    {"server_2012/Win32_Product_star_000.xml", true, 1, 27, 11, "uuid:4E76C435-1731-425F-AF47-4DC0D2D20CC3", false},
    {"server_2012/Win32_Product_star_001.xml", false, 2, 54, 19, "", true},
    {"server_2012/Win32_Service_all_000.xml", true, 1, 25, 1, "uuid:24D6AF3D-00C4-4148-9C07-336C5B7DCACE", false},
    {"server_2012/Win32_Service_all_001.xml", false, 59, 1475, 59, "uuid:579104E4-0526-4E72-B6CB-D3EF156F2804", false},
    {"server_2012/Win32_Service_all_002.xml", false, 61, 1525, 62, "uuid:D02283E2-128D-4236-9D3B-F662A50F11F8", false},
    {"server_2012/Win32_Service_all_003.xml", false, 10, 250, 10, "", true},
    {"server_2012/Win32_Service_star_000.xml", true, 1, 25, 1, "uuid:6C0AB864-47F9-4D3E-8601-B786754BBABB", false},
    {"server_2012/Win32_Service_star_001.xml", false, 50, 1250, 50, "uuid:69C1232D-0042-447B-BBA4-F6DD9324B110", false},
    {"server_2012/Win32_Service_star_002.xml", false, 52, 1302, 53, "uuid:5F1294CE-8E09-46E7-BC4F-5ECBC9A0F353", false},
    {"server_2012/Win32_Service_star_003.xml", false, 28, 700, 28, "", true},
    {"server_2012/Win32_SystemEnclosure_all_000.xml", true, 1, 34, 23, "", true},
    {"server_2012/Win32_SystemEnclosure_star_000.xml", true, 1, 34, 23, "", true},
    {"server_2012/Win32_Volume_all_000.xml", true, 1, 43, 20, "uuid:FC15D462-AFBC-4226-9B3E-65A8295B8F79", false},
    {"server_2012/Win32_Volume_all_001.xml", false, 1, 43, 20, "", true},
    {"server_2012/Win32_Volume_star_000.xml", true, 1, 43, 20, "uuid:990DC98A-DD52-4467-83BA-764CED445100", false},
    {"server_2012/Win32_Volume_star_001.xml", false, 1, 43, 20, "", true},
};

// An empty fixture whose only role is to carry a Page parameter into TEST_P.
class SamplePage : public ::testing::TestWithParam<Page> {};

TEST_P(SamplePage, ReadsEveryItemWholeAndInPieces)
{
    const Page& page = GetParam();
    // The Page file is plain ASCII, so reading it as Latin-1 gives the relative path unchanged.
    const QByteArray bytes = sample(QString::fromLatin1(page.file));
    // Stops this case early with the file name, rather than reporting a confusing parse error for
    // a capture that was never read.
    ASSERT_FALSE(bytes.isEmpty()) << page.file;
    // At once, and in pieces that split tags, names and values everywhere.
    for (const qsizetype chunk : {qsizetype(0), qsizetype(7), qsizetype(1000)}) {
        // A new store and parser for each chunk size. Both accumulate items and counts, so reusing
        // them would double the expected numbers on the second pass.
        WmiObjectStore store;
        WsmanResponseParser parser(&store);
        // On failure, errorString() explains why the capture did not parse.
        ASSERT_TRUE(parse(bytes, parser, chunk)) << page.file << ": " << parser.errorString().toStdString();
        // The enumerate flag selects which of the two response kinds this capture must be
        // recognised as.
        EXPECT_EQ(parser.kind(), page.enumerate ? WsmanResponseParser::Kind::EnumerateResponse
                                                : WsmanResponseParser::Kind::PullResponse);
        // Checking both store.size() and itemCount() confirms that every item the parser counted
        // was also handed to the store.
        EXPECT_EQ(store.size(), page.items) << page.file;
        EXPECT_EQ(parser.itemCount(), page.items);
        // valueCount and nullCount total over all items: every property element, and those of them
        // marked xsi:nil.
        EXPECT_EQ(store.valueCount(), page.values) << page.file;
        EXPECT_EQ(store.nullCount(), page.nulls) << page.file;
        // Last pages expect an empty context, compared against an empty Latin-1 view.
        EXPECT_EQ(parser.context(), QLatin1StringView(page.context)) << page.file;
        EXPECT_EQ(parser.endOfSequence(), page.endOfSequence) << page.file;
    }
}

// Creates one test per kPages row, named through testNameOf, under the prefix Captures.
INSTANTIATE_TEST_SUITE_P(Captures, SamplePage, ::testing::ValuesIn(kPages), testNameOf);

// Compares a one-byte-at-a-time parse with a whole-buffer parse of the same capture, property by
// property. It covers long free text and InstallDate, which goes through datetime conversion, so
// splits inside every token must not change any value.
TEST(WsmanParser, OneByteAtATimeGivesTheSameValues)
{
    const QByteArray bytes = sample(QStringLiteral("server_2003/Win32_Service_star_000.xml"));
    WmiObjectStore whole;
    WmiObjectStore pieces;
    WsmanResponseParser a(&whole);
    WsmanResponseParser b(&pieces);
    ASSERT_TRUE(parse(bytes, a));
    ASSERT_TRUE(parse(bytes, b, 1));
    // ASSERT rather than EXPECT, because the loop below indexes both stores by the same position
    // and would run past the shorter one.
    ASSERT_EQ(whole.size(), pieces.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (const auto* name : {u"Name", u"Description", u"PathName", u"InstallDate"})
            EXPECT_EQ(whole.object(i).value(name), pieces.object(i).value(name));
    }
}

// One property expected in one item of a capture. The item is a zero-based index into the store,
// and nullopt means the property reads back as null.
struct Value {
    const char* file;
    int item;
    const char16_t* property;
    std::optional<QString> expected;
};

TEST(WsmanParser, PropertyValues)
{
    const Value values[] = {
        // Names match without regard to case; nil is null; datetimes keep clock and offset.
        {"server_2008r2/winrb_mock_enumerate_1.xml", 0, u"caption", QStringLiteral("System Idle Process")},
        {"server_2008r2/winrb_mock_enumerate_1.xml", 0, u"CommandLine", std::nullopt},
        {"server_2008r2/winrb_mock_enumerate_1.xml", 1, u"CreationDate", QStringLiteral("20130429114311.203125-420")},
        {"server_2008r2/winrb_mock_enumerate_1.xml", 1, u"OSName",
         QStringLiteral("Microsoft Windows Server 2008 R2 Standard |C:\\Windows|\\Device\\Harddisk0\\Partition1")},
        {"server_2008r2/winrb_mock_enumerate_2.xml", 0, u"CommandLine", QStringLiteral("\\??\\C:\\Windows\\system32\\conhost.exe")},
        {"server_2012/Win32_OperatingSystem_star_000.xml", 0, u"InstallDate", QStringLiteral("20130309025732.000000+000")},
        {"server_2012/Win32_OperatingSystem_star_000.xml", 0, u"LastBootUpTime", QStringLiteral("20130415162843.488171+000")},
        {"server_2012/Win32_OperatingSystem_star_000.xml", 0, u"LocalDateTime", QStringLiteral("20130415202820.913000+000")},
        // Select-list form: no namespace on properties or the datetime wrapper.
        {"server_2003/Win32_OperatingSystem_all_000.xml", 0, u"InstallDate", QStringLiteral("20130311212804.000000+000")},
        {"server_2003/Win32_ComputerSystem_all_000.xml", 0, u"Caption", QStringLiteral("AMAZON-9DC6EF03")},
        {"server_2003/Win32_ComputerSystem_all_000.xml", 0, u"BootOptionOnLimit", std::nullopt},
        // Escaped quotes come back as text.
        {"server_2012/Win32_Service_star_003.xml", 27, u"PathName",
         QStringLiteral("\"C:\\Program Files (x86)\\Citrix\\XenTools\\XenGuestAgent.exe\"")},
        // The host's own CR LF at the end of a description survives XML parsing.
        {"server_2003/Win32_Service_star_000.xml", 89, u"Description",
         QStringLiteral("Maintains date and time synchronization on all clients and servers in the network. "
                        "If this service is stopped, date and time synchronization will be unavailable. "
                        "If this service is disabled, any services that explicitly depend on it will fail to start.\r\n")},
        // Arrays left out when null.
        {"server_2012/Win32_NetworkAdapterConfiguration_star_000.xml", 0, u"IPAddress", std::nullopt},
    };
    // Each row parses its capture afresh, so rows naming the same file stay independent.
    for (const Value& v : values) {
        WmiObjectStore store;
        WsmanResponseParser parser(&store);
        ASSERT_TRUE(parse(sample(QString::fromLatin1(v.file)), parser)) << v.file;
        // Guards store.object() against an index past the items actually read.
        ASSERT_LT(v.item, store.size()) << v.file;
        // Comparing against std::optional checks presence as well as text, so a nil or absent
        // property must come back empty rather than as an empty string.
        EXPECT_EQ(store.object(v.item).value(v.property), v.expected)
            << v.file << " " << QString::fromUtf16(v.property).toStdString();
    }
}

// The class name comes from each item's own element, not from the class the page enumerated, so
// one page can hold items of different classes. Pages in the select-list form are named
// XmlFragment instead.
TEST(WsmanParser, ItemsAreNamedAfterTheirOwnClassAndKeepArrays)
{
    WmiObjectStore store;
    WsmanResponseParser parser(&store);
    ASSERT_TRUE(parse(sample(QStringLiteral("server_2012/Win32_Service_star_002.xml")), parser));
    EXPECT_EQ(store.object(0).className(), u"Win32_Service");
    EXPECT_EQ(store.object(46).className(), u"Win32_TerminalService");
    // Item 46 still answers to the same property names as the items around it.
    EXPECT_EQ(store.object(46).text(u"Name"), u"TermService");

    WmiObjectStore fragment;
    WsmanResponseParser fragmentParser(&fragment);
    ASSERT_TRUE(parse(sample(QStringLiteral("server_2003/Win32_ComputerSystem_all_000.xml")), fragmentParser));
    EXPECT_EQ(fragment.object(0).className(), u"XmlFragment");
    // values() returns the repeated elements of an array property, in document order.
    EXPECT_EQ(fragment.object(0).values(u"Roles"),
              QStringList({"LM_Workstation", "LM_Server", "NT", "Server_NT", "Master_Browser", "DFS"}));
}

// The store is given a property list whose case differs from the capture's. It keeps only matching
// properties, so lookups by the capture's own spelling still succeed.
TEST(WsmanParser, KeepsOnlyThePropertiesAskedFor)
{
    WmiObjectStore store({QStringLiteral("name"), QStringLiteral("STATE")});
    WsmanResponseParser parser(&store);
    ASSERT_TRUE(parse(sample(QStringLiteral("server_2003/Win32_Service_star_000.xml")), parser));
    ASSERT_EQ(store.size(), 104);
    // 104 items with two kept properties each gives 208 values. Every other property of every item
    // is dropped.
    EXPECT_EQ(store.valueCount(), 2 * 104);
    EXPECT_EQ(store.object(0).text(u"Name"), u"AeLookupSvc");
    EXPECT_EQ(store.object(0).text(u"State"), u"Running");
    // Caption is present in the capture but was not asked for, so it reads as absent.
    EXPECT_FALSE(store.object(0).value(u"Caption"));
}

// What a fault capture must yield: the subcode's name, the numeric WS-Management code as text, and
// a fragment of the description.
struct FaultCase {
    const char* file;
    const char* subcode;
    const char* wsmanCode;
    const char* descriptionPart;
};

TEST(WsmanParser, FaultsGiveTheirTextAndCodes)
{
    const FaultCase cases[] = {
        {"faults/winrb_mock_wsman_fault.xml", "CannotProcessFilter", "2150858778",
         "The data source could not process the filter. The filter might be missing or it might be "
         "invalid. Change the filter and try the request again. The specified class does not exist in "
         "the given namespace."},
        {"faults/tests_stubs_soap_fault_v1.xml", "CannotProcessFilter", "2150858778",
         "The specified class does not exist in the given namespace."},
        {"faults/tests_stubs_wmi_error_v2.xml", "QuotaLimit", "2150859173",
         "This user is allowed a maximum number of 30 concurrent shells"},
        {"faults/max_concurrent.xml", "InternalError", "2150859174",
         "This user is allowed a maximum number of 15 concurrent operations"},
        {"faults/fault_w-TimedOut_2150858793.xml", "TimedOut", "2150858793",
         "cannot complete the operation within the time specified in OperationTimeout."},
        {"faults/fault_w-InternalError_2152992672.xml", "InternalError", "2152992672",
         "Error with error code -2144108472 occurred while calling method WSManPluginReceiveResult."},
        {"faults/fault_a-DestinationUnreachable_InvalidResourceURI_2150858752.xml",
         "DestinationUnreachable", "2150858752",
         "The service cannot find the resource identified by the resource URI and selectors."},
    };
    for (const FaultCase& c : cases) {
        // No store is given; fault pages need none because they carry no items.
        WsmanResponseParser parser;
        // A well-formed fault envelope parses successfully. The fault is reported through kind()
        // and fault(), not through a parse failure.
        ASSERT_TRUE(parse(sample(QString::fromLatin1(c.file)), parser)) << c.file;
        ASSERT_EQ(parser.kind(), WsmanResponseParser::Kind::Fault) << c.file;
        ASSERT_TRUE(parser.fault());
        EXPECT_EQ(parser.fault()->subcodeName(), QLatin1StringView(c.subcode)) << c.file;
        EXPECT_EQ(parser.fault()->wsmanCode, QLatin1StringView(c.wsmanCode)) << c.file;
        const QString description = parser.fault()->description();
        // Only a fragment is checked, because some descriptions carry more text around the
        // expected part.
        EXPECT_TRUE(description.contains(QLatin1StringView(c.descriptionPart)))
            << c.file << ": " << description.toStdString();
        // The description must come back as a single line, with no line feed in it.
        EXPECT_FALSE(description.contains(u'\n'));
    }
}

// Builds a minimal PullResponse in the SOAP 1.2 envelope with the enumeration namespace. `items`
// is spliced verbatim between the Items tags, and `tail` follows them, defaulting to the
// end-of-sequence marker.
QByteArray pullPage(const QByteArray& items, const QByteArray& tail = "<n:EndOfSequence/>")
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:n=\"http://schemas.xmlsoap.org/ws/2004/09/enumeration\"><s:Body><n:PullResponse>"
           "<n:Items>" + items + "</n:Items>" + tail + "</n:PullResponse></s:Body></s:Envelope>";
}

// Wraps `message` unescaped in one event item, so callers can pass references, markup or bad input
// straight into the text.
QByteArray event(const QByteArray& message)
{
    return "<p:Win32_NTLogEvent xmlns:p=\"http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/"
           "Win32_NTLogEvent\"><p:Message>" + message + "</p:Message></p:Win32_NTLogEvent>";
}

TEST(WsmanParser, KeepsTheHostsLineBreaksInText)
{
    // Raw CR LF, CR LF as references, a lone CR, a lone LF; and a CR LF between
    // attributes and between elements, where it is only markup.
    const QByteArray bytes = pullPage(event("a\r\nb") + event("a&#xD;&#xA;b") + event("a\rb")
                                      + event("a\nb") + "\r\n"
                                      + "<p:Win32_NTLogEvent\r\n xmlns:p=\"urn:x\"\r\n><p:Message>x</p:Message></p:Win32_NTLogEvent>");
    // A chunk of 1 puts CR and LF in separate feed() calls, so keeping CR LF must not depend on
    // both arriving together.
    for (const qsizetype chunk : {qsizetype(0), qsizetype(1)}) {
        WmiObjectStore store;
        WsmanResponseParser parser(&store);
        // The XML declaration and the trailing CR LF sit outside the envelope and must not become
        // text or items.
        ASSERT_TRUE(parse("<?xml version=\"1.0\"?>\r\n" + bytes + "\r\n", parser, chunk))
            << parser.errorString().toStdString();
        // Five items in all: the CR LF between items and inside the last start tag produce neither
        // an item nor text.
        ASSERT_EQ(store.size(), 5);
        EXPECT_EQ(store.object(0).text(u"Message"), u"a\r\nb");
        // The character references must give the same text as the raw bytes did.
        EXPECT_EQ(store.object(1).text(u"Message"), u"a\r\nb");
        // A lone CR stays a CR here, whereas XML end-of-line handling would have turned it into
        // LF.
        EXPECT_EQ(store.object(2).text(u"Message"), u"a\rb");
        EXPECT_EQ(store.object(3).text(u"Message"), u"a\nb");
        EXPECT_EQ(store.object(4).text(u"Message"), u"x");
    }
}

// An Items element with nothing in it is a valid last page. The result is no objects, the
// end-of-sequence flag set, and no context, since the page has no EnumerationContext.
TEST(WsmanParser, ZeroResultsAndEmptyItems)
{
    WmiObjectStore store;
    WsmanResponseParser parser(&store);
    ASSERT_TRUE(parse(pullPage(""), parser));
    EXPECT_EQ(store.size(), 0);
    EXPECT_TRUE(parser.endOfSequence());
    EXPECT_FALSE(parser.hasContext());
}

TEST(WsmanParser, StopsWhenTheItemHandlerSaysSo)
{
    WmiObjectStore store;
    WsmanResponseParser parser(&store);
    int seen = 0;
    // The handler returns true to go on. seen becomes 1 (1 < 2, continue), then 2 (2 < 2 is false,
    // stop), so the third event is never passed on.
    parser.setItemHandler([&](const WmiObject&) { return ++seen < 2; });
    // feed() reports false when stopped, so callers must check stopped() and failed() to tell a
    // requested stop from an error.
    EXPECT_FALSE(parser.feed(pullPage(event("1") + event("2") + event("3"))));
    EXPECT_TRUE(parser.stopped());
    EXPECT_FALSE(parser.failed());
    EXPECT_EQ(seen, 2);
}

// Each input must fail, leave an error message, and leave no half-built object in the store. Only
// the input with a document type counts as refused.
TEST(WsmanParser, RejectsWhatIsNotOneWholeEnvelope)
{
    const QByteArray whole = pullPage(event("text"));
    const QByteArray cases[] = {
        "",
        whole.left(whole.size() / 2),                                  // cut off
        "<html><body>Bad gateway</body></html>",                       // not SOAP
        "<s:Envelope xmlns:s=\"urn:other\"/>",                         // wrong namespace
        "<!DOCTYPE s [<!ENTITY x \"y\">]>" + whole,                    // document types
        pullPage(event("&undeclared;")),
        pullPage(event("<a>")),                                        // mismatched tags
        pullPage(event(QByteArray("<x>").repeated(100) + QByteArray("</x>").repeated(100))),  // too deep
    };
    // Every case is fed whole, so any failure seen here cannot come from splitting the input.
    for (const QByteArray& bytes : cases) {
        WmiObjectStore store;
        WsmanResponseParser parser(&store);
        EXPECT_FALSE(parse(bytes, parser)) << bytes.left(80).toStdString();
        EXPECT_TRUE(parser.failed());
        EXPECT_FALSE(parser.errorString().isEmpty());
        // Even the cut-off page, which stops inside an item, must not leave that item open in the
        // store.
        EXPECT_FALSE(store.hasOpenObject());
        // refused() is true for the DOCTYPE case alone. Truncation, foreign markup, wrong
        // namespaces, undeclared entities, mismatched tags and excessive depth fail without being
        // refusals.
        EXPECT_EQ(parser.refused(), bytes.startsWith("<!DOCTYPE")) << bytes.left(80).toStdString();
    }
}

// Makes `count` attributes with distinct names. attributes(2) gives ` a0="v" a1="v"`, and the
// value is inserted unescaped, so callers can place '>', '=' and quotes inside it.
QByteArray attributes(int count, const QByteArray& value = "v")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + value + '"';
    return out;
}

// Makes `count` namespace declarations starting at prefix q`from`. namespaces(40, 2) gives `
// xmlns:q40="urn:q" xmlns:q41="urn:q"`, so calls with different starts never repeat a prefix.
QByteArray namespaces(int from, int count)
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out += " xmlns:q" + QByteArray::number(i) + "=\"urn:q\"";
    return out;
}

// A page whose Message holds `message`, its event element carrying `extra`.
QByteArray eventPage(const QByteArray& message, const QByteArray& extra = {})
{
    // The event element declares its own prefix. That declaration counts as one more attribute and
    // one more namespace in scope, alongside `extra`.
    return pullPage("<p:E xmlns:p=\"urn:e\"" + extra + "><p:Message>" + message + "</p:Message></p:E>");
}

// Checks that limits on attributes per element, namespace declarations in scope and document types
// are enforced while bytes stream in. The refusal must be the same whether the page arrives whole,
// byte by byte or in 4096-byte pieces.
TEST(WsmanParser, RefusesPagesThatWouldCostTheReaderQuadraticTime)
{
    // The checks below match on these fragments of errorString(), not on its full text.
    const QByteArray attributesError = "element with more than 64 attributes";
    const QByteArray namespacesError = "more than 64 namespace declarations in scope";
    const QByteArray doctypeError = "document type declarations are not allowed";
    // The opening of an empty pull page up to where Items would begin: the envelope, body and
    // PullResponse start tags with their two declarations.
    const QByteArray envelopeStart = pullPage("").left(pullPage("").indexOf("<n:Items>"));
    // A document type whose ATTLIST declares a thousand default attributes. It is refused as a
    // document type, not counted as attributes.
    const QByteArray attributeList =
        "<!DOCTYPE s:Envelope [<!ATTLIST x" + QByteArray(" a CDATA \"v\"").repeated(1000) + ">]>";
    // The envelope declares two namespaces, each event one: 65 attributes or
    // declarations in all are one too many.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {eventPage("x", attributes(64)), attributesError},
        {pullPage("<p:E xmlns:p=\"urn:e\"" + attributes(100000) + "/>"), attributesError},
        // Quotes hide '>' and '=' from the count, never real attributes.
        {eventPage("x", attributes(64, "a>b='c'=d")), attributesError},
        {eventPage("x", attributes(64, "")), attributesError},
        {pullPage("<!-- it's -->" + QByteArray("<p:E xmlns:p=\"urn:e\"") + attributes(63) + " z=\"\"/><!-- ' -->"),
         attributesError},
        // Declarations in scope add up over the open elements.
        {pullPage("<p:A xmlns:p=\"urn:p\"" + namespaces(0, 40) + "><p:B" + namespaces(40, 40) + "/></p:A>"),
         namespacesError},
        {pullPage("<p:A xmlns:p=\"urn:p\"" + namespaces(0, 62) + "/>"), namespacesError},
        {attributeList + pullPage(""), doctypeError},
        // The declared encoding must be one the bytes are read in.
        {"<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + pullPage(""), "unsupported character encoding (UTF-7)"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + pullPage(""), "unsupported character encoding (UTF-16)"},
    };
    for (const auto& [page, error] : cases) {
        // 4096 bytes is larger than most of these pages, yet smaller than the page with 100000
        // attributes, which then spans several feed() calls.
        for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(4096)}) {
            WmiObjectStore store;
            WsmanResponseParser parser(&store);
            EXPECT_FALSE(parse(page, parser, chunk)) << page.left(120).toStdString();
            // Every case here is a refusal, not just a failure, unlike the malformed inputs of the
            // rejection test.
            EXPECT_TRUE(parser.refused());
            EXPECT_TRUE(parser.errorString().contains(QLatin1StringView(error)))
                << parser.errorString().toStdString() << " for " << page.left(120).toStdString();
            // A refusal in the middle of an item must not leave that item open in the store.
            EXPECT_FALSE(store.hasOpenObject());
        }
    }

    // Refused as soon as the count is passed: before the tag or the document
    // type ends, so before the reader checks anything in it.
    const std::pair<QByteArray, QByteArray> unfinished[] = {
        {envelopeStart + "<n:Items><p:E xmlns:p=\"urn:e\"" + attributes(64), attributesError},
        {envelopeStart + "<n:Items><p:E" + namespaces(0, 63), namespacesError},
        {attributeList.left(100), doctypeError},
    };
    // Only feed() is called, with no finish(). The bytes end before the tag or DOCTYPE closes, so
    // the limit must be caught while counting, and feed() itself must fail. With the event's own
    // xmlns:p plus 64 attributes that makes 65, and 2 envelope declarations plus 63 make 65 in
    // scope.
    for (const auto& [bytes, error] : unfinished) {
        WsmanResponseParser parser;
        EXPECT_FALSE(parser.feed(bytes));
        EXPECT_TRUE(parser.errorString().contains(QLatin1StringView(error))) << parser.errorString().toStdString();
    }
}

// The counterparts of the refused pages, each exactly at the limit of 64, which must parse whole
// and in pieces of 1 and 7 bytes.
TEST(WsmanParser, ReadsWhatIsJustWithinTheBounds)
{
    const std::pair<QByteArray, QString> cases[] = {
        // 64 attributes whose values hold '=', '>' and the other quote.
        {eventPage("x", attributes(63, "a>b='c'=d")), QStringLiteral("x")},
        // Declarations leave scope with their element: 2 on the envelope, 62 here.
        {pullPage(("<p:A xmlns:p=\"urn:p\"" + namespaces(0, 61) + "/>").repeated(3)), {}},
        {eventPage("y", namespaces(0, 61)), QStringLiteral("y")},
        // Attribute-like text in comments, processing instructions and CDATA.
        {eventPage("a<!--" + attributes(100) + " ' -->b<?pi" + attributes(100) + "?>c<![CDATA[" + attributes(100, "")
                   + "]]>"),
         QStringLiteral("abc") + QString::fromLatin1(attributes(100, ""))},
    };
    for (const auto& [page, message] : cases) {
        for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            WmiObjectStore store;
            WsmanResponseParser parser(&store);
            ASSERT_TRUE(parse(page, parser, chunk)) << parser.errorString().toStdString();
            // The sibling-elements case gives a null QString, since it holds no Message. For it
            // only a successful parse is checked.
            if (!message.isNull()) {
                ASSERT_EQ(store.size(), 1);
                EXPECT_EQ(store.object(0).text(u"Message"), message);
            }
        }
    }
}

// Comments and processing instructions add nothing to the text, and CDATA adds its content
// unchanged, even when split one byte at a time.
TEST(WsmanParser, CommentsProcessingInstructionsAndCDataReadAsText)
{
    // A ']]>' can only appear through adjacent sections. For example `<![CDATA[]]]]><![CDATA[>]]>`
    // holds "]]" and then ">", which together read back as "]]>".
    const std::pair<QByteArray, QString> cases[] = {
        {"a<!-- <p:Message>x</p:Message> - -->b", QStringLiteral("ab")},
        {"a<?pi <x> ?>b<?xml-pi?>c", QStringLiteral("abc")},
        {"<![CDATA[<a&b> ]]x]]]>", QStringLiteral("<a&b> ]]x]")},
        {"<![CDATA[]]><![CDATA[>]]>", QStringLiteral(">")},
        {"<![CDATA[]]]]><![CDATA[>]]>", QStringLiteral("]]>")},
        {"a<![CDATA[b\nc]]>d", QStringLiteral("ab\ncd")},
    };
    for (const auto& [message, expected] : cases) {
        for (const qsizetype chunk : {qsizetype(0), qsizetype(1)}) {
            WmiObjectStore store;
            WsmanResponseParser parser(&store);
            ASSERT_TRUE(parse(eventPage(message), parser, chunk)) << message.toStdString() << ": "
                                                                  << parser.errorString().toStdString();
            ASSERT_EQ(store.size(), 1);
            EXPECT_EQ(store.object(0).text(u"Message"), expected) << message.toStdString();
        }
    }
}

// Pages are encoded in several Unicode forms and in Latin-1. Each must decode to the same message,
// and the attribute limit must still apply to a two-byte encoding.
TEST(WsmanParser, ReadsOtherEncodingsAsTheirBytesSay)
{
    // é, a character outside Latin-1 and a CR LF together show whether decoding or line handling
    // changes any character.
    const QString message = QStringLiteral("caf\u00e9 \u65e5\r\nb");
    const QByteArray page = "<?xml version=\"1.0\" encoding=\"ENCODING\"?>" + eventPage("MESSAGE");
    // Puts the encoding name into the declaration and the message into the page, then encodes the
    // whole text, optionally with a byte-order mark first.
    const auto encoded = [&](const char* encoding, bool bom) {
        QString text = QString::fromLatin1(page);
        text.replace(QStringLiteral("ENCODING"), QLatin1StringView(encoding));
        text.replace(QStringLiteral("MESSAGE"), message);
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(text));
    };
    // UTF-16BE and UTF-32LE are written without a byte-order mark, while UTF-16LE and UTF-8 carry
    // one.
    const std::pair<QByteArray, QString> cases[] = {
        {encoded("UTF-16LE", true), message},
        {encoded("UTF-16BE", false), message},
        {encoded("UTF-32LE", false), message},
        {encoded("UTF-8", true), message},
        // Latin-1 as declared.
        {QByteArray(page).replace("ENCODING", "ISO-8859-1").replace("MESSAGE", "caf\xe9"), QStringLiteral("caf\u00e9")},
    };
    for (const auto& [bytes, expected] : cases) {
        // Three-byte pieces cut through two- and four-byte code units and through multibyte UTF-8
        // sequences.
        for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
            WmiObjectStore store;
            WsmanResponseParser parser(&store);
            // The first eight bytes in hex identify which encoding failed, since the pages differ
            // mainly there.
            ASSERT_TRUE(parse(bytes, parser, chunk)) << bytes.left(8).toHex().toStdString() << ": "
                                                     << parser.errorString().toStdString();
            ASSERT_EQ(store.size(), 1);
            EXPECT_EQ(store.object(0).text(u"Message"), expected) << bytes.left(8).toHex().toStdString();
        }
    }
    // The count holds in any encoding.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // This page has no declaration and no byte-order mark. The event element carries its own
    // declaration plus 64 attributes, one past the limit.
    WsmanResponseParser parser;
    EXPECT_FALSE(parse(QByteArray(utf16(QString::fromLatin1(eventPage("x", attributes(64))))), parser));
    EXPECT_TRUE(parser.errorString().contains(u"more than 64 attributes")) << parser.errorString().toStdString();
}

// WS-Management xs:dateTime text becomes DMTF text. An offset in hours and minutes becomes signed
// minutes, so -07:00 gives -420 and +05:30 gives +330. Fractions are padded or cut to six digits,
// so .46875 gives 468750 and .1234567 gives 123456. No zone is treated as +000, and surrounding
// spaces are ignored. A month of 13, a space for T, a one-digit offset hour, a dot with no digits,
// or empty input give an empty result.
TEST(WsmanDateTime, FormsBecomeDmtfText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2013-04-29T11:43:11.203125-07:00", "20130429114311.203125-420"},
        {"2014-04-03T14:45:50.46875+08:00", "20140403144550.468750+480"},
        {"2013-04-15T16:28:43.488171Z", "20130415162843.488171+000"},
        {"2013-03-09T02:57:32Z", "20130309025732.000000+000"},
        {"2024-05-12T00:00:00.1234567+05:30", "20240512000000.123456+330"},
        {" 2024-05-12T23:59:59-00:30 ", "20240512235959.000000-030"},
        {"2024-05-12T10:00:00", "20240512100000.000000+000"},
        {"2024-13-12T10:00:00Z", ""},
        {"2024-05-12 10:00:00Z", ""},
        {"2024-05-12T10:00:00+1:00", ""},
        {"2024-05-12T10:00:00.Z", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(wsmanDateTimeToDmtf(QString::fromLatin1(in)), QLatin1StringView(out)) << in;

    // Durations become the DMTF interval form ending in ":000". P1DT26H carries 24 of its hours
    // into a day, giving 2 days and 02 hours, while a year field is rejected. Date-only and
    // time-only values fill the missing part with '*'.
    EXPECT_EQ(wsmanIntervalToDmtf(u"P0DT0H1M40S"), u"00000000000140.000000:000");
    EXPECT_EQ(wsmanIntervalToDmtf(u"P1DT26H0M4.5S"), u"00000002020004.500000:000");
    EXPECT_EQ(wsmanIntervalToDmtf(u"P1Y"), u"");
    EXPECT_EQ(wsmanDateToDmtf(u"2013-04-29-07:00"), u"20130429******.******-420");
    EXPECT_EQ(wsmanTimeToDmtf(u"11:43:11.5Z"), u"********114311.500000+000");
}

// Text under a datetime wrapper that cannot be converted is kept as written. DMTF text under the
// CIM_DateTime wrapper passes through unchanged, offset included.
TEST(WsmanDateTime, UnreadableFormsStayAsTheHostWroteThem)
{
    WmiObjectStore store;
    WsmanResponseParser parser(&store);
    ASSERT_TRUE(parse(pullPage("<p:X xmlns:p=\"urn:x\" xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\">"
                               "<p:A><cim:Datetime>yesterday</cim:Datetime></p:A>"
                               "<p:B><cim:CIM_DateTime>20240512100000.000000+060</cim:CIM_DateTime></p:B></p:X>"),
                      parser));
    EXPECT_EQ(store.object(0).text(u"A"), u"yesterday");
    EXPECT_EQ(store.object(0).text(u"B"), u"20240512100000.000000+060");
}

}  // namespace
}  // namespace corvatrix
