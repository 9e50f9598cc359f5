/*
 * Fetches a version text from the server and strips a BOM and surrounding blanks from it. It then
 * classifies the text against the running version and words the result for a message box.
 * Comparison goes through VersionToNumber, which joins three zero-padded dotted parts into one
 * number.
 */
#include "update_check.h"

#include "http_get.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace corvatrix {

namespace {

// Long or multi-line texts (an HTML error page) would swamp the message box.
QString shortened(const QString& text)
{
    constexpr qsizetype kMaxShown = 40;
    QString shown = text.section(u'\n', 0, 0).trimmed();
    // Anything dropped (later lines, surrounding blanks, characters past 40) is marked with "...".
    // For example, "abc\nxyz" becomes "abc...".
    if (shown.size() > kMaxShown || shown.size() != text.size())
        shown = shown.left(kMaxShown) + QStringLiteral("...");
    return shown;
}

bool isAllDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

double VersionToNumber(const QString& version)
{
    const QStringList parts = version.split(u'.');
    QString joined;
    for (int i = 0; i < 3; ++i)
        joined += (i < parts.size() ? parts.at(i) : QString()).rightJustified(3, u'0');
    // Only digits: QString::toDouble would also read signs, exponents and blanks.
    if (!isAllDigits(joined))
        return 0;
    return joined.toDouble();
}

UpdateCheck CheckForNewVersion(HttpGet& http, const QString& serverBase, const QString& runningVersion)
{
    UpdateCheck check;
    check.runningVersion = runningVersion;

    QString base = serverBase;
    // Trailing slashes are removed so the base and the path, which starts with "/", join with a
    // single slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    const HttpResult fetched = http.get(base + kUpdateFilePath);
    if (!fetched.ok) {
        check.outcome = UpdateCheck::Outcome::FetchFailed;
        check.error = fetched.error;
        return check;
    }

    // A version file written by an editor may carry a BOM and a final line end.
    QString latest = QString::fromUtf8(fetched.body);
    if (latest.startsWith(QChar(0xFEFF)))
        latest.remove(0, 1);
    check.latestVersion = latest.trimmed();

    // A text without a dot, such as an empty body, counts as NotNewer, not Malformed.
    if (!check.latestVersion.contains(u'.')) {
        check.outcome = UpdateCheck::Outcome::NotNewer;
        return check;
    }
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    if (!versionForm.match(check.latestVersion).hasMatch()) {
        check.outcome = UpdateCheck::Outcome::Malformed;
        return check;
    }
    // The latest version must be strictly greater; an equal version gives NotNewer.
    check.outcome = VersionToNumber(check.latestVersion) > VersionToNumber(runningVersion)
        ? UpdateCheck::Outcome::Newer
        : UpdateCheck::Outcome::NotNewer;
    return check;
}

QString updateCheckMessage(const UpdateCheck& check)
{
    switch (check.outcome) {
    case UpdateCheck::Outcome::Newer:
        return QStringLiteral("Update Available!") + u'\n'
            + QStringLiteral("You are using version ") + check.runningVersion
            + QStringLiteral(", Update Version is ") + check.latestVersion + u'\n'
            + QStringLiteral("Please Visit Quarnvel for Downloading Update");
    case UpdateCheck::Outcome::NotNewer:
        return QStringLiteral("No updates available.");
    case UpdateCheck::Outcome::FetchFailed:
        return QStringLiteral("Could not check for updates: ") + check.error;
    case UpdateCheck::Outcome::Malformed:
        return QStringLiteral("Could not check for updates: the update information \"")
            + shortened(check.latestVersion) + QStringLiteral("\" is not a version number.");
    }
    // Reached only for a value outside the enum.
    return {};
}

}  // namespace corvatrix
