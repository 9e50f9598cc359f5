#pragma once

#include <QString>

namespace corvatrix {

// Root keys of the store; only one is used.
enum class RootKey { LocalMachine };

inline constexpr int REG_SZ = 1;
inline constexpr int REG_BINARY = 3;

// Writers name the key with a final "\", readers without; both are the same key.
inline const QString kSettingsKeyForWrite = QStringLiteral("SOFTWARE\\QuarnvelCorvatrix\\");
inline const QString kSettingsKeyForRead = QStringLiteral("SOFTWARE\\QuarnvelCorvatrix");

// What a failed read returns; every reader treats it as a missing value.
inline const QString kNotFound = QStringLiteral("Not Found");

// The program's settings: text values kept in an INI file that only its owner
// may read or write. Reads that fail give "Not Found"; writes never report.
class SettingsStore {
public:
    explicit SettingsStore(QString iniPath);

    const QString& filePath() const { return path_; }

    QString ReadRegValue(RootKey root, const QString& subKey, const QString& valueName) const;
    void WriteRegValue(RootKey root, const QString& subKey, const QString& valueName, int type,
                       const QString& value);

    // The program's own key.
    QString read(const QString& valueName) const;
    void write(const QString& valueName, const QString& value);

    // ~/.config/Corvatrix/corvatrix.ini (or the test location in test mode).
    static QString defaultPath();

private:
    QString path_;
};

// The empty text for exactly "Not Found", else the text unchanged.
QString NotFoundToEmpty(const QString& text);

}  // namespace corvatrix
