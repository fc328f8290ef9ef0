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
#include <algorithm>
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

// Copies a line of the file with bit 7 of every character cleared, and a
// NUL, to p. Sixteen characters (SSE2) or eight are masked at a time, the
// last sixteen or eight overlapping the ones before, so that a line takes no
// loop over single bytes: its branches cost more than the copying itself.
char* copy_line(char* p, const unsigned char* s, std::size_t len)
{
    const auto copy8 = [&](std::size_t i) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        w &= 0x7F7F7F7F7F7F7F7FULL;
        std::memcpy(p + i, &w, 8);
    };
#if defined(__SSE2__)
    if (len >= 16) {
        const __m128i low7 = _mm_set1_epi8(0x7F);
        const auto copy16 = [&](std::size_t i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_and_si128(v, low7));
        };
        for (std::size_t i = 0; i + 16 < len; i += 16)
            copy16(i);
        copy16(len - 16);
    } else
#endif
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

// A heap block of exactly the line's length + 1 holding it; null when
// memory runs out.
char* heap_line(const unsigned char* s, std::size_t len)
{
    char* p = static_cast<char*>(std::malloc(len + 1));
    return p ? copy_line(p, s, len) : nullptr;
}

// The paths, comments and categories of a load. A database whose size is
// known is read whole into one block that the catalogue then keeps: each
// string stays where its line lies in it, made a string in place, and
// nothing is copied. Otherwise (a file whose size is not known, one larger
// than any database can be, or no memory for the whole) the comments and
// categories go one after another into a block of their own, as large as
// the file leaves room for: every string takes its length + 1, and the file
// holds at least that (the marker and the line feed) besides the 25 stored
// bytes and the markers of each record. Only a file that grows while it is
// read can have more; those strings, and the paths, are allocated one by
// one.
struct Strings {
    char* next = nullptr;
    std::size_t left = 0;

    void reserve(const RecordReader& in, long file_size, unsigned files, bool release1)
    {
        if (in.keeps_all())
            return;
        const long markers = release1 ? 1 : 2;
        const long fixed = static_cast<long>(files) * (FILE_STORED_BYTES + markers);
        if (file_size <= fixed)
            return;
        // Nor can the strings be longer than their lines allow, whatever
        // follows the records.
        const long most = static_cast<long>(files) * markers * RECORD_LINE;
        const auto bytes = static_cast<std::size_t>(std::min(file_size - fixed, most));
        if ((next = catalogue_string_block(bytes)))
            left = bytes;
    }

    // A subdirectory's path: in place, or a string of its own. False when
    // memory runs out; null in *out at the end of the file.
    bool path(RecordReader& in, char** out)
    {
        std::size_t len = 0;
        if (in.keeps_all()) {
            *out = in.line_in_place(RECORD_LINE, &len);
            return true;
        }
        const unsigned char* s = in.line(RECORD_LINE, &len);
        *out = nullptr;
        return !s || (*out = heap_line(s, len)) != nullptr;
    }

    // The line after a marker as a string of the catalogue; null in *out at
    // the end of the file.
    bool line(RecordReader& in, char** out)
    {
        std::size_t len = 0;
        if (in.keeps_all()) {
            *out = in.line_in_place(RECORD_LINE, &len);
            return true;
        }
        const unsigned char* s = in.line(RECORD_LINE, &len);
        if (!s) {
            *out = nullptr;
            return true;
        }
        if (len + 1 > left)
            return (*out = heap_line(s, len)) != nullptr;
        *out = copy_line(next, s, len);
        next += len + 1;
        left -= len + 1;
        return true;
    }
};

// The largest database the format allows is about 53 MB (every count at its
// limit, every line at its longest).
constexpr long WHOLE_FILE_MOST = 64L << 20;

enum Outcome { LOADED, BAD_MAGIC, TOO_LARGE, READ_ERROR, OUT_OF_MEMORY };

// The state of one load: the counts of the file and how far reading got.
struct Load {
    unsigned cv = 0, cs = 0, cf = 0;        // counts from the header
    int vol_pos = -1, sub_pos = -1, file_pos = -1;
    int last_file = -1;                     // the last file record begun, for the release
    bool release1 = false;
    long file_size = -1;
    Strings strings;
};

// Reads one marker and its line into *out (null for a blank marker).
[[gnu::always_inline]] inline Outcome read_marked(RecordReader& in, Strings& strings, char** out)
{
    const int c = in.getc();
    if (c == EOF || c == 0xFF)
        return READ_ERROR;
    if (c == ' ')
        return LOADED;
    if (!strings.line(in, out))
        return OUT_OF_MEMORY;
    return *out ? LOADED : READ_ERROR;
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

Outcome read_database(RecordReader& in, Load& ld)
{
    DatabaseCounts counts;
    switch (read_header(in, counts, &ld.release1)) {
    case HeaderStatus::ok:
        break;
    case HeaderStatus::not_filedeck:
        return BAD_MAGIC;
    default:  // a release 1 database is loaded, so only a read error is left
        return READ_ERROR;
    }
    ld.cv = counts.nv;
    ld.cs = counts.ns;
    ld.cf = counts.nf;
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
        char* path = nullptr;
        if (!ld.strings.path(in, &path))
            return OUT_OF_MEMORY;
        if (!(subdir_name[i] = path))
            return READ_ERROR;
        ld.sub_pos = static_cast<int>(i);
    }

    // A library file is a file in a directory, never itself a member. That
    // is checked once every record is in, so that a read error later in the
    // file is the one reported. While every member seen so far comes after
    // its library file, the check is made as the member is read (the library
    // file is final by then), which spares a second pass over the table;
    // from the first member that comes before its library file on, the
    // second pass does it.
    ld.strings.reserve(in, ld.file_size, ld.cf, ld.release1);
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
        Outcome o = read_marked(in, ld.strings, &f.comment);
        if (o == LOADED && !ld.release1)
            o = read_marked(in, ld.strings, &f.category);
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
    message_f(MSG_PLAIN, "Error reading database, nv, ns, nf = %d, %d, %d.",
                  ld.vol_pos, ld.sub_pos, ld.file_pos);
    if (ld.file_pos >= 1) {
        const FileRecord& good = files[ld.file_pos - 1];
        const FileRecord& bad = files[ld.file_pos];
        message_f(MSG_SILENT, "Last good, first bad: %.8s.%.3s on %.11s and %.8s.%.3s on %.11s", good.name,
                      good.ext, label_of(good, ld), bad.name, bad.ext, label_of(bad, ld));
    }
}

// Releases what a failed load read and leaves the empty catalogue: no
// volumes, no files, and "Root". False when "Root" could not be allocated.
bool reset(const Load& ld)
{
    for (int i = 0; i <= ld.sub_pos; ++i) {
        catalogue_free_string(subdir_name[i]);
        subdir_name[i] = nullptr;
    }
    // A member of a member is reported at its own position, but every file
    // up to the last one read may hold strings.
    for (int i = 0; i <= ld.last_file && i < static_cast<int>(ld.cf); ++i) {
        catalogue_free_string(files[i].comment);
        catalogue_free_string(files[i].category);
        files[i].comment = files[i].category = nullptr;
    }
    catalogue_release_string_block();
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
        if (ask_file_name(&database_name, 60) || !database_name)
            return;
    }
    name_given = 0;
    if (!database_name || check_drive(database_name))
        return;
    HostFile* f = host_open(database_name, "rb");
    if (!f) {
        message_f(MSG_PLAIN, "File %s not found", database_name);
        return;
    }
    freefdk();

    Load ld;
    ld.file_size = host_file_size(f);
    // The whole file kept in one block when its size is known. A file larger
    // than any database can be is read block by block (and fails as it is
    // read), and so is any file when that block cannot be had.
    Outcome outcome = OUT_OF_MEMORY;
    auto read_with = [&](RecordReader& in) {
        if (!in.ok())
            return false;
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "\nLoading from %s...", database_name);
        out_text(work_buffer);
        scr_cursor();
        outcome = read_database(in, ld);
        return true;
    };
    bool read = false;
    if (ld.file_size > 0 && ld.file_size <= WHOLE_FILE_MOST) {
        RecordReader in(f, RecordReader::KeepAll{}, static_cast<std::size_t>(ld.file_size));
        if (in.ok()) {
            std::size_t size = 0;
            unsigned char* block = in.give_block(&size);
            catalogue_adopt_string_block(reinterpret_cast<char*>(block), size);
        }
        read = read_with(in);
    }
    if (!read) {
        RecordReader in(f);
        read_with(in);
    }

    if (outcome == LOADED) {
        nv = ld.cv;
        ns = ld.cs;
        nf = ld.cf;
        if (host_close(f) != 0)
            message("\nError closing file", MSG_PLAIN);
        else
            out_text("\n\nReady");
        database_loaded = 1;
        return;
    }

    host_close(f);
    if (outcome == BAD_MAGIC) {
        message_f(MSG_PLAIN, "%s is not a FILEDECK database!", database_name);
    } else if (outcome == TOO_LARGE) {
        message_f(MSG_NOWAIT, "Database too large, has %d files, %d subdirectories, %d disks", ld.cf, ld.cs,
                      ld.cv);
        message("Configuration info must be changed to read this database.", MSG_SILENT);
    } else if (outcome == READ_ERROR) {
        report_read_error(ld);
    }
    if (!reset(ld) || outcome == OUT_OF_MEMORY)
        message("Out of core in routine getfdk, quit and restart recommended", MSG_PLAIN);
}
