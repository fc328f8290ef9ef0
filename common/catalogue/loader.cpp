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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

namespace {

// The loader reads through its own buffer; byte for byte it behaves like
// host_getc and fgetline on the open file.
class Reader {
public:
    explicit Reader(HostFile* f) : file_(f) {}

    int getc()
    {
        if (pos_ == end_ && !refill())
            return EOF;
        return buf_[pos_++];
    }

    // Up to n bytes; the count actually read.
    std::size_t read(unsigned char* out, std::size_t n)
    {
        std::size_t got = 0;
        while (got < n) {
            if (pos_ == end_ && !refill())
                break;
            std::size_t take = end_ - pos_ < n - got ? end_ - pos_ : n - got;
            std::memcpy(out + got, buf_ + pos_, take);
            pos_ += take;
            got += take;
        }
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

    // fgetline: at most n - 1 characters, bit 7 cleared, the line feed dropped;
    // null at end of file. Returns the length through *len.
    char* line(char* out, int n, int* len)
    {
        for (int i = 0; i < n; ++i) {
            if (pos_ == end_ && !refill()) {
                out[i] = '\0';
                return nullptr;
            }
            char c = static_cast<char>(buf_[pos_++] & 0x7F);
            if (c == '\n') {
                out[i] = '\0';
                *len = i;
                return out;
            }
            out[i] = c;
        }
        out[n - 1] = '\0';
        *len = n - 1;
        return out;
    }

    // The label: up to 11 characters, stopping after a line feed (which is
    // kept); false when nothing could be read.
    bool label(char* out)
    {
        int i = 0;
        while (i < 11) {
            int c = getc();
            if (c == EOF)
                break;
            out[i++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        out[i] = '\0';
        return i > 0;
    }

private:
    bool refill()
    {
        pos_ = 0;
        end_ = host_read(file_, buf_, sizeof buf_);
        return end_ > 0;
    }

    HostFile* file_;
    unsigned char buf_[65536];
    std::size_t pos_ = 0, end_ = 0;
};

char* copy_string(const char* s, int len)
{
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(len) + 1));
    if (p)
        std::memcpy(p, s, static_cast<std::size_t>(len) + 1);
    return p;
}

enum Outcome { LOADED, BAD_MAGIC, TOO_LARGE, READ_ERROR, OUT_OF_MEMORY };

// The state of one load: the counts of the file and how far reading got.
struct Load {
    unsigned cv = 0, cs = 0, cf = 0;        // counts from the header
    int vol_pos = -1, sub_pos = -1, file_pos = -1;
    bool release1 = false;
};

// Reads one marker and its line into *out (null for a blank marker).
Outcome read_marked(Reader& in, char* line, char** out)
{
    int marker = in.getc();
    if (marker == EOF || marker == 0xFF)
        return READ_ERROR;
    if (marker == ' ')
        return LOADED;
    int len = 0;
    if (!in.line(line, 255, &len))
        return READ_ERROR;
    *out = copy_string(line, len);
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

Outcome read_database(Reader& in, Load& ld)
{
    char* line = work_buffer;
    int len = 0;
    if (!in.line(line, 9, &len))
        return READ_ERROR;
    if (std::strcmp(line, "FILEDECK") != 0)
        return BAD_MAGIC;
    if (!in.line(line, 7, &len))
        return READ_ERROR;
    ld.release1 = line[0] == '1';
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
        if (!in.line(line, 255, &len))
            return READ_ERROR;
        if (!(subdir_name[i] = copy_string(line, len)))
            return OUT_OF_MEMORY;
        ld.sub_pos = static_cast<int>(i);
    }

    for (unsigned i = 0; i < ld.cf; ++i) {
        ld.file_pos = static_cast<int>(i);
        FileRecord& f = files[i];
        f.comment = f.category = nullptr;
        unsigned char stored[FILE_STORED_BYTES] = {};
        std::size_t got = in.read(stored, sizeof stored);
        unpack_file(stored, &f);
        if (got != sizeof stored || !references_ok(f, i, ld))
            return READ_ERROR;
        Outcome o = read_marked(in, line, &f.comment);
        if (o == LOADED && !ld.release1)
            o = read_marked(in, line, &f.category);
        if (o != LOADED)
            return o;
    }

    // A library file is a file in a directory, never itself a member.
    for (unsigned i = 0; i < ld.cf; ++i)
        if ((files[i].volume & LIBRARY_MEMBER) && (files[files[i].parent].volume & LIBRARY_MEMBER)) {
            ld.file_pos = static_cast<int>(i);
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
    for (int i = 0; i <= ld.file_pos && i < static_cast<int>(ld.cf); ++i) {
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

    Reader* in = new (std::nothrow) Reader(f);
    Load ld;
    Outcome outcome = OUT_OF_MEMORY;
    if (in) {
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "\nLoading from %s...", database_name);
        out_text(work_buffer);
        scr_cursor();
        outcome = read_database(*in, ld);
        delete in;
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
