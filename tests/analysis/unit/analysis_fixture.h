#pragma once

// A log store in a temporary folder, and status panels and a progress bar
// that write down every call in order.

#include "services.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace corvatrix::test {

class AnalysisStore {
public:
    QTemporaryDir dir;

    QString logFolder() const { return dir.path(); }
    QString dataFolder() const { return dir.filePath(QStringLiteral("Data")); }
    QString path(const QString& name) const { return dataFolder() + u'/' + name; }

    void writeRaw(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(dataFolder());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Each line ended by CR LF.
    void write(const QString& name, const QList<QByteArray>& lines) const
    {
        QByteArray bytes;
        for (const QByteArray& line : lines)
            bytes += line + "\r\n";
        writeRaw(name, bytes);
    }
    // The line, CR LF ended, over and over: some 3 MiB, three reading blocks.
    void writeBlocksOf(const QString& name, const QByteArray& line) const
    {
        QByteArray bytes;
        while (bytes.size() < 3 << 20)
            bytes += line + "\r\n";
        writeRaw(name, bytes);
    }
};

// Type|Date|Time|Source|Event|User|Computer|Message
inline QByteArray record(const QByteArray& type, const QByteArray& event, const QByteArray& source = "Srv",
                         const QByteArray& message = "Message text")
{
    return type + "|01/02/2024|10:11:12|" + source + '|' + event + "|N/A|HOST1|" + message;
}

class CallLog : public StatusPanels, public ProgressSink {
public:
    QStringList calls;

    void setPanelText(int panel, const QString& text) override
    {
        texts_[panel] = text;
        calls.append(QStringLiteral("panel%1 %2").arg(panel).arg(text));
    }
    QString panelText(int panel) const override { return texts_[panel]; }
    void setProgressMaximum(int maximum) override
    {
        maximum_ = maximum;
        calls.append(QStringLiteral("max %1").arg(maximum));
    }
    void setProgressValue(int value) override
    {
        value_ = value;
        calls.append(QStringLiteral("value %1").arg(value));
    }
    int progressValue() const override { return value_; }
    int progressMaximum() const override { return maximum_; }
    void setProgressVisible(bool visible) override { calls.append(visible ? "shown" : "hidden"); }

private:
    QString texts_[6];
    int maximum_ = 0;
    int value_ = 0;
};

// Sets the stop flag when the progress reaches a value: a close arriving as
// that file is taken.
class StoppingCallLog : public CallLog {
public:
    StoppingCallLog(int atValue, std::atomic<bool>& stop) : atValue_(atValue), stop_(stop) {}
    void setProgressValue(int value) override
    {
        CallLog::setProgressValue(value);
        if (value == atValue_)
            stop_ = true;
    }

private:
    int atValue_;
    std::atomic<bool>& stop_;
};

}  // namespace corvatrix::test
