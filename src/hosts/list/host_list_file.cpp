/*
 * Reads and writes host-list files. Reading keeps each non-empty line from readListLines in upper
 * case, and writing encodes every host into one buffer that QSaveFile commits.
 */
#include "host_list_file.h"

#include "text_file.h"

#include <QDir>
#include <QSaveFile>

namespace corvatrix {

bool readHostListFile(const QString& path, QStringList& hosts, QString* error)
{
    QStringList lines;
    const bool read = readListLines(path, lines, error);
    // Lines are appended even when the read fails partway, so the hosts read before the failure
    // reach the caller; entries already in hosts are kept.
    for (const QString& line : std::as_const(lines)) {
        if (!line.isEmpty())
            hosts.append(line.toUpper());
    }
    return read;
}

bool writeHostListFile(const QString& path, const QStringList& hosts, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString& host : hosts)
        bytes += encodeLine(host);
    // A short write skips the commit, so an existing file is left as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString hostListExportPath(const QString& chosen)
{
    return chosen + QStringLiteral(".txt");
}

}  // namespace corvatrix
