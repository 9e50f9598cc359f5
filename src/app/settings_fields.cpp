/*
 * Converts between the settings store and a SettingsFields and ViewOptions pair, and holds the
 * spinner change rules the Settings window also uses. LoadSettings reads each value through
 * SettingsStore::read and turns "Not Found" into empty text or a default. It passes the loaded
 * time and day count through the same spinner rules, so the field text and the spinner values
 * agree. Each save function writes one tab's values with SettingsStore::write, keeps going after a
 * failed write, and reports whether every write was stored. The password goes through
 * ScramblePassword with the key from scrambleKey on both save and load.
 */
#include "settings_fields.h"

#include "program_info.h"
#include "scramble.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace corvatrix {


namespace {

// Pads only values below 10: 7 gives "07", while 12 gives "12".
QString twoDigits(int v)
{
    return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v);
}

// Wraps a value one step past either end of 0..upper. With upper 23, the value 24 gives {0, "00"},
// -1 gives {23, "23"}, and 5 stays {5, "05"}.
SpinnerState wrapped(int value, int upper)
{
    SpinnerState state{value, twoDigits(value)};
    if (value > upper)
        state = {0, QStringLiteral("00")};
    else if (value < 0)
        state = {upper, QString::number(upper)};
    return state;
}

}  // namespace

SpinnerState hourSpinnerChanged(int value)
{
    return wrapped(value, 23);
}

SpinnerState minuteSpinnerChanged(int value)
{
    return wrapped(value, 59);
}

SpinnerState daysSpinnerChanged(int value)
{
    // Does not wrap, because the days spinner's own range 0..kDaysSpinnerMax bounds the value. The
    // text has no padding, so 3 gives "3".
    return {value, QString::number(value)};
}

QString scrambleKey(const SettingsStore& store)
{
    const QString key = store.read(kScrambleKeyValueName);
    // A missing key and an empty key both fall back to kDefaultScrambleKey.
    return key == kNotFound || key.isEmpty() ? kDefaultScrambleKey : key;
}

void LoadSettings(const SettingsStore& store, const QString& defaultFolder, SettingsFields& f,
                  ViewOptions& view)
{
    const QString key = scrambleKey(store);

    f.txtUsername = store.read(QStringLiteral("altuser"));
    f.txtPassword = store.read(QStringLiteral("altpass"));
    // A missing password reads as empty, never as the scrambled "Not Found".
    f.txtPassword = f.txtPassword == kNotFound ? QString() : ScramblePassword(f.txtPassword, key);
    f.txtUsername = NotFoundToEmpty(f.txtUsername);

    f.useAlternateCredentials = store.read(QStringLiteral("usealtcred")) == QLatin1String("true");

    f.txtRecipient = NotFoundToEmpty(store.read(QStringLiteral("mailto")));
    f.txtSender = NotFoundToEmpty(store.read(QStringLiteral("mailfrom")));
    f.txtSmtpServer = NotFoundToEmpty(store.read(QStringLiteral("mailsmtp")));

    // The time is stored as "HH:MM". When the setting is missing, the caller's hour and minute
    // texts and spinners stay as they were.
    const QString at = store.read(QStringLiteral("autoauditat"));
    if (at != kNotFound) {
        const QStringList parts = at.split(u':');
        f.txtHour = parts.value(0);
        f.txtMin = parts.value(1);
        // Clamping to -1..24 keeps the value at most one step outside the range, so the wrap rule
        // applies. For example "7" gives 7 and "07", while "99" clamps to 24 and wraps to {0,
        // "00"}.
        const SpinnerState hour = hourSpinnerChanged(std::clamp(leadingNumber(f.txtHour), -1, 24));
        f.hourSpinner = hour.value;
        f.txtHour = hour.text;
        const SpinnerState minute = minuteSpinnerChanged(std::clamp(leadingNumber(f.txtMin), -1, 60));
        f.minuteSpinner = minute.value;
        f.txtMin = minute.text;
    }

    f.txtretlog = NotFoundToEmpty(store.read(QStringLiteral("autoretlogsolderthan")));
    // An empty or missing day count leaves daysSpinner at the caller's value. Otherwise "35"
    // clamps to 20, so both the spinner and the text become 20.
    if (!f.txtretlog.isEmpty()) {
        const SpinnerState days = daysSpinnerChanged(std::clamp(leadingNumber(f.txtretlog), 0, kDaysSpinnerMax));
        f.daysSpinner = days.value;
        f.txtretlog = days.text;
    }

    f.mailDayLog = store.read(QStringLiteral("autosendmail")) == QLatin1String("true");

    f.txtLogPath = store.read(QStringLiteral("LogPath"));
    f.txtArchivePath = store.read(QStringLiteral("ArcPath"));
    // A folder is filled in only for "Not Found", so a stored empty path loads as empty.
    if (f.txtLogPath == kNotFound)
        f.txtLogPath = withTrailingSeparator(defaultFolder);
    if (f.txtArchivePath == kNotFound)
        f.txtArchivePath = withTrailingSeparator(defaultFolder);

    // Any other text, "Not Found" included, keeps the auditOption the caller passed in.
    const QString option = store.read(QStringLiteral("AuditOpt"));
    if (option == QLatin1String("append"))
        f.auditOption = AuditOption::Append;
    else if (option == QLatin1String("overwrite"))
        f.auditOption = AuditOption::Overwrite;
    else if (option == QLatin1String("move"))
        f.auditOption = AuditOption::Move;

    f.scheduleEnabled = store.read(QStringLiteral("enscheaudit")) == QLatin1String("true");
    f.txtHosts = NotFoundToEmpty(store.read(QStringLiteral("autohostlist")));

    // Each view flag is true only for the exact text "true"; "Not Found" and "True" both read as
    // false.
    view.showgrid = store.read(QStringLiteral("showgrid")) == QLatin1String("true");
    view.highpat = store.read(QStringLiteral("highpat")) == QLatin1String("true");
    view.hideignore = store.read(QStringLiteral("hideignore")) == QLatin1String("true");
}

// The &= chain still attempts each later write after one fails, and the result is true only if
// every write was stored. The three option checks match at most one value.
bool saveAuditSettings(SettingsStore& store, const SettingsFields& f)
{
    bool stored = store.write(QStringLiteral("LogPath"), f.txtLogPath);
    stored &= store.write(QStringLiteral("ArcPath"), f.txtArchivePath);
    if (f.auditOption == AuditOption::Append)
        stored &= store.write(QStringLiteral("AuditOpt"), QStringLiteral("append"));
    if (f.auditOption == AuditOption::Overwrite)
        stored &= store.write(QStringLiteral("AuditOpt"), QStringLiteral("overwrite"));
    if (f.auditOption == AuditOption::Move)
        stored &= store.write(QStringLiteral("AuditOpt"), QStringLiteral("move"));
    return stored;
}

bool saveCredentialSettings(SettingsStore& store, const SettingsFields& f)
{
    bool stored = store.write(QStringLiteral("altuser"), f.txtUsername);
    // The key is read from the store when saving, the same way LoadSettings reads it before
    // loading the password.
    stored &= store.write(QStringLiteral("altpass"), ScramblePassword(f.txtPassword, scrambleKey(store)));
    stored &= store.write(QStringLiteral("usealtcred"), flagText(f.useAlternateCredentials));
    return stored;
}

bool saveScheduleSettings(SettingsStore& store, const SettingsFields& f)
{
    // Joins the hour and minute texts with the colon that LoadSettings splits on, so "07" and "05"
    // are stored as "07:05".
    bool stored = store.write(QStringLiteral("autoauditat"), f.txtHour + u':' + f.txtMin);
    stored &= store.write(QStringLiteral("autoretlogsolderthan"), f.txtretlog);
    stored &= store.write(QStringLiteral("autosendmail"), flagText(f.mailDayLog));
    stored &= store.write(QStringLiteral("autohostlist"), f.txtHosts);
    stored &= store.write(QStringLiteral("enscheaudit"), flagText(f.scheduleEnabled));
    return stored;
}

bool saveMailSettings(SettingsStore& store, const SettingsFields& f)
{
    if (f.txtRecipient.isEmpty() || f.txtSender.isEmpty() || f.txtSmtpServer.isEmpty())
        return false;
    bool stored = store.write(QStringLiteral("mailto"), f.txtRecipient);
    stored &= store.write(QStringLiteral("mailfrom"), f.txtSender);
    stored &= store.write(QStringLiteral("mailsmtp"), f.txtSmtpServer);
    return stored;
}

}  // namespace corvatrix
