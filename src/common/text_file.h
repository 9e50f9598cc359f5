#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>

namespace corvatrix {

// Text files of the program are UTF-8 without BOM, lines ended by CR LF.
// Reading: a line ends at CR or CR LF; a lone LF stays inside the line (stored
// messages keep the host's own lone line breaks). A line that is not valid UTF-8
// is read as Windows-1252, the 8-bit code page stores written on Windows use, so
// their euro signs, curly quotes and dashes show as such. Every reader of stored
// text decodes by this one rule.
QString decodeLine(QByteArrayView bytes);
// Strict UTF-8, as decodeLine judges a line.
bool isValidUtf8(QByteArrayView bytes);

// No byte of the text is above 0x7F.
bool isAsciiText(QByteArrayView bytes);

// The character of one Windows-1252 byte. The five codes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the control characters of the
// same number, and bytes from 0xA0 on are the Latin-1 characters they are.
inline char16_t windows1252Char(unsigned char byte)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte);
}

// A line read as Windows-1252 (for a line that is not UTF-8; decodeLine chooses).
QString decodeWindows1252(QByteArrayView bytes);
// The same text as UTF-8, without going through UTF-16.
void windows1252ToUtf8(QByteArrayView bytes, QByteArray& out);

// Reads a file line by line in large blocks.
class LineReader {
public:
    explicit LineReader(const QString& path);
    bool open();                 // false when the file cannot be opened
    QString errorString() const { return file_.errorString(); }
    bool next(QString& line);    // false at the end of the file
    // Raw form: the line's bytes, valid until the next call.
    bool nextBytes(QByteArrayView& line);
    // Once the flag is set, reading ends before the next block, as at the
    // end of the file; the line cut by the block's end is not given.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    bool stopped() const { return stopped_; }

private:
    bool fill();

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool pendingLf_ = false;     // a CR ended the last block; skip a LF that starts the next
    QByteArray carry_;
    const std::atomic<bool>* stop_ = nullptr;
    bool stopped_ = false;
};

// Whole-file helpers. Return false (with a reason) when the file cannot be read.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);

// Lists a user may write by hand, on Linux or on Windows (host lists, the
// alert and ignore lists): a line ends at CR LF, CR or LF, and the last line
// may lack its end. A file that starts with a UTF-16 byte-order mark is UTF-16
// (what Windows PowerShell's ">" and Out-File write); a UTF-8 mark is dropped;
// other lines are decoded by decodeLine. False with the reason when the file
// cannot be opened or read; the lines read until then are kept.
bool readListLines(const QString& path, QStringList& lines, QString* error = nullptr);
// The same rule over a file's bytes.
QStringList splitListText(QByteArrayView bytes);

// What appending these lines to a hand-written list with the given content
// writes, so that they read back as lines of their own: each ended by CR LF,
// in the file's UTF-16 when it starts with that mark, and after a line end
// when the file's last line lacks one.
QByteArray listAppendBytes(QByteArrayView existing, const QStringList& lines);

// One line as it is written: UTF-8 and CR LF.
QByteArray encodeLine(const QString& text);

}  // namespace corvatrix
