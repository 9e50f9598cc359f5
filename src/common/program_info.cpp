/*
 * Small program-wide helpers: version and title texts built from build-time macros, the maker's
 * server address, paths joined with "/", and the running kernel's major version number.
 */
#include "program_info.h"

#include "version.h"

#include <QSysInfo>

namespace corvatrix {

QString programVersion()
{
    return QStringLiteral("%1.%2.%3")
        .arg(CORVATRIX_VERSION_MAJOR)
        .arg(CORVATRIX_VERSION_MINOR)
        .arg(CORVATRIX_VERSION_PATCH);
}

QString programTitle()
{
    return QStringLiteral("Corvatrix ") + programVersion();
}

QString makerServer()
{
    return QStringLiteral(CORVATRIX_MAKER_SERVER);
}

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString withTrailingSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

int kernelMajorVersion()
{
    const QString version = QSysInfo::kernelVersion();
    bool ok = false;
    // The text before the first "." must be a whole integer; anything else, such as an empty
    // kernel version, gives 0.
    const int major = version.section(u'.', 0, 0).toInt(&ok);
    return ok ? major : 0;
}

}  // namespace corvatrix
