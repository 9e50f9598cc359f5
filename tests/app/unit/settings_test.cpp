/*
 * Tests the settings layer. SettingsStore reads and writes named values in an INI file;
 * LoadSettings turns stored text into SettingsFields and ViewOptions; and the save functions write
 * one tab's fields back. The tests also cover owner-only permissions, refusal and failure messages
 * on status panel 1, password scrambling with a configurable key, and the spinner and number rules
 * behind the schedule fields. Each fixture test starts in a fresh temporary folder, where the
 * store file only appears on the first write.
 */
#include "scramble.h"
#include "services.h"
#include "settings_fields.h"
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/resource.h>

using namespace corvatrix;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The cfg subfolder does not exist yet, so the store must create it on its first write.
    QString path() const { return dir.filePath(QStringLiteral("cfg/corvatrix.ini")); }
    // Declared after dir, so the temporary folder already exists when path() is called here.
    SettingsStore store{path()};
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    const QString dataFolder = QStringLiteral("/home/user/.local/share/Corvatrix");

    // Builds fresh fields and view options on every call, so nothing carries over between loads in
    // one test.
    SettingsFields load(ViewOptions* viewOut = nullptr)
    {
        SettingsFields f;
        ViewOptions v;
        LoadSettings(store, dataFolder, f, v);
        if (viewOut)
            *viewOut = v;
        return f;
    }
};

}  // namespace

TEST_F(SettingsTest, FirstRunGivesTheDefaults)
{
    // All three start true, so the checks below show that loading resets them rather than leaving
    // them unchanged.
    ViewOptions view{true, true, true};
    const SettingsFields f = load(&view);
    EXPECT_EQ(f.txtUsername, "");
    EXPECT_EQ(f.txtPassword, "");
    EXPECT_EQ(f.txtRecipient, "");
    EXPECT_EQ(f.txtSender, "");
    EXPECT_EQ(f.txtSmtpServer, "");
    EXPECT_EQ(f.txtretlog, "");  // the design "0" is replaced
    EXPECT_EQ(f.txtHosts, "");
    EXPECT_FALSE(f.useAlternateCredentials);
    EXPECT_FALSE(f.mailDayLog);
    EXPECT_FALSE(f.scheduleEnabled);
    EXPECT_EQ(f.txtHour, "00");
    EXPECT_EQ(f.txtMin, "00");
    // Both paths default to the data folder with a trailing slash.
    EXPECT_EQ(f.txtLogPath, dataFolder + "/");
    EXPECT_EQ(f.txtArchivePath, dataFolder + "/");
    EXPECT_EQ(f.auditOption, AuditOption::Overwrite);
    EXPECT_FALSE(view.showgrid);
    EXPECT_FALSE(view.highpat);
    EXPECT_FALSE(view.hideignore);
    EXPECT_FALSE(QFileInfo::exists(path())) << "reading must not create the store";
}

TEST_F(SettingsTest, StoreFileIsOwnerOnly)
{
    store.write(QStringLiteral("LogPath"), QStringLiteral("/srv/logs/"));
    const QFileInfo info(path());
    ASSERT_TRUE(info.exists());
    // After the first write, the file that write created has no group or other bits at all.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther
                                    | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    // Still private after QSettings rewrote it.
    store.write(QStringLiteral("ArcPath"), QStringLiteral("/srv/arc/"));
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_EQ(store.read(QStringLiteral("LogPath")), "/srv/logs/");
}

TEST_F(SettingsTest, AFileWithoutItsOwnersWriteBitIsLeftAloneAndItsWritesAreRefused)
{
    // Records the text given to each panel. Panel numbers start at 1, hence the index panel - 1
    // into five slots.
    struct Panels : StatusPanels {
        QString texts[5];
        void setPanelText(int panel, const QString& text) override { texts[panel - 1] = text; }
        QString panelText(int panel) const override { return texts[panel - 1]; }
    };
    using P = QFile::Permission;
    const QFile::Permissions owner = P::ReadOwner | P::WriteOwner;
    struct Case {
        const char* name;
        QFile::Permissions mode;
        bool refused;
        QFile::Permissions after;
    };
    // Tests run as root, who may open any of these for writing: only the mode bits tell.
    const Case cases[] = {
        {"0400", P::ReadOwner, true, P::ReadOwner},
        {"0444", P::ReadOwner | P::ReadGroup | P::ReadOther, true, P::ReadOwner | P::ReadGroup | P::ReadOther},
        {"0000", {}, true, {}},
        {"0644", owner | P::ReadGroup | P::ReadOther, false, owner},  // made private again
        {"0200", P::WriteOwner, false, owner},
    };
    const QString refusal = QStringLiteral("Settings not saved: %1 is read-only").arg(path());
    for (const Case& c : cases) {
        // Each case starts from a file created by a successful write, then has its mode changed.
        QFile::remove(path());
        SettingsStore fresh(path());
        ASSERT_TRUE(fresh.write(QStringLiteral("LogPath"), QStringLiteral("/srv/logs/")));
        ASSERT_TRUE(QFile::setPermissions(path(), c.mode));
        Panels panels;
        fresh.reportRefusalsTo(&panels);
        const QByteArray before = fileBytes();

        EXPECT_EQ(fresh.isReadOnly(), c.refused) << c.name;
        EXPECT_EQ(fresh.write(QStringLiteral("LogPath"), QStringLiteral("/other/")), !c.refused) << c.name;
        // The user bits are masked out because they describe the running process's own access;
        // only owner, group and other bits are compared.
        EXPECT_EQ(QFileInfo(path()).permissions() & ~QFile::Permissions(P::ReadUser | P::WriteUser | P::ExeUser),
                  c.after)
            << c.name;
        EXPECT_EQ(fresh.read(QStringLiteral("LogPath")), c.refused ? "/srv/logs/" : "/other/") << c.name;
        // Only a refused write reports on panel 1, naming the file.
        EXPECT_EQ(panels.panelText(1), c.refused ? refusal : QString()) << c.name;
        if (c.refused) {
            // A refused write leaves the file byte for byte as it was.
            EXPECT_EQ(fileBytes(), before) << c.name;
        }
    }
}

// Runs write while files may grow to no more than limit bytes, as on a full
// disk (the mode bits do not stop root; this limit stops everyone).
bool withFileSizeLimit(rlim_t limit, const std::function<bool()>& write)
{
    // SIGXFSZ is ignored so that going past the size limit makes the write fail instead of killing
    // the test process.
    struct sigaction ignore {}, earlier {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &earlier);
    rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Both the limit and the signal handler are put back before returning, so later tests write
    // normally.
    const bool result = write();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::sigaction(SIGXFSZ, &earlier, nullptr);
    return result;
}

TEST_F(SettingsTest, AWriteTheFileSystemRefusesIsReportedAndKeepsTheEarlierValue)
{
    struct Panels : StatusPanels {
        QString texts[5];
        void setPanelText(int panel, const QString& text) override { texts[panel - 1] = text; }
        QString panelText(int panel) const override { return texts[panel - 1]; }
    };
    const QString folder = QFileInfo(path()).absolutePath();
    struct Case {
        const char* name;
        std::function<bool(SettingsStore&)> failingWrite;
        QString afterwards;  // LogPath read back
    };
    const Case cases[] = {
        {"the disk is full",
         [](SettingsStore& s) {
             // Eight bytes is less than the stored file, so the rewrite cannot fit and the old
             // value stays.
             return withFileSizeLimit(8, [&] { return s.write(QStringLiteral("LogPath"), QStringLiteral("/other/")); });
         },
         QStringLiteral("/srv/logs/")},
        {"its folder was replaced by a file",
         [&](SettingsStore& s) {
             // Once the folder is gone and a plain file takes its name, the store cannot be read
             // either, so LogPath comes back as kNotFound.
             QDir(folder).removeRecursively();
             QFile file(folder);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.close();
             return s.write(QStringLiteral("LogPath"), QStringLiteral("/other/"));
         },
         kNotFound},
    };
    const QString failure = QStringLiteral("Settings not saved: %1 cannot be written").arg(path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals run because an earlier case may have left either a file or a folder at
        // this path.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        SettingsStore fresh(path());
        ASSERT_TRUE(fresh.write(QStringLiteral("LogPath"), QStringLiteral("/srv/logs/")));
        Panels panels;
        fresh.reportRefusalsTo(&panels);
        // No failure is recorded after a write that succeeded.
        EXPECT_EQ(fresh.lastFailure(), QString());

        EXPECT_FALSE(c.failingWrite(fresh));
        EXPECT_EQ(panels.panelText(1), failure);
        // The failure text is both shown on panel 1 and kept for lastFailure.
        EXPECT_EQ(fresh.lastFailure(), failure);
        EXPECT_EQ(fresh.read(QStringLiteral("LogPath")), c.afterwards);
        SettingsFields f;
        f.txtLogPath = QStringLiteral("/other/");
        // Saving a whole tab reports failure the same way a single write does.
        EXPECT_FALSE(withFileSizeLimit(8, [&] { return saveAuditSettings(fresh, f); }));

        // Once writes go through again, the value refused before does not come with them.
        QFile::remove(folder);
        QDir().mkpath(folder);
        // The panel is cleared by hand, so the check below shows that a successful write leaves it
        // empty.
        panels.setPanelText(1, QString());
        ASSERT_TRUE(fresh.write(QStringLiteral("ArcPath"), QStringLiteral("/srv/arc/")));
        EXPECT_EQ(panels.panelText(1), QString());
        // A new store reads from disk, showing the refused /other/ was never saved, even after a
        // later write went through.
        EXPECT_EQ(SettingsStore(path()).read(QStringLiteral("LogPath")), c.afterwards);
        EXPECT_EQ(SettingsStore(path()).read(QStringLiteral("ArcPath")), "/srv/arc/");
    }
}

TEST_F(SettingsTest, FlagsCountOnlyForExactlyTrue)
{
    struct Case {
        const char* stored;
        bool on;
    };
    // Only the exact lowercase word counts; other casing, a leading space or 1 all read as off.
    for (const Case c : {Case{"true", true}, Case{"True", false}, Case{"TRUE", false}, Case{"false", false},
                         Case{" true", false}, Case{"1", false}}) {
        for (const char* name : {"usealtcred", "autosendmail", "enscheaudit", "showgrid", "highpat", "hideignore"})
            store.write(QLatin1String(name), QLatin1String(c.stored));
        ViewOptions v;
        const SettingsFields f = load(&v);
        EXPECT_EQ(f.useAlternateCredentials, c.on) << c.stored;
        EXPECT_EQ(f.mailDayLog, c.on) << c.stored;
        EXPECT_EQ(f.scheduleEnabled, c.on) << c.stored;
        EXPECT_EQ(v.showgrid, c.on) << c.stored;
        EXPECT_EQ(v.highpat, c.on) << c.stored;
        EXPECT_EQ(v.hideignore, c.on) << c.stored;
    }
}

TEST_F(SettingsTest, AuditOptionOnlyForExactWords)
{
    struct Case {
        const char* stored;
        AuditOption start;
        AuditOption result;
    };
    // Only the exact lowercase words change the option; any other text, empty included, leaves the
    // value the fields already had.
    for (const Case c : {Case{"append", AuditOption::Overwrite, AuditOption::Append},
                         Case{"move", AuditOption::Overwrite, AuditOption::Move},
                         Case{"overwrite", AuditOption::Append, AuditOption::Overwrite},
                         Case{"Move", AuditOption::Overwrite, AuditOption::Overwrite},
                         Case{"Move", AuditOption::Append, AuditOption::Append},
                         Case{"", AuditOption::Move, AuditOption::Move}}) {
        store.write(QStringLiteral("AuditOpt"), QLatin1String(c.stored));
        SettingsFields f;
        f.auditOption = c.start;
        ViewOptions v;
        LoadSettings(store, dataFolder, f, v);
        EXPECT_EQ(f.auditOption, c.result) << c.stored;
    }
}

TEST_F(SettingsTest, TimeAndDaysFollowTheSpinnerRules)
{
    // The time is split at the colon, and each part is padded to two digits for display.
    store.write(QStringLiteral("autoauditat"), QStringLiteral("7:30"));
    store.write(QStringLiteral("autoretlogsolderthan"), QStringLiteral("05"));
    SettingsFields f = load();
    EXPECT_EQ(f.txtHour, "07");
    EXPECT_EQ(f.txtMin, "30");
    EXPECT_EQ(f.hourSpinner, 7);
    EXPECT_EQ(f.minuteSpinner, 30);
    // The days text is not padded, so 05 becomes 5.
    EXPECT_EQ(f.txtretlog, "5");
    EXPECT_EQ(f.daysSpinner, 5);

    // Stored empty: the days box is empty and its spinner keeps its value.
    store.write(QStringLiteral("autoretlogsolderthan"), QString());
    f.daysSpinner = 3;
    ViewOptions v;
    LoadSettings(store, dataFolder, f, v);
    EXPECT_EQ(f.txtretlog, "");
    EXPECT_EQ(f.daysSpinner, 3);
}

TEST_F(SettingsTest, NotFoundTextReadsAsMissing)
{
    // The exact text Not Found is treated as an absent value, so defaults apply; the check is
    // case-sensitive.
    store.write(QStringLiteral("LogPath"), QStringLiteral("Not Found"));
    store.write(QStringLiteral("mailto"), QStringLiteral("Not Found"));
    const SettingsFields f = load();
    EXPECT_EQ(f.txtLogPath, dataFolder + "/");
    EXPECT_EQ(f.txtRecipient, "");
    EXPECT_EQ(NotFoundToEmpty(QStringLiteral("Not Found")), "");
    EXPECT_EQ(NotFoundToEmpty(QStringLiteral("not found")), "not found");
}

TEST_F(SettingsTest, ValuesTooLongForTheStoreReadAsMissing)
{
    // 2047 characters still round-trip; at 2048 the value reads back as kNotFound.
    store.write(QStringLiteral("autohostlist"), QString(2047, u'h'));
    EXPECT_EQ(store.read(QStringLiteral("autohostlist")).size(), 2047);
    store.write(QStringLiteral("autohostlist"), QString(2048, u'h'));
    EXPECT_EQ(store.read(QStringLiteral("autohostlist")), kNotFound);
}

TEST_F(SettingsTest, BinaryValuesReadAsHex)
{
    // This first write creates the store file before QSettings opens it directly.
    store.write(QStringLiteral("x"), QString());
    {
        QSettings raw(path(), QSettings::IniFormat);
        // The inner scope destroys raw, so its value is written to disk before the store reads it.
        raw.setValue(QStringLiteral("SOFTWARE/QuarnvelCorvatrix/blob"), QByteArray("\x01\xab", 2));
    }
    // A byte-array value comes back as uppercase hex, two digits per byte.
    EXPECT_EQ(store.read(QStringLiteral("blob")), "01AB");
}

TEST_F(SettingsTest, TextsWithCommasAndQuotesComeBackAsStored)
{
    // Commas, semicolons, quotes, equals signs and backslashes all have meaning in INI files, yet
    // the value must return unchanged.
    const QString tricky = QStringLiteral("a, b; \"c\" = d\\e");
    store.write(QStringLiteral("mailsmtp"), tricky);
    EXPECT_EQ(store.read(QStringLiteral("mailsmtp")), tricky);
}

TEST_F(SettingsTest, PasswordRoundTripsScrambled)
{
    for (const QString& password : {QStringLiteral("s3cret!"), QString(), QStringLiteral("pässwörd"),
                                    QStringLiteral("日本語パス"), QString(40, u'x')}) {
        SettingsFields f;
        f.txtUsername = QStringLiteral("CORP\\admin");
        f.txtPassword = password;
        f.useAlternateCredentials = true;
        saveCredentialSettings(store, f);
        const QString stored = store.read(QStringLiteral("altpass"));
        // Scrambling keeps the length, one stored character per password character.
        EXPECT_EQ(stored.size(), password.size());
        // The condition leaves out the empty password, whose scrambled form is also empty.
        if (password.size() > 3) {
            EXPECT_NE(stored, password);
        }
        const SettingsFields back = load();
        EXPECT_EQ(back.txtPassword, password);
        EXPECT_EQ(back.txtUsername, "CORP\\admin");
        EXPECT_TRUE(back.useAlternateCredentials);
    }
}

TEST(Scramble, IsItsOwnInverseAndKeyed)
{
    const QString key = kDefaultScrambleKey;
    ASSERT_EQ(key.size(), 28);
    const QString text = QStringLiteral("Password#123");
    const QString once = ScramblePassword(text, key);
    EXPECT_EQ(once.size(), text.size());
    EXPECT_NE(once, text);
    // Scrambling twice with the same key returns the text, so one function both hides and reveals.
    EXPECT_EQ(ScramblePassword(once, key), text);
    EXPECT_NE(ScramblePassword(text, QStringLiteral("AnotherKeyOfTwentyEightChars")), once);
    // The stream is fixed: the same on every machine and every run.
    EXPECT_EQ(ScramblePassword(text, key), once);
    // For ASCII input every scrambled code unit stays below 256.
    for (QChar c : ScramblePassword(QStringLiteral("abcdefgh"), key))
        EXPECT_LT(c.unicode(), 256);
}

TEST(Scramble, GeneratorIsDocumentedStream)
{
    ScrambleGenerator g;
    g.reset();
    g.seed(0);
    // seed(0) leaves the reset state and draws once; the next value follows the LCG.
    std::uint32_t state = 0x1F123BB5u;
    state = state * 1664525u + 1013904223u;
    state = state * 1664525u + 1013904223u;
    // Two LCG steps from the known state give the expected draw; dividing by 2^32 maps it into [0,
    // 1).
    EXPECT_DOUBLE_EQ(g.next(), state / 4294967296.0);
}

TEST_F(SettingsTest, ScrambleKeyIsASettingWithTheBuiltInDefault)
{
    // With no key stored, the built-in default is used.
    EXPECT_EQ(scrambleKey(store), kDefaultScrambleKey);
    SettingsFields f;
    f.txtPassword = QStringLiteral("topsecret");
    store.write(kScrambleKeyValueName, QStringLiteral("SiteKeySiteKeySiteKeySiteKey"));
    // Once a key is stored, saving scrambles with it, and loading unscrambles with the same stored
    // key.
    saveCredentialSettings(store, f);
    EXPECT_EQ(store.read(QStringLiteral("altpass")),
              ScramblePassword(QStringLiteral("topsecret"), QStringLiteral("SiteKeySiteKeySiteKeySiteKey")));
    EXPECT_EQ(load().txtPassword, "topsecret");
}

TEST(Spinners, WrapAndFormat)
{
    struct Case {
        SpinnerState (*rule)(int);
        int in;
        int value;
        const char* text;
    };
    // Hours wrap at 24 and minutes at 60 in both directions, and both are shown with two digits.
    // Days are neither wrapped nor padded in these cases.
    const Case cases[] = {
        {hourSpinnerChanged, 7, 7, "07"},    {hourSpinnerChanged, 23, 23, "23"},
        {hourSpinnerChanged, 24, 0, "00"},   {hourSpinnerChanged, -1, 23, "23"},
        {minuteSpinnerChanged, 60, 0, "00"}, {minuteSpinnerChanged, -1, 59, "59"},
        {minuteSpinnerChanged, 5, 5, "05"},  {daysSpinnerChanged, 5, 5, "5"},
        {daysSpinnerChanged, 20, 20, "20"},
    };
    for (const Case& c : cases) {
        const SpinnerState s = c.rule(c.in);
        EXPECT_EQ(s.value, c.value) << c.in;
        EXPECT_EQ(s.text, QLatin1String(c.text)) << c.in;
    }
}

TEST(Settings, LeadingNumber)
{
    EXPECT_EQ(leadingNumber(QStringLiteral("07")), 7);
    // Leading blanks are skipped and parsing stops at the first non-digit.
    EXPECT_EQ(leadingNumber(QStringLiteral(" 12abc")), 12);
    EXPECT_EQ(leadingNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(leadingNumber(QString()), 0);
    // A decimal is rounded: 4.6 gives 5.
    EXPECT_EQ(leadingNumber(QStringLiteral("4.6")), 5);
}

TEST_F(SettingsTest, SavesWriteTheirTabsValues)
{
    SettingsFields f;
    f.txtLogPath = QStringLiteral("/data/logs/");
    f.txtArchivePath = QStringLiteral("/data/arc/");
    f.auditOption = AuditOption::Move;
    saveAuditSettings(store, f);
    // The option is stored as its lowercase word.
    EXPECT_EQ(store.read(QStringLiteral("AuditOpt")), "move");

    f.txtHour = QStringLiteral("7");  // stored as typed
    f.txtMin = QStringLiteral("05");
    f.txtretlog = QStringLiteral("3");
    f.scheduleEnabled = true;
    saveScheduleSettings(store, f);
    // Hour and minute are joined with a colon exactly as typed, so 7 stays unpadded.
    EXPECT_EQ(store.read(QStringLiteral("autoauditat")), "7:05");
    EXPECT_EQ(store.read(QStringLiteral("enscheaudit")), "true");
    // mailDayLog was never set, so false is written.
    EXPECT_EQ(store.read(QStringLiteral("autosendmail")), "false");

    f.txtRecipient = QStringLiteral("ops@example.org");
    f.txtSmtpServer = QStringLiteral("mail.example.org");
    EXPECT_FALSE(saveMailSettings(store, f));  // sender empty
    // When the mail fields are refused, none of them is written.
    EXPECT_EQ(store.read(QStringLiteral("mailto")), kNotFound);
    f.txtRecipient = f.txtSender = f.txtSmtpServer = QStringLiteral(" ");
    EXPECT_TRUE(saveMailSettings(store, f));  // blanks count as filled
    EXPECT_EQ(store.read(QStringLiteral("mailfrom")), " ");
}
