// The data generator of the benchmarks and of the sample files in examples/:
// FILEDECK databases of any size from a seed, the sample catalogue, and the
// default configuration file. It writes both formats byte by byte with a
// writer of its own, so nothing it makes depends on the suite's own saver.
// Header-only: the fdkgen program and the tests that regenerate the sample
// files share exactly this code.
//
// FILEDECK database (binary; words and double words little-endian; every
// line ends in a bare LF, the last one included):
//
// | offset          | size      | content                                              |
// |-----------------|-----------|------------------------------------------------------|
// | 0               | 9         | "FILEDECK" LF                                        |
// | 9               | 5         | version line "3.00" LF (a first character '1' would  |
// |                 |           | mark release 1, which has no category markers)       |
// | 14              | 2, 2, 2   | nv, ns (Root included), nf                           |
// | 20, nv times    | 26        | label 11 (blank-padded, no NUL), total_bytes 4,      |
// |                 |           | free_bytes 4, file_count 2, subdir_count 2,          |
// |                 |           | date_indexed 2 (DOS date), bootable 1                |
// | then, ns times  | 2 + line  | subdir_volume, path LF; record 0 is "Root" on 0      |
// | then, nf times  | 25        | name 9 (NUL-padded), ext 4 (NUL-padded), date 2,     |
// |                 |           | time 2, size 4, volume 2 (bit 15: library member),   |
// |                 |           | parent 2 (subdirectory, or the library file's index) |
// |                 | 1 [+line] | comment marker: blank none, "C" and a line           |
// |                 | 1 [+line] | category marker: blank none, "C" and a line          |
//
// A word FFFFh reads as end of file in every reader of the format, so the
// counts that load are at most 65534 files and 65534 subdirectories; volume
// indices stay below 32768 because bit 15 of a file's volume word is the
// library member flag.
//
// Configuration file (flag bytes "Y" 1 / "N" 0):
//
// | offset | size      | content                                                  |
// |--------|-----------|----------------------------------------------------------|
// | 0      | 10        | "FDKconfig" LF                                           |
// | 10     | 1, 1      | first and second diskette drive letter                   |
// | 12     | 26 lines  | macro texts Alt+A .. Alt+Z, 0 to 22 characters each      |
// | F      | 20        | flags: snow_check raw_wanted expert_mode make_bak        |
// |        |           | lib_comments pf_ibm_layout colour_wanted truncate_lines  |
// |        |           | one_line page_pause print_dup_flag print_size print_date |
// |        |           | print_time print_seconds print_volume print_subdir       |
// |        |           | print_lib_name print_comment print_category              |
// | F+20   | 9         | extraction flags ARC ARK PAK PKA LBR LZH LZS ZIP ZOO     |
// | F+29   | 1         | reserved, "N"                                            |
// | F+30   | 11 words  | max_files max_volumes max_subdirs printer_width          |
// |        |           | page_lines date_style left_margin screen_seg screen_mode |
// |        |           | screen_rows screen_cols                                  |
// | F+52   | 10 words  | reserved, 0                                              |
// | F+72   | 12 words  | colours: 4 styles, 4 foregrounds, 4 backgrounds          |
// | F+96   | 2 lines   | per exception entry: name (0-8), extension (0-3)         |
// | end    | 2         | LF LF: the entry with both parts empty ends the list     |
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fdkgen {

// splitmix64: the same numbers on every compiler and library, which the
// standard distributions do not promise; the committed sample depends on it.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (0 when n is 0).
    uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(next() % n) : 0; }
    uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
    bool one_in(uint32_t n) { return below(n) == 0; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    uint64_t state_;
};

constexpr uint16_t LIBRARY_MEMBER_BIT = 0x8000;

inline uint16_t dos_date(unsigned year, unsigned month, unsigned day)
{
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

inline uint16_t dos_time(unsigned hour, unsigned minute, unsigned second)
{
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

struct Volume {
    std::string label;  // up to 11 characters; written blank-padded
    uint32_t total_bytes = 0, free_bytes = 0;
    uint16_t file_count = 0, subdir_count = 0, date_indexed = 0;
    char bootable = 'N';
};

struct Subdir {
    uint16_t volume;
    std::string path;
};

struct File {
    std::string name, ext;
    uint16_t date = 0, time = 0;
    uint32_t size = 0;
    uint16_t volume = 0, parent = 0;
    bool has_comment = false, has_category = false;
    std::string comment, category;
};

struct Database {
    std::vector<Volume> volumes;
    std::vector<Subdir> subdirs{{0, "Root"}};
    std::vector<File> files;
};

// ---------------------------------------------------------------- writers

inline void put_word(std::string& out, unsigned w)
{
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8 & 0xFF);
}

inline void put_dword(std::string& out, uint32_t d)
{
    put_word(out, d & 0xFFFF);
    put_word(out, d >> 16);
}

inline void put_line(std::string& out, const std::string& s)
{
    out += s;
    out += '\n';
}

// A fixed field: the text, then NULs up to its width.
inline void put_field(std::string& out, const std::string& s, std::size_t width)
{
    std::string f = s.substr(0, width - 1);
    f.resize(width, '\0');
    out += f;
}

inline void put_marked(std::string& out, bool present, const std::string& text)
{
    if (present) {
        out += 'C';
        put_line(out, text);
    } else {
        out += ' ';
    }
}

inline std::string database_bytes(const Database& db)
{
    std::string out;
    put_line(out, "FILEDECK");
    put_line(out, "3.00");
    put_word(out, static_cast<unsigned>(db.volumes.size()));
    put_word(out, static_cast<unsigned>(db.subdirs.size()));
    put_word(out, static_cast<unsigned>(db.files.size()));
    for (const Volume& v : db.volumes) {
        std::string label = v.label.substr(0, 11);
        label.resize(11, ' ');
        out += label;
        put_dword(out, v.total_bytes);
        put_dword(out, v.free_bytes);
        put_word(out, v.file_count);
        put_word(out, v.subdir_count);
        put_word(out, v.date_indexed);
        out += v.bootable;
    }
    for (const Subdir& s : db.subdirs) {
        put_word(out, s.volume);
        put_line(out, s.path);
    }
    for (const File& f : db.files) {
        put_field(out, f.name, 9);
        put_field(out, f.ext, 4);
        put_word(out, f.date);
        put_word(out, f.time);
        put_dword(out, f.size);
        put_word(out, f.volume);
        put_word(out, f.parent);
        put_marked(out, f.has_comment, f.comment);
        put_marked(out, f.has_category, f.category);
    }
    return out;
}

// The configuration file with every field at its documented default, the
// table limits at the values chosen when memory is plentiful unless a
// benchmark needs others.
inline std::string config_bytes(unsigned max_files = 3000, unsigned max_volumes = 300,
                                unsigned max_subdirs = 600)
{
    std::string out;
    put_line(out, "FDKconfig");
    out += "AA";  // both diskette drives A:
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char* text = letter == 'B'   ? "Business"
                           : letter == 'G' ? "Games"
                           : letter == 'U' ? "Utilities"
                           : letter == 'W' ? "Word Processing"
                                           : "";
        put_line(out, text);
    }
    // snow raw expert bak libcom ibm colour trunc oneline pause dup size
    // date time seconds volume subdir libname comment category
    out += "NNNYNYNNYNNYYYYYYYYY";
    out += "NNNNNNNNN";  // no library type extracted
    out += 'N';          // reserved
    const unsigned numbers[11] = {max_files, max_volumes, max_subdirs, 80, 60, 0, 0, 0, 0, 25, 80};
    for (unsigned n : numbers)
        put_word(out, n);
    for (int i = 0; i < 10; ++i)
        put_word(out, 0);
    const unsigned colours[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};
    for (unsigned c : colours)
        put_word(out, c);
    put_line(out, "COMMAND");
    put_line(out, "COM");
    out += "\n\n";
    return out;
}

// ---------------------------------------------------------------- word pools

inline const char* const NAME_STEMS[] = {
    "AUTOEXEC", "CONFIG", "README", "INSTALL", "SETUP", "PKARC", "PKXARC", "PKZIP",
    "PKUNZIP", "LHARC", "LIST", "NU", "SD", "NCD", "QEDIT", "WS", "WP", "TURBO",
    "TPC", "GWBASIC", "DBASE", "LOTUS", "CHESS", "TETRIS", "ZORK", "ROGUE", "HACK",
    "LARN", "EMPIRE", "STARTREK", "PACMAN", "QMODEM", "PROCOMM", "KERMIT", "TELIX",
    "XMODEM", "BBSLIST", "LETTER", "MEMO", "REPORT", "BUDGET", "INVOICE", "PAYROLL",
    "LEDGER", "MAILLIST", "SORT", "FIND", "MORE", "FORMAT", "CHKDSK", "DISKCOPY",
    "XCOPY", "BACKUP", "RESTORE", "MODE", "ANSI", "CACHE", "RAMDISK", "PRINT",
    "FONT", "CALC", "CAL", "CLOCK", "TREE", "WHEREIS", "DIRSORT", "UNDEL", "MAIN",
    "UTIL", "STDIO", "GRAPH", "MOUSE", "SCREEN", "SPOOL", "PATCH", "DEMO", "SAMPLE",
    "ORDER", "REGISTER", "VENDOR", "FILES", "WHATSNEW", "HISTORY", "MANUAL",
};

inline const char* const FILE_EXTS[] = {
    "COM", "EXE", "EXE", "DOC", "TXT", "TXT", "BAS", "PAS", "C", "H", "BAT", "SYS",
    "DAT", "OBJ", "ASM", "ME", "1ST", "BAK", "DBF", "WKS", "OVR", "",
};

inline const char* const LIBRARY_EXTS[] = {"ARC", "ARC", "ZIP", "ZIP", "LZH", "ZOO", "LBR"};

inline const char* const COMMENT_SUBJECTS[] = {
    "File compression utility",
    "Public domain chess game",
    "Shareware word processor",
    "Disk cache for AT class machines",
    "Terminal program with XMODEM and Kermit",
    "Letter to the bank about the loan",
    "Quarterly sales report",
    "Mailing list manager",
    "Screen blanker",
    "Pascal source of the sort routine",
    "Directory lister, sorts by date",
    "Text adventure",
    "Spreadsheet template for the budget",
    "List of local bulletin boards",
    "RAM disk driver",
    "Undelete for floppies and hard disks",
    "Font editor for the Epson FX-80",
    "Arcade game, needs CGA",
    "Invoices for the first quarter",
    "Menu system for the hard disk",
};

inline const char* const COMMENT_DETAILS[] = {
    "", "", "", ", version 2.1", " (registered copy)", ", latest release",
    " - see the .DOC file", ", from the user group disk", ", old version kept for reference",
    " - works with DOS 2.x too",
};

inline const char* const CATEGORIES[] = {
    "Business", "Games", "Utilities", "Word Processing",
    "Communications", "Programming", "Graphics", "Education",
};

// Distinct in their first five characters, so shortened labels stay unique.
inline const char* const LABEL_BASES[] = {
    "UTILITIES", "GAMES", "WORDPROC", "BUSINESS", "COMMS", "GRAPHICS",
    "PROGRAMMING", "DOS", "ARCHIVE", "MUSIC", "EDUCATION", "BACKUP",
};

// Distinct in their first four characters, for the same reason.
inline const char* const DIR_TOPS[] = {
    "UTIL", "GAMES", "WP", "DOS", "BASIC", "TURBO", "COMM", "DBASE", "LOTUS",
    "PCTOOLS", "ARCHIVE", "SOURCE", "DOCS", "BIN", "TEMP", "GRAPHICS", "MUSIC",
    "NORTON", "FONTS", "MISC",
};

inline const char* const DIR_CHILDREN[] = {
    "ADV", "ARCADE", "BOARD", "DATA", "DOC", "EXAMPLES", "LIB", "INCLUDE", "SRC",
    "OLD", "NEW", "TEXT", "LETTERS", "REPORTS", "UTIL", "FILES",
};

inline const uint32_t VOLUME_SIZES[] = {
    362496, 362496, 362496, 1213952, 730112, 1457664, 21309440, 33462272,
};

// ---------------------------------------------------------------- generation

struct Options {
    unsigned files = 1000;
    unsigned volumes = 0;         // 0: chosen from the file and subdirectory counts
    unsigned subdirs = 0;         // the header count ns, Root included; 0: chosen
    unsigned comment_every = 3;   // every k-th file has a comment; 0: none
    unsigned category_every = 5;  // every k-th file has a category; 0: none
    uint64_t seed = 1;
};

// Fills in the counts left to the generator and checks the rest; an empty
// result means the options make a sound database.
inline std::string settle(Options& o)
{
    if (o.files > 65535)
        return "--files is at most 65535";
    if (o.volumes == 0 && (o.files > 0 || o.subdirs > 1))
        o.volumes = o.files / 150 + 1;
    if (o.volumes > 32767)
        return "--volumes is at most 32767";
    if (o.subdirs == 0)
        o.subdirs = o.volumes == 0 ? 1 : std::min(1 + o.files / 25, 65534u);
    if (o.subdirs > 65535)
        return "--subdirs is at most 65535";
    return "";
}

inline std::string random_name(Random& r)
{
    std::string name = r.pick(NAME_STEMS);
    if (name.size() < 8 && r.one_in(3)) {
        std::string digits = std::to_string(r.range(1, 999));
        if (name.size() + digits.size() > 8)
            digits.resize(8 - name.size());
        name += digits;
    }
    return name;
}

inline uint32_t random_size(Random& r, const std::string& ext)
{
    if (ext == "COM")
        return r.range(512, 64000);
    if (ext == "EXE" || ext == "OVR")
        return r.range(4096, 400000);
    if (ext == "SYS")
        return r.range(1000, 40000);
    if (ext == "TXT" || ext == "DOC" || ext == "ME" || ext == "1ST")
        return r.range(200, 120000);
    if (ext == "DAT" || ext == "DBF" || ext == "WKS")
        return r.range(128, 200000);
    return r.range(100, 60000);
}

inline uint16_t random_date(Random& r, unsigned first_year, unsigned last_year)
{
    return dos_date(r.range(first_year, last_year), r.range(1, 12), r.range(1, 28));
}

inline uint16_t random_time(Random& r)
{
    return dos_time(r.range(0, 23), r.range(0, 59), 2 * r.range(0, 29));
}

inline std::string random_comment(Random& r)
{
    return std::string(r.pick(COMMENT_SUBJECTS)) + r.pick(COMMENT_DETAILS);
}

inline std::string volume_label(unsigned index)
{
    const unsigned n = sizeof LABEL_BASES / sizeof LABEL_BASES[0];
    std::string number = std::to_string(index / n + 1);
    std::string base = LABEL_BASES[index % n];
    if (base.size() + 1 + number.size() > 11)
        base.resize(11 - 1 - number.size());
    return base + " " + number;
}

// The path of the k-th subdirectory of a volume: every fourth one starts a
// new top-level directory, the three after it lie inside it.
inline std::string subdir_path(unsigned k)
{
    const unsigned tops = sizeof DIR_TOPS / sizeof DIR_TOPS[0];
    const unsigned children = sizeof DIR_CHILDREN / sizeof DIR_CHILDREN[0];
    unsigned t = k / 4;
    std::string top = DIR_TOPS[t % tops];
    if (t >= tops) {
        std::string number = std::to_string(t / tops);
        if (top.size() + number.size() > 8)
            top.resize(8 - number.size());
        top += number;
    }
    std::string path = "\\" + top;
    if (k % 4 != 0)
        path += "\\" + std::string(DIR_CHILDREN[(t + k % 4 - 1) % children]);
    return path;
}

// A database with o.files files on o.volumes volumes, the volumes' files and
// subdirectories in consecutive runs as an indexing program writes them, the
// files of each directory together, and now and then a library file with its
// members right after it. Call settle(o) first.
inline Database generate(const Options& o)
{
    Random r(o.seed);
    Database db;
    const unsigned nv = o.volumes, extra_subdirs = o.subdirs - 1, nf = o.files;

    for (unsigned v = 0; v < nv; ++v) {
        Volume vol;
        vol.label = volume_label(v);
        vol.total_bytes = r.pick(VOLUME_SIZES);
        vol.free_bytes = r.below(vol.total_bytes / 3);
        vol.date_indexed = random_date(r, 1989, 1991);
        vol.bootable = r.one_in(6) ? 'Y' : 'N';
        db.volumes.push_back(vol);
    }

    for (unsigned v = 0; v < nv; ++v) {
        const unsigned s_first = 1 + static_cast<unsigned>(uint64_t{v} * extra_subdirs / nv);
        const unsigned s_end = 1 + static_cast<unsigned>(uint64_t{v + 1} * extra_subdirs / nv);
        for (unsigned s = s_first; s < s_end; ++s)
            db.subdirs.push_back({static_cast<uint16_t>(v), subdir_path(s - s_first)});
        db.volumes[v].subdir_count = static_cast<uint16_t>(s_end - s_first);

        // The volume's directories: the root (0), then its own subdirectories.
        std::vector<uint16_t> dirs{0};
        for (unsigned s = s_first; s < s_end; ++s)
            dirs.push_back(static_cast<uint16_t>(s));

        const unsigned f_first = static_cast<unsigned>(uint64_t{v} * nf / nv);
        const unsigned f_end = static_cast<unsigned>(uint64_t{v + 1} * nf / nv);
        const unsigned count = f_end - f_first;
        unsigned in_dirs = 0;
        for (unsigned i = f_first; i < f_end;) {
            // The files of each directory are one run, in directory order.
            const uint16_t dir = dirs[static_cast<std::size_t>(uint64_t{i - f_first} * dirs.size() / count)];
            File f;
            f.name = random_name(r);
            f.date = random_date(r, 1983, 1989);
            f.time = random_time(r);
            f.volume = static_cast<uint16_t>(v);
            f.parent = dir;
            ++in_dirs;
            if (f_end - i >= 3 && r.one_in(20)) {
                const unsigned library = i;
                const unsigned members = std::min<unsigned>(r.range(2, 8), f_end - i - 1);
                f.ext = r.pick(LIBRARY_EXTS);
                db.files.push_back(f);
                uint64_t packed = 0;
                for (unsigned m = 0; m < members; ++m) {
                    File member;
                    member.name = random_name(r);
                    member.ext = r.pick(FILE_EXTS);
                    member.date = random_date(r, 1983, 1989);
                    member.time = random_time(r);
                    member.size = random_size(r, member.ext);
                    member.volume = static_cast<uint16_t>(v | LIBRARY_MEMBER_BIT);
                    member.parent = static_cast<uint16_t>(library);
                    packed += member.size;
                    db.files.push_back(member);
                }
                db.files[library].size = static_cast<uint32_t>(packed * r.range(45, 75) / 100);
                i += 1 + members;
            } else {
                f.ext = r.pick(FILE_EXTS);
                f.size = random_size(r, f.ext);
                db.files.push_back(f);
                ++i;
            }
        }
        db.volumes[v].file_count = static_cast<uint16_t>(in_dirs);
    }

    for (std::size_t i = 0; i < db.files.size(); ++i) {
        File& f = db.files[i];
        if (o.comment_every && i % o.comment_every == 0) {
            f.has_comment = true;
            f.comment = random_comment(r);
        }
        if (o.category_every && i % o.category_every == 0) {
            f.has_category = true;
            f.category = r.pick(CATEGORIES);
        }
    }
    return db;
}

// ---------------------------------------------------------------- the sample

namespace sample_data {

constexpr int MEMBER = -1;  // a member of the last library file above it

struct Entry {
    int dir;  // 0 root, 1.. the volume's own subdirectories, MEMBER
    const char* name;
    const char* ext;
    uint32_t size;
    const char* comment;   // null: none
    const char* category;  // null: none
};

struct Disk {
    const char* label;
    uint32_t total;
    char bootable;
    unsigned year, month, day;  // indexed
    std::vector<const char*> dirs;
    std::vector<Entry> entries;
};

// An identifier entry of a volume (dir 0) or of one of its subdirectories.
inline Entry id(int dir, const char* comment, const char* category = nullptr)
{
    return {dir, "", "ID", 0, comment, category};
}

inline std::vector<Disk> disks()
{
    return {
        {"UTILITIES 1", 362496, 'N', 1989, 3, 12, {"\\ARC", "\\NORTON"}, {
            id(0, "Archivers and the Norton Utilities", "Utilities"),
            {0, "README", "TXT", 2214, "Start here", nullptr},
            {0, "LIST", "COM", 9856, "Vernon Buerg's file lister", "Utilities"},
            {0, "WHEREIS", "COM", 1342, nullptr, nullptr},
            {1, "PKARC", "COM", 13718, "Fast ARC compatible archiver", "Utilities"},
            {1, "PKXARC", "COM", 9720, nullptr, "Utilities"},
            {1, "PKZ090", "ZIP", 86911, "PKZIP 0.90, the new ZIP format", "Utilities"},
            {MEMBER, "PKZIP", "EXE", 31584, nullptr, nullptr},
            {MEMBER, "PKUNZIP", "EXE", 21848, nullptr, nullptr},
            {MEMBER, "PKZIP", "DOC", 62870, nullptr, nullptr},
            {MEMBER, "ORDER", "TXT", 1744, nullptr, nullptr},
            {1, "ARC602", "EXE", 55296, "SEA ARC, self-extracting", nullptr},
            {2, "NU", "EXE", 47584, "Norton Utilities main program", "Utilities"},
            {2, "SD", "EXE", 18368, nullptr, nullptr},
            {2, "NCD", "EXE", 13696, "Norton Change Directory", nullptr},
            {2, "FI", "EXE", 11264, nullptr, nullptr},
        }},
        {"UTILITIES 2", 362496, 'N', 1989, 3, 12, {"\\UTIL", "\\UTIL\\CACHE"}, {
            {0, "XTREE", "EXE", 54784, "Directory tree manager", "Utilities"},
            {0, "XTREE", "DOC", 23552, nullptr, nullptr},
            id(1, "Small tools, all public domain"),
            {1, "UNDEL", "COM", 7424, "Undelete for floppies and hard disks", "Utilities"},
            {1, "DIRSORT", "COM", 1589, nullptr, nullptr},
            {1, "TREE", "COM", 3571, nullptr, nullptr},
            {1, "UTILS", "LZH", 40213, "Assorted small utilities", "Utilities"},
            {MEMBER, "CLOCK", "COM", 2048, nullptr, nullptr},
            {MEMBER, "CAL", "COM", 3912, nullptr, nullptr},
            {MEMBER, "BEEP", "COM", 22, nullptr, nullptr},
            {2, "LIGHTNG", "EXE", 21402, "Disk cache for AT class machines", "Utilities"},
            {2, "CACHE", "DOC", 8902, nullptr, nullptr},
        }},
        {"GAMES 1", 362496, 'N', 1989, 4, 2, {"\\GAMES", "\\GAMES\\ADV"}, {
            id(0, "Board games and text adventures", "Games"),
            {1, "CHESS", "EXE", 98304, "Public domain chess game", "Games"},
            {1, "OTHELLO", "COM", 12416, nullptr, "Games"},
            {1, "BACKGAMN", "EXE", 60768, nullptr, "Games"},
            {2, "ZORK1", "COM", 8447, "Zork I, the great underground empire", "Games"},
            {2, "ZORK1", "DAT", 92160, nullptr, nullptr},
            {2, "ADVENT", "EXE", 88576, "The original Colossal Cave", "Games"},
            {2, "ADVENT", "DAT", 38912, nullptr, nullptr},
        }},
        {"GAMES 2", 730112, 'N', 1989, 4, 2, {"\\ARCADE"}, {
            {0, "README", "1ST", 1450, nullptr, nullptr},
            {1, "PACMAN", "COM", 38400, "Arcade game, needs CGA", "Games"},
            {1, "TETRIS", "EXE", 44032, "Falling blocks", "Games"},
            {1, "DIGGER", "COM", 52224, nullptr, "Games"},
            {1, "ROGUE", "ZOO", 66510, "Rogue 1.48 with its help file", "Games"},
            {MEMBER, "ROGUE", "EXE", 92784, nullptr, nullptr},
            {MEMBER, "ROGUE", "DOC", 31642, nullptr, nullptr},
            {MEMBER, "ROGUE", "CNF", 384, nullptr, nullptr},
        }},
        {"WORDPROC", 730112, 'N', 1989, 5, 20, {"\\WS", "\\LETTERS"}, {
            {0, "AUTOEXEC", "BAT", 96, nullptr, nullptr},
            {1, "WS", "COM", 22144, "WordStar 4.0", "Word Processing"},
            {1, "WSOVLY1", "OVR", 65024, nullptr, "Word Processing"},
            {1, "WSMSGS", "OVR", 29056, nullptr, "Word Processing"},
            {1, "WSSPELL", "OVR", 29184, nullptr, nullptr},
            {2, "BANK", "DOC", 3584, "Letter to the bank about the loan", "Business"},
            {2, "MOTHER", "DOC", 2432, nullptr, nullptr},
            {2, "RESUME", "DOC", 6912, "Resume, last updated in May", "Word Processing"},
            {2, "OLDLTRS", "ARC", 21877, "Letters of 1987", nullptr},
            {MEMBER, "TAXES", "DOC", 9216, nullptr, nullptr},
            {MEMBER, "INSURE", "DOC", 5120, nullptr, nullptr},
        }},
        {"DOS 3.30", 362496, 'Y', 1988, 11, 5, {}, {
            id(0, "Master copy of the DOS system disk", "Utilities"),
            {0, "COMMAND", "COM", 25307, nullptr, nullptr},
            {0, "FORMAT", "COM", 11616, nullptr, nullptr},
            {0, "CHKDSK", "COM", 9819, nullptr, nullptr},
            {0, "DISKCOPY", "COM", 6251, nullptr, nullptr},
            {0, "XCOPY", "EXE", 11216, nullptr, nullptr},
            {0, "MODE", "COM", 15487, nullptr, nullptr},
            {0, "ANSI", "SYS", 1678, "Needed for DECKLIST in DOS-call mode", nullptr},
            {0, "PRINT", "COM", 9026, nullptr, nullptr},
            {0, "SORT", "EXE", 1946, nullptr, nullptr},
        }},
        {"BUSINESS", 1213952, 'N', 1989, 6, 30, {"\\LOTUS", "\\DBASE", "\\DBASE\\DATA"}, {
            {1, "123", "EXE", 132830, "Lotus 1-2-3 release 2.01", "Business"},
            {1, "BUDGET", "WKS", 18944, "Spreadsheet template for the budget", "Business"},
            {1, "SALES89", "WKS", 26880, "Quarterly sales report", "Business"},
            {2, "DBASE", "EXE", 141312, "dBASE III Plus", "Business"},
            {2, "DBASE", "OVL", 167424, nullptr, nullptr},
            id(3, "Customer files, back up every Friday", "Business"),
            {3, "CUSTOMER", "DBF", 94208, nullptr, "Business"},
            {3, "INVOICE", "DBF", 51200, "Invoices for the first quarter", "Business"},
            {3, "MAILLIST", "DBF", 23552, "Mailing list", "Business"},
        }},
        {"COMMS", 362496, 'N', 1989, 7, 14, {"\\QMODEM", "\\KERMIT"}, {
            {0, "BBSLIST", "TXT", 34816, "List of local bulletin boards", "Communications"},
            {1, "QMODEM", "EXE", 148992, "Terminal program with XMODEM", "Communications"},
            {1, "QMODEM", "FON", 4608, "Phone directory", nullptr},
            {2, "KERMIT", "EXE", 81920, "MS-Kermit 2.32", "Communications"},
            {2, "KERMIT", "INI", 512, nullptr, nullptr},
            {2, "XMODEM", "LBR", 35840, "XMODEM sources", "Programming"},
            {MEMBER, "XMODEM", "C", 19327, nullptr, nullptr},
            {MEMBER, "XMODEM", "H", 1805, nullptr, nullptr},
            {MEMBER, "CRC", "C", 2516, nullptr, nullptr},
        }},
        {"PROGRAMMING", 1213952, 'N', 1989, 8, 1, {"\\TP", "\\TP\\SRC", "\\C"}, {
            id(0, "Compilers and sources", "Programming"),
            {0, "GWBASIC", "EXE", 80608, "GW-BASIC 3.22", "Programming"},
            {1, "TURBO", "COM", 39731, "Turbo Pascal 3.02", "Programming"},
            {1, "TURBO", "MSG", 1536, nullptr, nullptr},
            {1, "TURBO", "OVR", 1664, nullptr, nullptr},
            {2, "SORT", "PAS", 4823, "Pascal source of the sort routine", "Programming"},
            {2, "SCREEN", "PAS", 7410, nullptr, "Programming"},
            {2, "MAIN", "PAS", 12845, nullptr, "Programming"},
            {3, "STDIO", "H", 3502, nullptr, nullptr},
            {3, "MAIN", "C", 9180, "Main loop of the catalogue printer", "Programming"},
            {3, "SRC", "ARC", 28455, "Older C sources", "Programming"},
            {MEMBER, "UTIL", "C", 12003, nullptr, nullptr},
            {MEMBER, "UTIL", "H", 1210, nullptr, nullptr},
            {MEMBER, "MAKEFILE", "", 644, nullptr, nullptr},
        }},
        {"GRAPHICS", 730112, 'N', 1989, 8, 15, {"\\PAINT"}, {
            {1, "PCPAINT", "EXE", 102400, "Paint program, needs a mouse", "Graphics"},
            {1, "MOUSE", "COM", 14362, "Mouse driver", "Utilities"},
            {1, "FONTS", "LZH", 60113, "Fonts for the Epson FX-80", "Graphics"},
            {MEMBER, "ROMAN", "FNT", 8192, nullptr, nullptr},
            {MEMBER, "SCRIPT", "FNT", 8192, nullptr, nullptr},
            {MEMBER, "GOTHIC", "FNT", 8192, nullptr, nullptr},
            {MEMBER, "FONTEDIT", "EXE", 41984, nullptr, nullptr},
            {1, "LOGO", "PIC", 16384, "Company logo", "Business"},
        }},
        {"HARD DISK", 21309440, 'Y', 1990, 2, 28, {"\\BIN", "\\BAT", "\\TEMP"}, {
            {0, "AUTOEXEC", "BAT", 212, "Sets PATH and loads the mouse driver", nullptr},
            {0, "CONFIG", "SYS", 87, nullptr, nullptr},
            {0, "COMMAND", "COM", 25307, nullptr, nullptr},
            {1, "LIST", "COM", 9856, nullptr, "Utilities"},
            {1, "PKZIP", "EXE", 31584, nullptr, "Utilities"},
            {1, "PKUNZIP", "EXE", 21848, nullptr, "Utilities"},
            {1, "MENU", "EXE", 45568, "Menu system for the hard disk", "Utilities"},
            {2, "WP", "BAT", 38, nullptr, nullptr},
            {2, "GAMES", "BAT", 54, nullptr, nullptr},
            {3, "~WS0001", "TMP", 4096, nullptr, nullptr},
        }},
        {"BACKUP 1", 1457664, 'N', 1990, 3, 1, {}, {
            id(0, "Backup of HARD DISK, March 1990", "Utilities"),
            {0, "BACKUP", "001", 1423360, nullptr, nullptr},
            {0, "CONTROL", "001", 4811, nullptr, nullptr},
        }},
    };
}

}  // namespace sample_data

// The sample catalogue of examples/: twelve disks with subdirectories,
// library files and their members, comments and categories, identifier
// entries of several disks and of two subdirectories. Dates and times come
// from a fixed seed; everything else is in the table above.
inline Database sample()
{
    using namespace sample_data;
    Random r(1989);
    Database db;
    const std::vector<Disk> list = disks();
    for (std::size_t v = 0; v < list.size(); ++v) {
        const Disk& d = list[v];
        Volume vol;
        vol.label = d.label;
        vol.total_bytes = d.total;
        vol.bootable = d.bootable;
        vol.date_indexed = dos_date(d.year, d.month, d.day);
        vol.subdir_count = static_cast<uint16_t>(d.dirs.size());

        const uint16_t first_subdir = static_cast<uint16_t>(db.subdirs.size());
        for (const char* path : d.dirs)
            db.subdirs.push_back({static_cast<uint16_t>(v), path});

        // Space in use: each file and each directory in whole 1 KB clusters.
        uint64_t used = 1024 * uint64_t{d.dirs.size()};
        std::size_t library = 0;
        for (const Entry& e : d.entries) {
            File f;
            f.name = e.name;
            f.ext = e.ext;
            f.size = e.size;
            f.volume = static_cast<uint16_t>(v);
            f.has_comment = e.comment != nullptr;
            f.comment = e.comment ? e.comment : "";
            f.has_category = e.category != nullptr;
            f.category = e.category ? e.category : "";
            const bool identifier = f.name.empty();
            if (!identifier) {
                f.date = random_date(r, 1985, d.year);
                f.time = random_time(r);
            }
            if (e.dir == MEMBER) {
                f.volume |= LIBRARY_MEMBER_BIT;
                f.parent = static_cast<uint16_t>(library);
            } else {
                f.parent = e.dir == 0 ? 0 : static_cast<uint16_t>(first_subdir + e.dir - 1);
                if (!identifier) {
                    ++vol.file_count;
                    used += (uint64_t{f.size} + 1023) / 1024 * 1024;
                }
                library = db.files.size();
            }
            db.files.push_back(f);
        }
        vol.free_bytes = used < d.total ? static_cast<uint32_t>(d.total - used) : 0;
        db.volumes.push_back(vol);
    }
    return db;
}

}  // namespace fdkgen
