#pragma once

#include <QString>

namespace corvatrix {

class HttpGet;

// Path of the update file on the maker's web server.
inline const QString kUpdateFilePath = QStringLiteral("/downloads/zovupdate.txt");

// Maps "a.b.c" to the number aaabbbccc (each part left-padded with "0" to three
// characters); parts after the third are ignored.
double VersionToNumber(const QString& version);

struct UpdateCheck {
    enum class Outcome {
        Newer,       // latest is strictly greater than running
        NotNewer,    // equal, older, or a text without "."
        FetchFailed, // the server could not be reached or answered with an error
        Malformed,   // a text with "." that is not three numbers of up to three digits
    };
    Outcome outcome = Outcome::NotNewer;
    QString runningVersion;
    QString latestVersion;  // the fetched text
    QString error;          // reason of FetchFailed
};

// Fetches serverBase + kUpdateFilePath and compares it with runningVersion.
UpdateCheck CheckForNewVersion(HttpGet& http, const QString& serverBase, const QString& runningVersion);

// The text of the message box that reports the check.
QString updateCheckMessage(const UpdateCheck& check);

}  // namespace corvatrix
