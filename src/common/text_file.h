#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

namespace corvatrix {

// Text files of the program are UTF-8 without BOM, lines ended by CR LF.
// Reading: a line ends at CR or CR LF; a lone LF stays inside the line (stored
// messages keep the host's own lone line breaks). A line that is not valid UTF-8
// is read as Latin-1, so files written by older tools still load.
QString decodeLine(QByteArrayView bytes);
// Strict UTF-8, as decodeLine judges a line.
bool isValidUtf8(QByteArrayView bytes);

// No byte of the text is above 0x7F.
bool isAsciiText(QByteArrayView bytes);

// A Latin-1 line as UTF-8, without going through UTF-16.
void latin1ToUtf8(QByteArrayView latin1, QByteArray& out);

// Reads a file line by line in large blocks.
class LineReader {
public:
    explicit LineReader(const QString& path);
    bool open();                 // false when the file cannot be opened
    QString errorString() const { return file_.errorString(); }
    bool next(QString& line);    // false at the end of the file
    // Raw form: the line's bytes, valid until the next call.
    bool nextBytes(QByteArrayView& line);

private:
    bool fill();

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool pendingLf_ = false;     // a CR ended the last block; skip a LF that starts the next
    QByteArray carry_;
};

// Whole-file helpers. Return false (with a reason) when the file cannot be read.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);

// One line as it is written: UTF-8 and CR LF.
QByteArray encodeLine(const QString& text);

}  // namespace corvatrix
