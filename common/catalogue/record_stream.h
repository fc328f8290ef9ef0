// Buffered reading and writing of database files for the programs that
// stream one database into another (DECKMERGE, DECKTAG) without loading it.
// The reader gives exactly the bytes, lines and words that host_getc,
// fgetline and getword would give on the same open file; the writer gathers
// what is written and hands it to host_write in large blocks. Both exist so
// that copying a database costs about as much as copying its bytes.
//
// Below them, the steps both programs copy a database with, record by record
// (lines end in a bare LF, words little-endian):
//
// | record       | size       | read and written as                                     |
// |--------------|------------|---------------------------------------------------------|
// | header       | 9          | "FILEDECK" LF                                           |
// |              | len + 1    | version line; read: a first character '1' marks a       |
// |              |            | release 1 database, refused; written: the suite's own   |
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

#include <cstddef>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/host/host.h"

// A volume label as every reader of the format takes it: up to 11 bytes,
// stopping after a line feed (which is kept), then a NUL. The count read;
// 0 when nothing was there before the end of the file.
template <class Source>
int read_label(Source& in, char* out)
{
    int i = 0;
    while (i < 11) {
        int c = in.getc();
        if (c == EOF)
            break;
        out[i++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    out[i] = '\0';
    return i;
}

class RecordReader {
public:
    explicit RecordReader(HostFile* f);

    int getc();                                // a byte, or EOF
    std::size_t read(void* out, std::size_t n);  // the count actually read
    int word();                                // as getword: -1 at end of file or for FFFFh
    char* line(char* buf, int n);              // as fgetline
    // A volume label as the loader reads it: up to 11 bytes, stopping after
    // a line feed (which is kept); out gets a NUL after them. The count read,
    // 0 when nothing could be read.
    int label(char* out);

private:
    bool refill();

    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0, end_ = 0;
};

class RecordWriter {
public:
    explicit RecordWriter(HostFile* f);

    // Each returns false once any write has failed (the failure sticks).
    bool write(const void* bytes, std::size_t n);
    bool put(char c);
    bool line(const char* s);   // as fputline: the string and a line feed
    bool word(unsigned w);      // as putword: 16 bits, low byte first
    bool flush();               // everything gathered so far to the file

private:
    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// How a copy step ended; a failure names the side it came from.
enum class StreamStatus { ok, read_failed, write_failed };

inline StreamStatus read_step(bool ok) { return ok ? StreamStatus::ok : StreamStatus::read_failed; }
inline StreamStatus write_step(bool ok) { return ok ? StreamStatus::ok : StreamStatus::write_failed; }

// A little-endian word inside a stored record (the volume word of a file
// record at offset 21, its parent at 23).
inline unsigned record_word(const unsigned char* at) { return at[0] | at[1] << 8; }
inline void set_record_word(unsigned char* at, unsigned w)
{
    at[0] = static_cast<unsigned char>(w);
    at[1] = static_cast<unsigned char>(w >> 8);
}

struct DatabaseCounts {
    unsigned nv = 0, ns = 0, nf = 0;
};

// The header as read: the first of these it meets, in the order of the file.
enum class HeaderStatus { ok, read_failed, not_filedeck, release_1 };
HeaderStatus read_header(RecordReader& r, DatabaseCounts& counts);
// "FILEDECK", the suite's version and the three counts.
StreamStatus write_header(RecordWriter& w, const DatabaseCounts& counts);

// One volume record. `label`, when given, gets the label read and a NUL
// (at most 12 bytes), a NUL inside a damaged label included.
StreamStatus copy_volume(RecordReader& r, RecordWriter& w, char* label = nullptr);
// One subdirectory record with `add` added to its volume word.
StreamStatus copy_subdirectory(RecordReader& r, RecordWriter& w, unsigned add = 0);
// One subdirectory record read and dropped.
StreamStatus skip_subdirectory(RecordReader& r);
// A comment or category marker and its line. A blank marker stays blank,
// or becomes "C" and `fill` when that is given; a marker byte FFh or the end
// of the file is a read failure.
StreamStatus copy_marker(RecordReader& r, RecordWriter& w, const char* fill = nullptr);
