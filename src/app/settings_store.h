#pragma once

#include <QString>

namespace corvatrix {

class StatusPanels;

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
// may read or write. Reads that fail give "Not Found". A file its owner has
// made read-only is left as it is: writes to it store nothing and are
// refused. A write the file system does not take (a full disk, a folder that
// is gone) keeps the earlier value. The Settings window and the main window
// say either.
class SettingsStore {
public:
    explicit SettingsStore(QString iniPath);

    const QString& filePath() const { return path_; }

    QString ReadRegValue(RootKey root, const QString& subKey, const QString& valueName) const;
    // False when the value was not stored: the file is read-only, or writing it failed.
    bool WriteRegValue(RootKey root, const QString& subKey, const QString& valueName, int type,
                       const QString& value);

    // The program's own key.
    QString read(const QString& valueName) const;
    bool write(const QString& valueName, const QString& value);

    // The file exists without its owner's write permission. Judged by the mode
    // bits, not by trying: root may open any file for writing.
    bool isReadOnly() const;
    // "Settings not saved: <path> is read-only"
    QString readOnlyText() const;
    // "Settings not saved: <path> cannot be written"
    QString writeFailedText() const;
    // The text of the latest write that was not stored (one of the two above);
    // empty while every write was.
    const QString& lastFailure() const { return lastFailure_; }
    // Every write that is not stored sets panel 1 of these panels to its text.
    void reportRefusalsTo(StatusPanels* panels) { refusals_ = panels; }

    // ~/.config/Corvatrix/corvatrix.ini (or the test location in test mode).
    static QString defaultPath();

private:
    bool refuse(const QString& text);

    QString path_;
    StatusPanels* refusals_ = nullptr;
    QString lastFailure_;
};

// The empty text for exactly "Not Found", else the text unchanged.
QString NotFoundToEmpty(const QString& text);

}  // namespace corvatrix
