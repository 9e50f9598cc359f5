/*
 * Turns the bytes of stored logs and hand-written lists into text, and text back into bytes.
 * LineReader reads a file in 1 MiB blocks into buffer_ and cuts lines at CR or CR LF. A line split
 * across two blocks is gathered in carry_. Each line goes through decodeLine, which tries plain
 * ASCII, then strict UTF-8, then Windows-1252. Lists are read whole by splitListText, which first
 * looks for a byte-order mark and then splits at CR, LF or CR LF. listAppendBytes and encodeLine
 * build the bytes that are written back.
 */
#include "text_file.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <bit>
#include <cstring>


namespace corvatrix {

namespace {
// Bytes read per fill(); a line longer than this is joined up in carry_ across reads.
constexpr qsizetype kBlock = 1 << 20;
}  // namespace

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1; cp = c & 0x1F; min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; cp = c & 0x0F; min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; cp = c & 0x07; min = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or any byte from 0xF8 up, is
            // rejected here.
            return false;
        }
        // The whole sequence must fit before the end. For example, with n=2, a three-byte lead at
        // i=0 gives 0+2 >= 2, so it fails instead of reading past the end.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms decode below min: C0 80 gives cp 0, which is below 0x80. Leads F5 to F7
        // pass the mask above but always decode above 0x10FFFF and fail here.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeLine(QByteArrayView bytes)
{
    // Plain ASCII is by far the common case and needs no validation.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QString decodeWindows1252(QByteArrayView bytes)
{
    // One UTF-16 unit per byte is enough, because every windows1252Char value fits in one unit.
    QString text(bytes.size(), Qt::Uninitialized);
    auto* to = reinterpret_cast<char16_t*>(text.data());
    for (char c : bytes)
        *to++ = windows1252Char(static_cast<unsigned char>(c));
    return text;
}

LineReader::LineReader(const QString& path) : file_(path) {}

bool LineReader::open()
{
    return file_.open(QIODevice::ReadOnly);
}

bool LineReader::fill()
{
    if (eof_)
        return false;
    if (stop_ && stop_->load(std::memory_order_relaxed)) {
        // eof_ is set too, so later calls return false at once; stopped_ lets nextBytes withhold
        // the partial line.
        stopped_ = eof_ = true;
        return false;
    }
    buffer_ = file_.read(kBlock);
    pos_ = 0;
    if (buffer_.isEmpty()) {
        eof_ = true;
        return false;
    }
    return true;
}

bool LineReader::nextBytes(QByteArrayView& line)
{
    // The view handed out by the previous call may point into carry_, which is why it is valid
    // only until the next call.
    carry_.clear();
    bool haveCarry = false;
    for (;;) {
        if (pos_ >= buffer_.size() && !fill()) {
            // For a file "a\r\nb", the first call gives "a" and the second gives "b" from carry_
            // once fill() finds no more bytes. A file ending in CR LF yields no empty last line.
            if (haveCarry && !stopped_) {
                line = carry_;
                return true;
            }
            return false;
        }
        // The previous block ended exactly at a CR, so a LF opening this block belongs to it. If
        // that LF was the whole block, the loop reads the next one.
        if (pendingLf_) {
            pendingLf_ = false;
            if (buffer_.at(pos_) == '\n')
                ++pos_;
            if (pos_ >= buffer_.size())
                continue;
        }
        const qsizetype cr = buffer_.indexOf('\r', pos_);
        if (cr < 0) {
            carry_.append(buffer_.constData() + pos_, buffer_.size() - pos_);
            haveCarry = true;
            pos_ = buffer_.size();
            continue;
        }
        // A view into buffer_, valid until the next fill().
        QByteArrayView piece(buffer_.constData() + pos_, cr - pos_);
        pos_ = cr + 1;
        if (pos_ < buffer_.size()) {
            if (buffer_.at(pos_) == '\n')
                ++pos_;
        } else {
            pendingLf_ = true;
        }
        // The line began in an earlier block, so its end is added to carry_ and the joined bytes
        // are returned.
        if (haveCarry) {
            carry_.append(piece.data(), piece.size());
            line = carry_;
        } else {
            line = piece;
        }
        return true;
    }
}

bool LineReader::next(QString& line)
{
    QByteArrayView bytes;
    if (!nextBytes(bytes))
        return false;
    // Each line is decoded on its own, so one Windows-1252 line does not change how the others are
    // read.
    line = decodeLine(bytes);
    return true;
}

bool readLines(const QString& path, QStringList& lines, QString* error)
{
    LineReader reader(path);
    if (!reader.open()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    // Cleared only after a successful open, so a failed open leaves the caller's list as it was.
    lines.clear();
    QString line;
    while (reader.next(line))
        lines.append(line);
    return true;
}

namespace {

enum class ListEncoding { EightBit, Utf16LE, Utf16BE };

// The file's encoding and the length of its byte-order mark.
ListEncoding listEncoding(QByteArrayView bytes, qsizetype& markSize)
{
    // Set first for the two UTF-16 returns, whose marks are two bytes long.
    markSize = 2;
    if (bytes.startsWith("\xFF\xFE"))
        return ListEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return ListEncoding::Utf16BE;
    markSize = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return ListEncoding::EightBit;
}

// Calls line(start, length) for each line of text; a line end that closes the
// text starts no further line.
template <class Text, class LineFn>
void forEachListLine(const Text& text, LineFn&& line)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        // For "a\r\n\nb" this gives "a", "" and "b": CR LF counts as one end, and the LF after it
        // is a second end.
        line(start, i - start);
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(start, n - start);
}

}  // namespace

QStringList splitListText(QByteArrayView bytes)
{
    qsizetype mark = 0;
    const ListEncoding encoding = listEncoding(bytes, mark);
    bytes = bytes.sliced(mark);
    QStringList lines;
    if (encoding == ListEncoding::EightBit) {
        forEachListLine(bytes, [&](qsizetype start, qsizetype length) {
            lines.append(decodeLine(bytes.sliced(start, length)));
        });
        return lines;
    }
    QStringDecoder decoder(encoding == ListEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                             : QStringConverter::Utf16BE);
    // UTF-16 is decoded whole before splitting, because CR and LF are two-byte units there.
    const QString text = decoder.decode(bytes);
    forEachListLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.sliced(start, length)); });
    return lines;
}

bool readListLines(const QString& path, QStringList& lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Lists are small: read whole, so a mark and line ends are seen in one piece.
    const QByteArray bytes = file.readAll();
    lines = splitListText(bytes);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray listAppendBytes(QByteArrayView existing, const QStringList& lines)
{
    qsizetype mark = 0;
    const ListEncoding encoding = listEncoding(existing, mark);
    const qsizetype n = existing.size();
    bool lastLineOpen = false;
    if (encoding == ListEncoding::EightBit) {
        // An empty file, or one holding only its mark, needs no leading break.
        lastLineOpen = n > mark && existing[n - 1] != '\r' && existing[n - 1] != '\n';
    } else if (n >= mark + 2) {
        // The last UTF-16 unit of the file. In little-endian, a file ending 0D 00 gives low 0x0D
        // and high 0, so it is closed. U+010D (0D 01) has high 1, so it counts as open.
        const auto low = static_cast<unsigned char>(existing[encoding == ListEncoding::Utf16LE ? n - 2 : n - 1]);
        const auto high = static_cast<unsigned char>(existing[encoding == ListEncoding::Utf16LE ? n - 1 : n - 2]);
        lastLineOpen = high != 0 || (low != '\r' && low != '\n');
    }
    QString text;
    if (lastLineOpen)
        text += QStringLiteral("\r\n");
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // An 8-bit list gets UTF-8 even when its older lines are Windows-1252; decodeLine judges each
    // line separately, so both kinds read back.
    if (encoding == ListEncoding::EightBit)
        return text.toUtf8();
    QStringEncoder encoder(encoding == ListEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                             : QStringConverter::Utf16BE);
    return encoder.encode(text);
}

QByteArray encodeLine(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.append("\r\n", 2);
    return out;
}

bool isAsciiText(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Eight bytes at a time over the long ASCII runs of stored messages.
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

void windows1252ToUtf8(QByteArrayView bytes, QByteArray& out)
{
    // Room for three bytes per byte above 0x7F, counted eight at a time: a
    // line may be many megabytes.
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        // The popcount of the masked high bits is the number of bytes at or above 0x80 in these
        // eight.
        high += std::popcount(word & 0x8080808080808080ULL);
    }
    for (; i < n; ++i)
        high += static_cast<unsigned char>(p[i]) >> 7;
    // Each high byte becomes two or three UTF-8 bytes. For E9 80, high is 2 and room is 6; E9
    // gives U+00E9 (two bytes) and 80 gives U+20AC (three bytes), so 5 bytes are written.
    out.resize(n + 2 * high);
    char* to = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *to++ = c;
            continue;
        }
        const char16_t u = windows1252Char(b);
        // Two bytes cover code points below 0x800. windows1252Char never goes above 0xFFFF, so
        // three bytes cover the rest.
        if (u < 0x800) {
            *to++ = static_cast<char>(0xC0 | (u >> 6));
        } else {
            *to++ = static_cast<char>(0xE0 | (u >> 12));
            *to++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        }
        *to++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    // Drops the room reserved but not used.
    out.truncate(to - out.data());
}

}  // namespace corvatrix
