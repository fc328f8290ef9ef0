// The one reader of the database format, and the buffered writer of the
// programs that stream one database into another (DECKMERGE, DECKTAG).
// The loader, the streaming programs and every later reader of a database
// read through RecordReader: it gives exactly the bytes, lines and words
// that host_getc, fgetline and getword would give on the same open file,
// taken from large blocks without a second copy. The writer gathers what is
// written and hands it to host_write in large blocks. Both exist so that
// reading or copying a database costs about as much as reading its bytes.
//
// Below them, the header reader and the steps both streaming programs copy a
// database with, record by record (lines end in a bare LF, words
// little-endian):
//
// | record       | size       | read and written as                                     |
// |--------------|------------|---------------------------------------------------------|
// | header       | 9          | "FILEDECK" LF                                           |
// |              | len + 1    | version line; read: a first character '1' marks a       |
// |              |            | release 1 database (no categories); written: the        |
// |              |            | suite's own                                             |
// |              | 2, 2, 2    | nv, ns, nf                                              |
// | volume       | 1 to 11    | label as the loader reads it: 11 bytes, or fewer ending |
// |              |            | in a line feed; every byte read is written again        |
// |              | 15         | the rest, copied as it is                               |
// | subdirectory | 2 + line   | volume word (raised by the caller's offset), path line  |
// | file         | 25         | stored part (the caller renumbers it)                   |
// | marker       | 1 [+line]  | blank: none; anything else: "C" and a line              |
//
// The steps give a status instead of a message: each program words its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/catalogue/catalogue.h"
#include "common/host/host.h"

class RecordReader {
public:
    // Bytes asked for per read call, and the most one step needs in one
    // piece (a line of 255 characters and its line feed). Every read call is
    // a system call, slow on some hosts, so the file is read in a few big
    // blocks (four for a database of 65,534 files) rather than in many small
    // ones. A test may ask for smaller blocks to cross their boundaries.
    static constexpr std::size_t READ_BLOCK = std::size_t{1} << 20;
    static constexpr std::size_t MAX_STEP = 256;

    // The file's own buffering is switched off: the reader's block is the
    // only copy the bytes pass through.
    explicit RecordReader(HostFile* f, std::size_t block = READ_BLOCK);
    // A reader that keeps the whole file, `size` bytes, in its block: it is
    // still read a piece at a time (`step` bytes, small enough that the
    // bytes are parsed while the processor's cache still holds them, large
    // enough that the calls cost little), but each piece goes after the one
    // before, so nothing read ever moves and a line may stay where it lies
    // (see line_in_place). Bytes beyond `size` are not read: a file that
    // grows while it is read ends where it ended when it was opened.
    // A test may ask for smaller pieces.
    struct KeepAll {};
    static constexpr std::size_t KEEP_STEP = std::size_t{256} << 10;
    RecordReader(HostFile* f, KeepAll, std::size_t size, std::size_t step = KEEP_STEP);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // False when the block could not be allocated; every read then finds
    // the end of the file.
    bool ok() const { return buf_ != nullptr; }

    int getc() { return available(1) ? buf_[pos_++] : EOF; }
    std::size_t read(void* out, std::size_t n);  // the count actually read
    int word();                                  // as getword: -1 at end of file or for FFFFh
    char* line(char* buf, int n);                // as fgetline, any n
    // fgetline (n at most MAX_STEP) without a copy: the line's characters
    // as they lie in the file (bit 7 still to be cleared), their count in
    // *len; null at end of file, the unfinished line then consumed as
    // fgetline loses it. At most n - 1 characters: when n come without a
    // line feed the n-th is consumed and dropped.
    const unsigned char* line(std::size_t n, std::size_t* len);
    // A volume label as every reader of the format takes it: up to 11
    // bytes, stopping after a line feed (which is kept); out gets a NUL
    // after them. The count read, 0 when nothing was there before the end
    // of the file.
    int label(char* out);
    // The 25 stored bytes of a file record, unpacked into *f. False when the
    // file ends first: *f then holds what was read and zeros after it.
    bool file_record(FileRecord* f);

    // True for a reader that keeps the whole file (KeepAll).
    bool keeps_all() const { return keep_; }
    // As line(n, len), but only when keeps_all(): the line is made a string
    // where it lies, bit 7 of every character cleared and a NUL over the
    // line feed (or over the character dropped).
    char* line_in_place(std::size_t n, std::size_t* len);
    // Hands the block to the caller, who frees it (std::free) once nothing
    // points into it; the reader goes on reading from it until it is
    // destroyed. Its size in *size.
    unsigned char* give_block(std::size_t* size);

private:
    // At least n (at most MAX_STEP) bytes in the buffer unless the file
    // ends first; the count there.
    std::size_t available(std::size_t n)
    {
        if (end_ - pos_ < n)
            fill(n);
        return end_ - pos_;
    }
    void fill(std::size_t n);

    // The position of the first byte that is a line feed once bit 7 is cleared
    // (0Ah or 8Ah), n if none. Sixteen bytes are tested at a time where the
    // processor compares bytes in a register (SSE2), then eight at a time:
    // with bit 7 cleared, a byte equals LF exactly where (byte ^ LF) is zero,
    // and adding 7Fh to a byte below 80h sets its bit 7 unless it is zero,
    // without a carry into the next byte.
    static std::size_t line_feed(const unsigned char* p, std::size_t n)
    {
        std::size_t k = 0;
#if defined(__SSE2__)
        const __m128i low7 = _mm_set1_epi8(0x7F), lf = _mm_set1_epi8('\n');
        for (; k + 16 <= n; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const int hit = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, low7), lf));
            if (hit)
                return k + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hit)));
        }
#endif
        constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL, HIGH = ~LOW7;
        constexpr std::uint64_t LFS = 0x0A0A0A0A0A0A0A0AULL;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + k, 8);
            const std::uint64_t zero = ~(((w & LOW7) ^ LFS) + LOW7) & HIGH;
            if (zero) {
                if constexpr (std::endian::native == std::endian::little)
                    return k + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
                else
                    return k + static_cast<std::size_t>(std::countl_zero(zero)) / 8;
            }
        }
        for (; k < n; ++k)
            if ((p[k] & 0x7F) == '\n')
                return k;
        return n;
    }

    HostFile* file_;
    std::size_t block_;
    std::size_t capacity_;  // the most the block holds
    unsigned char* buf_;
    bool keep_ = false;
    bool owned_ = true;
    std::size_t pos_ = 0, end_ = 0;
    bool ended_ = false;
};

// The steps every record takes, inline: they run once or twice for each
// record of a database, and a call apiece would cost more than the step.

inline int RecordReader::word()
{
    if (available(2) < 2) {
        pos_ = end_;  // a lone last byte is read, as two single reads would
        return -1;
    }
    unsigned w = record_word(buf_ + pos_);
    pos_ += 2;
    return w == 0xFFFF ? -1 : static_cast<int>(w);
}

inline const unsigned char* RecordReader::line(std::size_t n, std::size_t* len)
{
    const std::size_t avail = available(n);
    const unsigned char* p = buf_ + pos_;
    const std::size_t window = avail < n ? avail : n;
    const std::size_t k = line_feed(p, window);
    if (k < window) {
        *len = k;
        pos_ += k + 1;
        return p;
    }
    pos_ += window;
    if (window < n)
        return nullptr;
    *len = n - 1;
    return p;
}

inline bool RecordReader::file_record(FileRecord* f)
{
    if (available(FILE_STORED_BYTES) >= FILE_STORED_BYTES) {
        unpack_file(buf_ + pos_, f);
        pos_ += FILE_STORED_BYTES;
        return true;
    }
    unsigned char part[FILE_STORED_BYTES] = {};
    read(part, sizeof part);
    unpack_file(part, f);
    return false;
}

inline char* RecordReader::line_in_place(std::size_t n, std::size_t* len)
{
#if defined(__SSE2__)
    // Zeros follow what was read (see fill), so sixteen bytes may be looked
    // at from any place of a line. Line feeds and characters with bit 7 set
    // are found in one pass; most lines have none of the latter, and are
    // then left as they lie.
    const std::size_t avail = available(n);
    const std::size_t window = avail < n ? avail : n;
    unsigned char* p = buf_ + pos_;
    const __m128i low7 = _mm_set1_epi8(0x7F), lf = _mm_set1_epi8('\n');
    std::size_t k = 0, found = window;
    unsigned high = 0;
    for (; k < window; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, low7), lf)));
        const unsigned top = static_cast<unsigned>(_mm_movemask_epi8(v));
        const std::size_t at = hit ? k + static_cast<std::size_t>(std::countr_zero(hit)) : window;
        const std::size_t stop = at < window ? at : window;
        if (stop < k + 16) {
            high |= top & ((1u << (stop - k)) - 1);
            found = stop;
            break;
        }
        high |= top;
    }
    if (found == window && window < n) {
        pos_ += window;
        return nullptr;  // the file ends inside the line
    }
    *len = found < window ? found : n - 1;
    pos_ += found < window ? found + 1 : n;
    if (high)
        for (std::size_t i = 0; i < *len; ++i)
            p[i] &= 0x7F;
    p[*len] = '\0';
    return reinterpret_cast<char*>(p);
#else
    unsigned char* p = const_cast<unsigned char*>(line(n, len));
    if (!p)
        return nullptr;
    for (std::size_t i = 0; i < *len; ++i)
        p[i] &= 0x7F;
    p[*len] = '\0';
    return reinterpret_cast<char*>(p);
#endif
}

class RecordWriter {
public:
    explicit RecordWriter(HostFile* f);

    // Each returns false once any write has failed (the failure sticks).
    bool write(const void* bytes, std::size_t n);
    bool put(char c);
    bool line(const char* s);   // as fputline: the string and a line feed
    bool word(unsigned w);      // as putword: 16 bits, low byte first
    bool flush();               // everything gathered so far to the file
    // The bytes written so far, gathered ones included: where the next one
    // lies in a file the writer began at its start.
    std::uint64_t written() const { return flushed_ + used_; }

private:
    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
    bool failed_ = false;
};

// How a copy step ended; a failure names the side it came from.
enum class StreamStatus { ok, read_failed, write_failed };

inline StreamStatus read_step(bool ok) { return ok ? StreamStatus::ok : StreamStatus::read_failed; }
inline StreamStatus write_step(bool ok) { return ok ? StreamStatus::ok : StreamStatus::write_failed; }

struct DatabaseCounts {
    unsigned nv = 0, ns = 0, nf = 0;
};

// The header as read: the first of these it meets, in the order of the
// file. A release 1 database (no categories) is refused, unless the reader
// takes it: then *release1 tells which it is and the counts are read.
enum class HeaderStatus { ok, read_failed, not_filedeck, release_1 };
HeaderStatus read_header(RecordReader& r, DatabaseCounts& counts, bool* release1 = nullptr);
// "FILEDECK", the suite's version and the three counts.
StreamStatus write_header(RecordWriter& w, const DatabaseCounts& counts);

// One volume record. `label`, when given, gets the label read and a NUL
// (at most 12 bytes), a NUL inside a damaged label included.
StreamStatus copy_volume(RecordReader& r, RecordWriter& w, char* label = nullptr);
// One subdirectory record with `add` added to its volume word.
StreamStatus copy_subdirectory(RecordReader& r, RecordWriter& w, unsigned add = 0);
// One subdirectory record read and dropped.
StreamStatus skip_subdirectory(RecordReader& r);
// A comment or category marker: none (blank), a line (anything else but
// FFh, the line then in *text and *len as RecordReader::line gives it), or a
// read failure (FFh or the end of the file).
enum class Marker { none, line, read_failed };
inline Marker read_marker(RecordReader& r, const unsigned char** text, std::size_t* len)
{
    int c = r.getc();
    if (c == EOF || c == 0xFF)
        return Marker::read_failed;
    if (c == ' ')
        return Marker::none;
    *text = r.line(RECORD_LINE, len);
    return *text ? Marker::line : Marker::read_failed;
}

// A comment or category marker and its line. A blank marker stays blank,
// or becomes "C" and `fill` when that is given; a marker byte FFh or the end
// of the file is a read failure.
StreamStatus copy_marker(RecordReader& r, RecordWriter& w, const char* fill = nullptr);
