/*
 * Reads a text file in large blocks of whole lines, and checks or case-folds line bytes.
 * LineBlockReader keeps one buffer across calls to next: each block runs up to the last CR read,
 * and the bytes after that CR move to the front for the next call, so no line is split between
 * blocks. isUtf8Line decides whether bytes are UTF-8, and appendFolded lowercases them into UTF-8,
 * decoding them as UTF-8 or Windows-1252 according to that decision.
 */
#include "line_blocks.h"

#include "text_file.h"

#include <algorithm>

namespace corvatrix {

namespace {
// Large enough that a read costs little next to the search of its bytes,
// small enough to stay in the cache while it is searched.
constexpr qsizetype kBlockSize = qsizetype(1) << 20;
}  // namespace

LineBlockReader::LineBlockReader(const QString& path) : file_(path) {}

bool LineBlockReader::open()
{
    // Blocks go straight into our buffer, not through QFile's.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    buffer_.resize(kBlockSize);
    return true;
}

// Example: a read of "a\r\nb\r\nc" finds the last CR at 4, returns "a\r\nb\r", steps past the LF
// at 5 and keeps "c". The block at end of file may lack a CR. False at the end, on a read error or
// on a stop request, the latter two setting failed_ or stopped_.
bool LineBlockReader::next(QByteArrayView& block)
{
    if (done_ || !file_.isOpen())
        return false;
    const qsizetype kept = filled_ - tail_;
    if (kept > 0 && tail_ > 0)
        std::memmove(buffer_.data(), buffer_.constData() + tail_, static_cast<size_t>(kept));
    filled_ = kept;
    tail_ = 0;
    qsizetype begin = 0;
    qsizetype searched = filled_;  // the kept bytes hold no CR
    for (;;) {
        // A line longer than the buffer: make room for the rest of it.
        if (filled_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        if (stop_ && stop_->load(std::memory_order_relaxed)) {
            stopped_ = done_ = true;
            return false;
        }
        char* data = buffer_.data();
        const qint64 got = file_.read(data + filled_, buffer_.size() - filled_);
        if (got < 0) {
            failed_ = done_ = true;
            return false;
        }
        if (got == 0) {
            done_ = true;
            if (filled_ > begin) {
                block = QByteArrayView(data + begin, filled_ - begin);
                return true;
            }
            return false;
        }
        // The last block ended on the final byte read, so its LF, if any, is this read's first
        // byte and is left out of the block and the search.
        if (skipLf_) {
            // Only set when nothing was kept, so the new bytes start at 0.
            skipLf_ = false;
            if (data[0] == '\n')
                begin = searched = 1;
        }
        filled_ += got;
        // Searching backwards finds the longest run of whole lines; searched skips bytes an
        // earlier read of this call already found free of CR.
        const void* cr = memrchr(data + searched, '\r', static_cast<size_t>(filled_ - searched));
        if (!cr) {
            searched = filled_;
            continue;
        }
        const qsizetype end = static_cast<const char*>(cr) - data + 1;
        tail_ = end;
        // The CR is the last byte read, so whether an LF follows is only known after the next
        // read.
        if (tail_ == filled_)
            skipLf_ = true;
        else if (data[tail_] == '\n')
            ++tail_;
        block = QByteArrayView(data + begin, end - begin);
        return true;
    }
}

bool isUtf8Line(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Eight bytes at a time; a word with any top bit set stops this loop, and the byte loop
        // below finds the exact byte.
        for (; i + 8 <= n; i += 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        while (i < n && p[i] < 0x80)
            ++i;
        if (i == n)
            return true;
        // One multi-byte character, judged as isValidUtf8 judges it; the
        // two-byte ones of European letters without a call.
        const unsigned char lead = p[i];
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                return false;
            i += 2;
            continue;
        }
        // Leads 0x80 to 0xBF and from 0xF8 get length 0 and fail; a character cut off by the end
        // fails too.
        const qsizetype length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > n || !isValidUtf8(bytes.sliced(i, length)))
            return false;
        i += length;
    }
    return true;
}

qsizetype appendFolded(QByteArrayView bytes, bool utf8, qsizetype maxCharacters, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // The ASCII start, mostly the whole text, in one go.
    qsizetype i = 0;
    // The prefix counts one character per byte, so it never passes maxCharacters.
    const qsizetype asciiEnd = std::min(n, maxCharacters);
    while (i < asciiEnd && p[i] < 0x80)
        ++i;
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(i));
    for (qsizetype k = 0; k < i; ++k) {
        const unsigned char c = p[k];
        out[before + static_cast<size_t>(k)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    qsizetype characters = i;
    // When utf8 is true the bytes must be whole characters, as isUtf8Line accepts, since
    // continuation bytes are read unchecked. Example: "AB\xc3\x84" gives "ab", then 0xC4 folded to
    // 0xE4 as C3 A4; 3 is returned.
    for (; i < n && characters < maxCharacters; ++characters) {
        char32_t c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            ++i;
            continue;
        }
        if (!utf8) {
            c = windows1252Char(static_cast<unsigned char>(c));
            ++i;
        } else if (c < 0xE0) {
            c = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
            i += 2;
        } else if (c < 0xF0) {
            c = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            i += 3;
        } else {
            c = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            i += 4;
        }
        // Both decodings end here, so out receives UTF-8 either way.
        c = QChar::toCaseFolded(c);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return characters;
}

}  // namespace corvatrix
