#pragma once

// HostListFile: a text file of host names, one a line.

#include <QString>
#include <QStringList>

namespace corvatrix {

// The hosts the loader adds from a host-list file: every line that is not
// empty, in upper case, blanks kept. Lines and encodings as readListLines
// takes them (a file written on Linux or by PowerShell reads as one written on
// Windows). False with the reason when the file cannot be read; the hosts read
// until then are kept.
bool readHostListFile(const QString& path, QStringList& hosts, QString* error = nullptr);

// Writes the hosts in order, each line ended by CR LF. An existing file is
// replaced only once the new one is complete. False with the reason when the
// file cannot be written.
bool writeHostListFile(const QString& path, const QStringList& hosts, QString* error = nullptr);

// The export appends ".txt" to the chosen name, also when it already ends so.
QString hostListExportPath(const QString& chosen);

}  // namespace corvatrix
