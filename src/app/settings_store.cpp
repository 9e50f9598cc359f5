#include "settings_store.h"

#include "services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvatrix {

namespace {

// Registry-style values hold at most this many bytes, the final NUL included.
constexpr qsizetype kMaxValueBytes = 2048;

QString groupFor(const QString& subKey)
{
    QString group = subKey;
    group.replace(u'\\', u'/');
    while (group.endsWith(u'/'))
        group.chop(1);
    return group;
}

// The file holds a scrambled password: create it readable by its owner only,
// before QSettings first writes (its atomic save keeps the permissions).
void ensurePrivateFile(const QString& path)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(native.constData(), 0600);
}

}  // namespace

SettingsStore::SettingsStore(QString iniPath) : path_(std::move(iniPath)) {}

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Corvatrix/corvatrix.ini");
}

QString SettingsStore::ReadRegValue(RootKey, const QString& subKey, const QString& valueName) const
{
    if (!QFileInfo::exists(path_))
        return kNotFound;
    QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return kNotFound;
    settings.beginGroup(groupFor(subKey));
    const QVariant value = settings.value(valueName);
    if (!value.isValid())
        return kNotFound;
    // A hand-edited value with commas comes back as a list; binary data reads
    // as upper-case hexadecimal, two digits a byte.
    QString text;
    if (value.typeId() == QMetaType::QStringList)
        text = value.toStringList().join(u',');
    else if (value.typeId() == QMetaType::QByteArray)
        text = QString::fromLatin1(value.toByteArray().toHex().toUpper());
    else
        text = value.toString();
    if (text.toLocal8Bit().size() + 1 > kMaxValueBytes)
        return kNotFound;
    return text;
}

bool SettingsStore::isReadOnly() const
{
    struct stat info {};
    return ::stat(QFile::encodeName(path_).constData(), &info) == 0 && !(info.st_mode & S_IWUSR);
}

QString SettingsStore::readOnlyText() const
{
    return QStringLiteral("Settings not saved: %1 is read-only").arg(QDir::toNativeSeparators(path_));
}

QString SettingsStore::writeFailedText() const
{
    return QStringLiteral("Settings not saved: %1 cannot be written").arg(QDir::toNativeSeparators(path_));
}

bool SettingsStore::refuse(const QString& text)
{
    lastFailure_ = text;
    if (refusals_)
        refusals_->setPanelText(1, text);
    return false;
}

bool SettingsStore::WriteRegValue(RootKey, const QString& subKey, const QString& valueName, int type,
                                  const QString& value)
{
    if (type != REG_SZ)
        return true;
    // The owner made the file read-only: neither its mode nor its content is ours to change.
    if (isReadOnly())
        return refuse(readOnlyText());
    ensurePrivateFile(path_);
    QSettings settings(path_, QSettings::IniFormat);
    settings.beginGroup(groupFor(subKey));
    const QVariant earlier = settings.value(valueName);
    settings.setValue(valueName, value);
    settings.sync();
    const bool stored = settings.status() == QSettings::NoError;
    if (!stored) {
        // Qt keeps an unsaved value for the file and would read it back, and
        // write it with a later value; the store keeps the earlier one.
        if (earlier.isValid())
            settings.setValue(valueName, earlier);
        else
            settings.remove(valueName);
    }
    settings.endGroup();
    ::chmod(QFile::encodeName(path_).constData(), 0600);
    return stored || refuse(writeFailedText());
}

QString SettingsStore::read(const QString& valueName) const
{
    return ReadRegValue(RootKey::LocalMachine, kSettingsKeyForRead, valueName);
}

bool SettingsStore::write(const QString& valueName, const QString& value)
{
    return WriteRegValue(RootKey::LocalMachine, kSettingsKeyForWrite, valueName, REG_SZ, value);
}

QString NotFoundToEmpty(const QString& text)
{
    return text == kNotFound ? QString() : text;
}

}  // namespace corvatrix
