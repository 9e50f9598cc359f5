#pragma once

// A local log store in a temporary folder: <log folder>/Data/<host>_<log>.log.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvatrix::test {

class TestStore {
public:
    QTemporaryDir dir;

    QString logFolder() const { return dir.filePath(QStringLiteral("logs")); }
    QString dataFolder() const { return logFolder() + QStringLiteral("/Data"); }
    QString filePath(const QString& host, const char* log) const
    {
        return dataFolder() + u'/' + host + u'_' + QLatin1String(log) + QStringLiteral(".log");
    }

    // The bytes as they are.
    void writeRaw(const QString& host, const char* log, const QByteArray& bytes) const
    {
        QDir().mkpath(dataFolder());
        QFile f(filePath(host, log));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // One record line each, every line ended by CR LF.
    void write(const QString& host, const char* log, const QList<QByteArray>& lines) const
    {
        QByteArray bytes;
        for (const QByteArray& line : lines)
            bytes += line + "\r\n";
        writeRaw(host, log, bytes);
    }
};

// An EventRecord line: Type|Date|Time|Source|Event|User|Computer|Message.
inline QByteArray record(const QByteArray& type, const QByteArray& event, const QByteArray& source = "Srv",
                         const QByteArray& message = "Message text")
{
    return type + "|01/02/2024|10:11:12|" + source + '|' + event + "|N/A|HOST1|" + message;
}

}  // namespace corvatrix::test
