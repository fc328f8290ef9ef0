// The database loader getfdk.
//
// The FILEDECK database file (binary; lines end in a single LF):
//   section        content
//   magic line     "FILEDECK" LF
//   version line   up to 6 characters LF; a first character '1' marks release 1 (no categories)
//   counts         three 16-bit little-endian words: nv, ns, nf (ns counts "Root")
//   volumes        nv x (label, 11 characters, no terminator; then 15 bytes, see records.cpp)
//   subdirectories ns x (volume word; path line). Record 0 is "Root" on volume 0
//   files          nf x (25 stored bytes, see records.cpp;
//                        comment marker: blank = none, anything else = a comment line follows;
//                        unless release 1, a category marker and line by the same rule)
// Nothing follows the last file record.
//
// Besides the format's own checks the loader refuses any record that would
// point outside the tables (a volume index not below nv, a parent not below
// ns, a library file index not below nf, a member of a member): such a file is
// damaged, and is reported as a read error at that record, so no listing,
// sort or lookup ever follows an index out of the tables.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

namespace {

// Bytes asked for per read call, and the most that one step of the loader
// needs in one piece (a line of 255 characters). Every read call is a system
// call, slow on some hosts, so the file is read in a few big blocks (four
// for a database of 65,534 files) rather than in many small ones.
constexpr std::size_t READ_BLOCK = std::size_t{1} << 20;
constexpr std::size_t MAX_STEP = 256;

// The loader reads through its own buffer; byte for byte it behaves like
// host_getc, host_read and fgetline on the open file. Each step first makes
// the bytes it needs lie together in the buffer (available), so that lines
// and records are taken from one contiguous span instead of byte by byte.
class Reader {
public:
    explicit Reader(HostFile* f)
        : file_(f), buf_(static_cast<unsigned char*>(std::malloc(READ_BLOCK + MAX_STEP)))
    {
    }
    ~Reader() { std::free(buf_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return buf_ != nullptr; }

    // At least n (at most MAX_STEP) bytes in the buffer unless the file ends
    // first; the count there.
    std::size_t available(std::size_t n)
    {
        if (end_ - pos_ < n)
            fill(n);
        return end_ - pos_;
    }

    int getc() { return available(1) ? buf_[pos_++] : EOF; }

    // Up to n (at most MAX_STEP) bytes; the count actually read.
    std::size_t read(unsigned char* out, std::size_t n)
    {
        std::size_t got = available(n) < n ? end_ - pos_ : n;
        std::memcpy(out, buf_ + pos_, got);
        pos_ += got;
        return got;
    }

    int word()
    {
        unsigned char b[2];
        if (read(b, 2) != 2)
            return -1;
        int w = b[0] | b[1] << 8;
        return w == 0xFFFF ? -1 : w;
    }

    // The 25 stored bytes of a file record, unpacked into *f. False when the
    // file ends first: *f then holds what was read and zeros after it, the
    // "first bad" record of the read-error report.
    bool file_record(FileRecord* f)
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

    // fgetline (n at most MAX_STEP) on the buffered bytes: the line's
    // characters as they lie in the file (bit 7 still to be cleared) and,
    // through *len, how many; null at end of file, the unfinished line then
    // consumed as fgetline loses it. At most n - 1 characters: when n come
    // without a line feed the n-th is consumed and dropped.
    const unsigned char* line(std::size_t n, std::size_t* len)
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

    // The label: up to 11 characters, stopping after a line feed (which is
    // kept); false when nothing could be read.
    bool label(char* out) { return read_label(*this, out) > 0; }

private:
    // The position of the first byte that is a line feed once bit 7 is
    // cleared (0Ah or 8Ah), n if none. Eight bytes are tested at a time:
    // with bit 7 cleared, a byte equals LF exactly where (byte ^ LF) is
    // zero, and adding 7Fh to a byte below 80h sets its bit 7 unless it is
    // zero, without a carry into the next byte.
    static std::size_t line_feed(const unsigned char* p, std::size_t n)
    {
        constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL, HIGH = ~LOW7;
        constexpr std::uint64_t LFS = 0x0A0A0A0A0A0A0A0AULL;
        std::size_t k = 0;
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

    // Moves the unread bytes (fewer than n) to the front and reads whole
    // blocks after them until n are there or the file ends. A short read
    // is the end of the file: the last records each ask for more bytes than
    // are left, and asking the system again every time would cost a call
    // each.
    void fill(std::size_t n)
    {
        const std::size_t rest = end_ - pos_;
        std::memmove(buf_, buf_ + pos_, rest);
        pos_ = 0;
        end_ = rest;
        while (end_ < n && !ended_) {
            std::size_t got = host_read(file_, buf_ + end_, READ_BLOCK);
            end_ += got;
            ended_ = got < READ_BLOCK;
        }
    }

    HostFile* file_;
    unsigned char* buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool ended_ = false;
};

// A heap block of exactly the line's length + 1 holding it with bit 7 of
// every character cleared; null when memory runs out. Eight characters are
// masked at a time, the last eight overlapping the ones before, so that a
// line takes no loop over single bytes: its branches cost more than the
// copying itself.
char* copy_line(const unsigned char* s, std::size_t len)
{
    char* p = static_cast<char*>(std::malloc(len + 1));
    if (!p)
        return nullptr;
    const auto copy8 = [&](std::size_t i) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        w &= 0x7F7F7F7F7F7F7F7FULL;
        std::memcpy(p + i, &w, 8);
    };
    if (len >= 8) {
        for (std::size_t i = 0; i + 8 < len; i += 8)
            copy8(i);
        copy8(len - 8);  // the last eight, overlapping the words before
    } else {
        for (std::size_t i = 0; i < len; ++i)
            p[i] = static_cast<char>(s[i] & 0x7F);
    }
    p[len] = '\0';
    return p;
}

enum Outcome { LOADED, BAD_MAGIC, TOO_LARGE, READ_ERROR, OUT_OF_MEMORY };

// The state of one load: the counts of the file and how far reading got.
struct Load {
    unsigned cv = 0, cs = 0, cf = 0;        // counts from the header
    int vol_pos = -1, sub_pos = -1, file_pos = -1;
    int last_file = -1;                     // the last file record begun, for the release
    bool release1 = false;
};

// Reads one marker and its line into *out (null for a blank marker).
Outcome read_marked(Reader& in, char** out)
{
    int marker = in.getc();
    if (marker == EOF || marker == 0xFF)
        return READ_ERROR;
    if (marker == ' ')
        return LOADED;
    std::size_t len = 0;
    const unsigned char* text = in.line(255, &len);
    if (!text)
        return READ_ERROR;
    *out = copy_line(text, len);
    return *out ? LOADED : OUT_OF_MEMORY;
}

// A record whose references lie outside the tables cannot be used.
bool references_ok(const FileRecord& f, unsigned index, const Load& ld)
{
    if ((f.volume & ~LIBRARY_MEMBER) >= ld.cv)
        return false;
    if (f.volume & LIBRARY_MEMBER)
        return f.parent < ld.cf && f.parent != index;
    return f.parent < ld.cs;
}

// A short line as fgetline(n) leaves it in work_buffer; false at end of file.
bool header_line(Reader& in, std::size_t n)
{
    std::size_t len = 0;
    const unsigned char* text = in.line(n, &len);
    if (!text)
        return false;
    for (std::size_t i = 0; i < len; ++i)
        work_buffer[i] = static_cast<char>(text[i] & 0x7F);
    work_buffer[len] = '\0';
    return true;
}

Outcome read_database(Reader& in, Load& ld)
{
    if (!header_line(in, 9))
        return READ_ERROR;
    if (std::strcmp(work_buffer, "FILEDECK") != 0)
        return BAD_MAGIC;
    if (!header_line(in, 7))
        return READ_ERROR;
    ld.release1 = work_buffer[0] == '1';
    int w[3];
    for (int& x : w)
        if ((x = in.word()) < 0)
            return READ_ERROR;
    ld.cv = static_cast<unsigned>(w[0]);
    ld.cs = static_cast<unsigned>(w[1]);
    ld.cf = static_cast<unsigned>(w[2]);
    if (ld.cv > config.max_volumes || ld.cs > config.max_subdirs || ld.cf > config.max_files)
        return TOO_LARGE;

    for (unsigned i = 0; i < ld.cv; ++i) {
        ld.vol_pos = static_cast<int>(i);
        unsigned char rest[VOLUME_REST_BYTES];
        if (!in.label(volumes[i].label) || in.read(rest, sizeof rest) != sizeof rest)
            return READ_ERROR;
        unpack_volume_rest(rest, &volumes[i]);
    }

    // Every database has its root directory as subdirectory 0.
    if (ld.cs == 0)
        return READ_ERROR;
    for (unsigned i = 0; i < ld.cs; ++i) {
        int vol = in.word();
        if (vol < 0 || (i > 0 && static_cast<unsigned>(vol) >= ld.cv))
            return READ_ERROR;
        subdir_volume[i] = static_cast<uint16_t>(vol);
        std::size_t len = 0;
        const unsigned char* path = in.line(255, &len);
        if (!path)
            return READ_ERROR;
        if (!(subdir_name[i] = copy_line(path, len)))
            return OUT_OF_MEMORY;
        ld.sub_pos = static_cast<int>(i);
    }

    // A library file is a file in a directory, never itself a member. That
    // is checked once every record is in, so that a read error later in the
    // file is the one reported. While every member seen so far comes after
    // its library file, the check is made as the member is read (the library
    // file is final by then), which spares a second pass over the table;
    // from the first member that comes before its library file on, the
    // second pass does it.
    unsigned nested = ld.cf;          // the first member of a member found
    unsigned checked_below = ld.cf;   // the first file not checked as it was read
    for (unsigned i = 0; i < ld.cf; ++i) {
        ld.file_pos = ld.last_file = static_cast<int>(i);
        FileRecord& f = files[i];
        f.comment = f.category = nullptr;
        if (!in.file_record(&f) || !references_ok(f, i, ld))
            return READ_ERROR;
        if ((f.volume & LIBRARY_MEMBER) && checked_below == ld.cf) {
            if (f.parent > i)
                checked_below = i;
            else if ((files[f.parent].volume & LIBRARY_MEMBER) && nested == ld.cf)
                nested = i;
        }
        Outcome o = read_marked(in, &f.comment);
        if (o == LOADED && !ld.release1)
            o = read_marked(in, &f.category);
        if (o != LOADED)
            return o;
    }
    for (unsigned i = checked_below; i < ld.cf && nested == ld.cf; ++i)
        if ((files[i].volume & LIBRARY_MEMBER) && (files[files[i].parent].volume & LIBRARY_MEMBER))
            nested = i;
    if (nested < ld.cf) {
        ld.file_pos = static_cast<int>(nested);
        return READ_ERROR;
    }
    return LOADED;
}

// The label of a file's volume for the read-error report, never read from
// outside the volume table.
const char* label_of(const FileRecord& f, const Load& ld)
{
    unsigned v = f.volume & ~LIBRARY_MEMBER;
    return v < ld.cv && v < config.max_volumes ? volumes[v].label : "?";
}

void report_read_error(const Load& ld)
{
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "Error reading database, nv, ns, nf = %d, %d, %d.",
                  ld.vol_pos, ld.sub_pos, ld.file_pos);
    message(work_buffer, 0);
    if (ld.file_pos >= 1) {
        const FileRecord& good = files[ld.file_pos - 1];
        const FileRecord& bad = files[ld.file_pos];
        std::snprintf(work_buffer, WORK_BUFFER_SIZE,
                      "Last good, first bad: %.8s.%.3s on %.11s and %.8s.%.3s on %.11s", good.name,
                      good.ext, label_of(good, ld), bad.name, bad.ext, label_of(bad, ld));
        message(work_buffer, 2);
    }
}

// Releases what a failed load read and leaves the empty catalogue: no
// volumes, no files, and "Root". False when "Root" could not be allocated.
bool reset(const Load& ld)
{
    for (int i = 0; i <= ld.sub_pos; ++i) {
        std::free(subdir_name[i]);
        subdir_name[i] = nullptr;
    }
    // A member of a member is reported at its own position, but every file
    // up to the last one read may hold strings.
    for (int i = 0; i <= ld.last_file && i < static_cast<int>(ld.cf); ++i) {
        std::free(files[i].comment);
        std::free(files[i].category);
        files[i].comment = files[i].category = nullptr;
    }
    nv = 0;
    nf = 0;
    initroot();
    return subdir_name[0] != nullptr;
}

}  // namespace

void getfdk()
{
    if (!name_given) {
        out_text("\nName of input file (default ");
        out_text(database_name ? database_name : "");
        out_text("), ");
        out_text("ESC to abort");
        out_text(":");
        out_newline();
        char* answer = getname(60, 1);
        char* completed = complete_name(answer, database_name, "", 1, 1);
        database_name = completed;
        if (input_aborted || !database_name)
            return;
    }
    name_given = 0;
    if (!database_name || check_drive(database_name))
        return;
    HostFile* f = host_open(database_name, "rb");
    if (!f) {
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "File %s not found", database_name);
        message(work_buffer, 0);
        return;
    }
    freefdk();

    Load ld;
    Outcome outcome = OUT_OF_MEMORY;
    {  // the read buffer lives while the file is read
        Reader in(f);
        if (in.ok()) {
            host_read_unbuffered(f);  // the reader's own buffer is the only one
            std::snprintf(work_buffer, WORK_BUFFER_SIZE, "\nLoading from %s...", database_name);
            out_text(work_buffer);
            scr_cursor();
            outcome = read_database(in, ld);
        }
    }

    if (outcome == LOADED) {
        nv = ld.cv;
        ns = ld.cs;
        nf = ld.cf;
        if (host_close(f) != 0)
            message("\nError closing file", 0);
        else
            out_text("\n\nReady");
        database_loaded = 1;
        return;
    }

    host_close(f);
    if (outcome == BAD_MAGIC) {
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%s is not a FILEDECK database!", database_name);
        message(work_buffer, 0);
    } else if (outcome == TOO_LARGE) {
        std::snprintf(work_buffer, WORK_BUFFER_SIZE,
                      "Database too large, has %d files, %d subdirectories, %d disks", ld.cf, ld.cs,
                      ld.cv);
        message(work_buffer, 4);
        message("Configuration info must be changed to read this database.", 2);
    } else if (outcome == READ_ERROR) {
        report_read_error(ld);
    }
    if (!reset(ld) || outcome == OUT_OF_MEMORY)
        message("Out of core in routine getfdk, quit and restart recommended", 0);
}
