#pragma once

#include "text_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstring>
#include <string>

namespace corvatrix {

// Reads a stored log in large blocks, each cut after its last line end, so
// that a whole block can be searched at once and cut into lines with memchr.
// Lines follow LineReader: a line ends at CR or CR LF, a lone LF stays in it.
class LineBlockReader {
public:
    explicit LineBlockReader(const QString& path);
    bool open();
    QString errorString() const { return file_.errorString(); }

    // The next run of whole lines. It begins at the start of a line and every
    // line in it ends at a CR (the LF after one that ends the run is left out
    // of the next run), except the file's last line. False at the end of the
    // file, or when a read failed; an unfinished line is then dropped.
    bool next(QByteArrayView& block);
    bool failed() const { return failed_; }
    // Once the flag is set, reading ends before the next block is read, as
    // at the end of the file, and stopped() tells so.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    bool stopped() const { return stopped_; }

private:
    QFile file_;
    QByteArray buffer_;
    qsizetype tail_ = 0;    // where the unfinished line kept from the last run begins
    qsizetype filled_ = 0;  // bytes of buffer_ in use
    bool skipLf_ = false;   // the last run ended at a CR whose LF is not read yet
    bool done_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    const std::atomic<bool>* stop_ = nullptr;
};

// Calls f(line) for each line of a run of whole lines.
template <typename F>
void forEachLine(QByteArrayView block, F&& f)
{
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
        const char* lineEnd = cr ? cr : end;
        f(QByteArrayView(p, lineEnd - p));
        if (!cr)
            break;
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
}

// isValidUtf8, quicker over the long ASCII runs of stored messages.
bool isUtf8Line(QByteArrayView bytes);

// A line's text as decodeLine reads it: UTF-8 when the whole line is valid
// UTF-8, Windows-1252 otherwise.
inline QString decodeAs(QByteArrayView bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
}

// Appends the case folding of at most `maxCharacters` characters of a line's
// text (bytes read as decodeAs reads them; when UTF-8, the bytes are a valid
// line or a part of one cut between characters) to `out` as UTF-8, each
// character folded as foldCase folds it. Returns the characters folded.
qsizetype appendFolded(QByteArrayView bytes, bool utf8, qsizetype maxCharacters, std::string& out);

}  // namespace corvatrix
