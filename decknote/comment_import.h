// DECKNOTE, the comment import: text files whose lines carry a file name
// and a comment in columns, applied to every catalogue entry of that name
// and extension, one pass per file; then the catalogue is saved.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/host/host.h"

// Longest line read_text_line returns.
enum { TEXT_LINE_MAX = 254 };

// One line of a comment file into buf (TEXT_LINE_MAX + 1 bytes): each byte
// reduced to its low 7 bits, carriage returns dropped, a tab turned into
// blanks up to the next multiple of 8 columns, the line feed dropped. A
// longer line gives its first 254 characters; the 255th is lost (a tab that
// reaches past column 254 is that character) and the rest is the next line.
// Its length, or -1 at the end of the file -- also when the last line has
// characters but no line feed: such a line is never returned.
// Source gives bytes with getc(), EOF at the end.
template <class Source>
int read_text_line(Source& in, char* buf)
{
    int i = 0;
    for (;;) {
        int c = in.getc();
        if (c == EOF) {
            buf[i] = '\0';
            return -1;
        }
        c &= 0x7F;
        if (c == '\r')
            continue;
        if (c == '\n' || i == TEXT_LINE_MAX) {
            buf[i] = '\0';
            return i;
        }
        if (c == '\t') {
            int stop = (i / 8 + 1) * 8;
            while (i < stop && i < TEXT_LINE_MAX)
                buf[i++] = ' ';
            if (stop > TEXT_LINE_MAX) {
                buf[i] = '\0';
                return i;
            }
            continue;
        }
        buf[i++] = static_cast<char>(c);
    }
}

// The comment file read a block at a time (a test may ask for small ones),
// closed with the object; rewound for the pass after the preview.
class CommentFile {
public:
    explicit CommentFile(HostFile* f, std::size_t block = 65536) : file_(f), buf_(block) {}
    ~CommentFile() { host_close(file_); }
    CommentFile(const CommentFile&) = delete;
    CommentFile& operator=(const CommentFile&) = delete;

    int getc()
    {
        if (pos_ == end_) {
            pos_ = 0;
            end_ = host_read(file_, buf_.data(), buf_.size());
            if (end_ == 0)
                return EOF;
        }
        return buf_[pos_++];
    }
    bool rewind()
    {
        pos_ = end_ = 0;
        return host_seek(file_, 0) == 0;
    }
    // read_text_line of this file. Most lines lie whole in the buffer and
    // hold no carriage return, tab or character with bit 7 set: such a line
    // is copied as it stands; any other is read a character at a time.
    int line(char* buf)
    {
        const unsigned char* p = buf_.data() + pos_;
        const std::size_t look = std::min(end_ - pos_, std::size_t{TEXT_LINE_MAX + 1});
        if (const void* lf = std::memchr(p, '\n', look)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - p);
            bool plain = true;
            for (std::size_t i = 0; i < n; ++i)
                plain &= p[i] < 0x80 && p[i] != '\r' && p[i] != '\t';
            if (plain) {
                std::memcpy(buf, p, n);
                buf[n] = '\0';
                pos_ += n + 1;
                return static_cast<int>(n);
            }
        }
        return read_text_line(*this, buf);
    }

private:
    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0, end_ = 0;
};

// The column layout of one pass, counted from 1 as the user enters them.
// A column below 1 counts as column 1; a field whose column lies at or
// beyond the end of a line is empty. No rule reads outside the line.
struct ImportColumns {
    int dotted_names;  // the name is written name.ext from name_col
    long name_col, ext_col, comment_col;
};

enum class LineKind { too_short, no_comment, comment };

struct LineFields {
    char name[9];
    char ext[4];
    char comment[65];
};

// The name, extension and comment of one line (a C string); too_short when
// the line ends before the comment column, no_comment when nothing is left
// of the comment.
LineKind split_line(const char* line, const ImportColumns& cols, LineFields* out);

// The name index over `selection`, sorted by name and then extension:
// index_start and index_end give for each first character the positions of
// the names that begin with it (start 1 and end 0 for none).
extern uint16_t index_start[256];
extern uint16_t index_end[256];
// Sorts selection (all nf entries) and builds the index.
void build_name_index();
// Frees the index's table of runs (index_built is then 0).
void release_name_index();
// Calls found(file index) for every entry of this name and extension, in
// sorted order, until it returns false. match_entries takes the fast way
// through a bucket of named entries; scan_entries walks it as the index was
// designed to be walked. Both find the same entries.
template <class F>
void scan_entries(const char* name, const char* ext, F found);
template <class F>
void match_entries(const char* name, const char* ext, F found);

// Per pass.
struct ImportCounts {
    uint32_t lines_read, lines_with_comment, lines_applied, entries_changed;
};
extern ImportCounts import_counts;

struct ImportRules {
    int replace_comments;
    const char* common_category;  // null for none
};
// Applies one line (a C string) to the catalogue and counts it; false when
// a comment or category could not be copied for lack of memory (after its
// message).
bool apply_line(const char* line, const ImportColumns& cols, const ImportRules& rules);

// Program state: the comment file of the last pass (default of the next)
// and whether the index is built.
extern char* comment_file;
extern int index_built;
// For tests: the nth comment or category copy from now fails as if memory
// had run out (0: never).
extern int import_copy_fault;

// The whole program: start-up, passes, save. Its exit status.
int decknote_main(int argc, char** argv);

// ------------------------------------------------------------ the index walk

#include <bit>
#include <cstring>

#include "common/catalogue/catalogue.h"

namespace import_detail {
// Name and extension compared as byte strings: negative when the first
// comes first.
inline int compare_key(const char* name, const char* ext, const FileRecord& e)
{
    int d = std::strcmp(name, e.name);
    return d != 0 ? d : std::strcmp(ext, e.ext);
}
// A name and extension as one number of 128 bits: the name's bytes, NULs
// after it up to 9, the extension's bytes, NULs after it up to 4, read as a
// big-endian number. Two keys compare as compare_key compares the strings.
struct NameKey {
    uint64_t hi, lo;
    bool operator<(const NameKey& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
    bool operator==(const NameKey& o) const = default;
};
// Up to `most` characters of s (fewer at its NUL) as a big-endian number
// of 8 bytes, zeros after them.
inline uint64_t key_field(const char* s, std::size_t most)
{
    const std::size_t n = strnlen(s, most);
    unsigned char b[8] = {};
    std::memcpy(b, s, n);
    uint64_t w;
    std::memcpy(&w, b, 8);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap64(w);
    return w;
}
inline NameKey make_key(const char* name, const char* ext)
{
    return NameKey{key_field(name, 8), key_field(ext, 3) >> 8};
}
// The entries of one name and extension in a bucket in order: positions
// start to end (not included) of selection. A table of them found by
// hashing their keys; a slot whose end is 0 is free.
struct Run {
    NameKey key;
    uint32_t start, end;
};
extern Run* runs;
extern uint64_t run_mask;  // the table's size less one
// The run of this key, or null when no entry has it.
const Run* find_run(const NameKey& key);
}  // namespace import_detail

template <class F>
void scan_entries(const char* name, const char* ext, F found)
{
    const unsigned char c = static_cast<unsigned char>(name[0]);
    for (unsigned i = index_start[c]; i < index_end[c]; ++i) {
        int d = import_detail::compare_key(name, ext, files[selection[i]]);
        if (d < 0)
            break;
        if (d == 0 && !found(selection[i]))
            break;
    }
}

template <class F>
void match_entries(const char* name, const char* ext, F found)
{
    if (!name[0]) {
        scan_entries(name, ext, found);
        return;
    }
    // In a bucket of named entries, which stand in the order of their keys,
    // the scan skips a run of smaller entries, takes the equal ones and stops
    // at the first larger: the equal ones stand together, and their run is
    // looked up by its key.
    const import_detail::Run* run = import_detail::find_run(import_detail::make_key(name, ext));
    if (!run)
        return;
    for (unsigned i = run->start; i < run->end; ++i)
        if (!found(selection[i]))
            break;
}
