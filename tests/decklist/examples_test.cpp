// The sample files of examples/ and the database generator that makes them:
// the committed bytes are exactly what the generator writes today, the sample
// catalogue is a sound database in every index, and the suite's own readers
// take both files as they stand. Generated databases of every shape are
// checked by the same independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fdkgen_lib.h"
#include "common/catalogue/catalogue.h"
#include "common/config/config_file.h"
#include "common/config/configuration.h"
#include "common/config/macros.h"
#include "common/console/line_input.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"

namespace {

// Resolves a path against the FDK_SOURCE environment variable, or against the current directory
// when it is unset; for example "examples/SAMPLE.DIR" becomes "./examples/SAMPLE.DIR".
std::string source_file(const std::string& relative)
{
    const char* root = std::getenv("FDK_SOURCE");
    return std::string(root ? root : ".") + "/" + relative;
}

// ------------------------------------------------ an independent strict reader

struct Vol {
    // Read as 11 raw bytes and never trimmed, so the tests compare padded labels such as "GAMES 2
    // ".
    std::string label;
    // Each value is two words with the low word first (see dword).
    uint32_t total, free;
    // date is a packed DOS date, and soundness checks it only through valid_date.
    unsigned file_count, subdir_count, date;
    // One raw byte; soundness accepts only 'Y' or 'N'.
    char bootable;
};
struct Sub {
    // Index into Parsed::vols; entry 0 must be "Root" on volume 0.
    unsigned volume;
    std::string path;
};
struct Rec {
    std::string name, ext;
    unsigned date, time;
    uint32_t size;
    // volume carries the library-member flag in bit 15 and the volume index in the low 15 bits.
    // parent is a subdirectory index for ordinary files and a record index for members.
    unsigned volume, parent;
    bool has_comment, has_category;
    std::string comment, category;
    // For example, 0x8003 is a member on volume 3, and 0x0003 is an ordinary file on volume 3.
    bool member() const { return volume & 0x8000; }
    unsigned volume_index() const { return volume & 0x7FFF; }
};
struct Parsed {
    std::string version;
    std::vector<Vol> vols;
    std::vector<Sub> subs;
    std::vector<Rec> recs;
};

// Reads a database the strict way: every line ends in a line feed, every
// record is whole, nothing follows the last one. Departures go to problems.
class StrictReader {
public:
    // Keeps only a reference, so the string must outlive the reader.
    explicit StrictReader(const std::string& b) : b_(b) {}

    // The sections come in a fixed order: magic line, version line, the three counts, then
    // volumes, subdirectories and records. Each count sizes its own loop.
    Parsed read(std::vector<std::string>& problems)
    {
        Parsed p;
        if (line() != "FILEDECK")
            problems.push_back("magic line");
        p.version = line();
        // The version is refused when it is empty, longer than six characters, or begins with '1'.
        if (p.version.empty() || p.version.size() > 6 || p.version[0] == '1')
            problems.push_back("version line '" + p.version + "'");
        const unsigned nv = word(), ns = word(), nf = word();
        // All three counts are checked before any table is read, and reading still goes on so that
        // later problems are reported too.
        if (nv == 0xFFFF || ns == 0xFFFF || nf == 0xFFFF)
            problems.push_back("a count of FFFFh, which reads as end of file");
        // Every loop stops at the first short read through ok_, so a truncated file gives partial
        // tables and exactly one problem.
        for (unsigned i = 0; i < nv && ok_; ++i) {
            Vol v;
            v.label = bytes(11);
            v.total = dword();
            v.free = dword();
            v.file_count = word();
            v.subdir_count = word();
            v.date = word();
            v.bootable = static_cast<char>(byte());
            p.vols.push_back(v);
        }
        for (unsigned i = 0; i < ns && ok_; ++i) {
            Sub s;
            s.volume = word();
            s.path = line();
            p.subs.push_back(s);
        }
        for (unsigned i = 0; i < nf && ok_; ++i) {
            Rec r;
            r.name = field(9);
            r.ext = field(4);
            r.date = word();
            r.time = word();
            r.size = dword();
            r.volume = word();
            r.parent = word();
            r.has_comment = marker(&r.comment);
            r.has_category = marker(&r.category);
            p.recs.push_back(r);
        }
        // A short read outranks trailing bytes. For example, 100 bytes consumed up to position 97
        // report "3 bytes after the last record".
        if (!ok_)
            problems.push_back("the file ends inside a record");
        else if (pos_ != b_.size())
            problems.push_back(std::to_string(b_.size() - pos_) + " bytes after the last record");
        return p;
    }

private:
    // At the end of the data this returns 0 and clears ok_. Callers must test ok_, because 0 is
    // also a valid byte.
    int byte()
    {
        if (pos_ >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return static_cast<unsigned char>(b_[pos_++]);
    }
    // With fewer than two bytes left it consumes the rest, so every later read fails as well.
    // Otherwise it advances first and decodes the two bytes at the old position through word_at.
    unsigned word()
    {
        if (b_.size() - pos_ < 2) {
            pos_ = b_.size();
            ok_ = false;
            return 0;
        }
        pos_ += 2;
        return word_at(b_, pos_ - 2);
    }
    // The low word is read in its own statement so that it is consumed before the high word. For
    // example, bytes 00 00 01 00 give 0x00010000, that is 65536.
    uint32_t dword()
    {
        uint32_t lo = word();
        return lo | static_cast<uint32_t>(word()) << 16;
    }
    // Stops once a read fails, so the result can be shorter than n.
    std::string bytes(std::size_t n)
    {
        std::string s;
        for (std::size_t i = 0; i < n && ok_; ++i)
            s += static_cast<char>(byte());
        return s;
    }
    // A fixed field read up to its NUL; the NUL must be there.
    std::string field(std::size_t n)
    {
        // All n bytes are consumed wherever the NUL sits, so "AB" in a 9-byte name field still
        // advances 9 bytes.
        std::string s = bytes(n);
        std::size_t nul = s.find('\0');
        // A missing NUL is treated like a truncated file: ok_ is cleared and reading ends.
        if (nul == std::string::npos) {
            ok_ = false;
            return s;
        }
        return s.substr(0, nul);
    }
    // The line feed is consumed but not kept. At the end of the data it returns what it has with
    // ok_ cleared, so an unterminated last line counts as a short read.
    std::string line()
    {
        std::string s;
        for (;;) {
            int c = byte();
            if (!ok_ || c == '\n')
                return s;
            s += static_cast<char>(c);
        }
    }
    // A space byte means the text is absent. Any other byte is dropped, and the text up to the
    // next line feed follows. An empty line therefore gives true with empty text, which soundness
    // reports.
    bool marker(std::string* text)
    {
        int m = byte();
        if (m == ' ' || !ok_)
            return false;
        *text = line();
        return true;
    }

    // Only a reference; read() never copies the bytes.
    const std::string& b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Exact, case-sensitive match on the extension, so "zip" is not a library.
bool is_library_ext(const std::string& ext)
{
    static const std::set<std::string> kinds = {"ARC", "ARK", "PAK", "PKA", "LBR",
                                                "LZH", "LZS", "ZIP", "ZOO"};
    return kinds.count(ext) != 0;
}

// The range test runs before strchr, so a NUL byte never reaches strchr, which would otherwise
// match the string terminator. Spaces, control bytes, lowercase letters and the listed punctuation
// are all refused.
bool dos_name_part(const std::string& s, std::size_t max)
{
    if (s.size() > max)
        return false;
    for (char c : s)
        if (c < '!' || c > '~' || (c >= 'a' && c <= 'z') || std::strchr(".\\/:*?\"<>|+=;,[]", c))
            return false;
    return true;
}

// Day is in bits 0–4 and month in bits 5–8; the year bits are ignored. For example, 0x01EF gives
// day 15 and month 15 and fails. Day 0 and month 0 also fail.
bool valid_date(unsigned d)
{
    unsigned day = d & 31, month = d >> 5 & 15;
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// Seconds are held halved in bits 0–4, minutes in bits 5–10 and hours from bit 11. For example,
// 23:59:58 gives 29, 59 and 23 and passes.
bool valid_time(unsigned t)
{
    return (t & 31) < 30 && (t >> 5 & 63) < 60 && (t >> 11) < 24;
}

// Every index in range and every record as the suite expects it; the
// volume records' counts agree with the records that follow.
std::vector<std::string> soundness(const Parsed& p)
{
    std::vector<std::string> bad;
    // Caps the list at 20 entries, so a badly broken database still gives a readable failure.
    auto report = [&bad](const std::string& what, std::size_t i) {
        if (bad.size() < 20)
            bad.push_back(what + " at " + std::to_string(i));
    };
    const std::size_t nv = p.vols.size(), ns = p.subs.size(), nf = p.recs.size();
    // Per-volume tallies of ordinary files and subdirectories, compared with each volume's stored
    // counts at the end.
    std::vector<unsigned> files_on(nv), subdirs_on(nv);

    for (std::size_t i = 0; i < nv; ++i) {
        const Vol& v = p.vols[i];
        if (v.label.find('\n') != std::string::npos || v.label.find('\0') != std::string::npos)
            report("label with a line feed or NUL", i);
        if (v.label[0] == ' ')
            report("blank label", i);
        if (v.free > v.total)
            report("more free than total bytes", i);
        if (!valid_date(v.date))
            report("date indexed", i);
        if (v.bootable != 'Y' && v.bootable != 'N')
            report("bootable", i);
    }

    // Subdirectory 0 must be Root on volume 0. The loop below starts at 1, so Root never counts
    // toward any volume's subdir_count.
    if (ns == 0 || p.subs[0].path != "Root" || p.subs[0].volume != 0)
        report("subdirectory 0 is not Root on volume 0", 0);
    for (std::size_t i = 1; i < ns; ++i) {
        const Sub& s = p.subs[i];
        if (s.volume >= nv)
            report("subdirectory volume out of range", i);
        else
            ++subdirs_on[s.volume];
        // A path must be 2 to 64 characters long and begin with a backslash.
        if (s.path.size() < 2 || s.path[0] != '\\' || s.path.size() > 64)
            report("path '" + s.path + "'", i);
    }

    for (std::size_t i = 0; i < nf; ++i) {
        const Rec& r = p.recs[i];
        // Skipping the record here keeps the later checks from indexing files_on or subs with a
        // bad volume.
        if (r.volume_index() >= nv) {
            report("volume out of range", i);
            continue;
        }
        // An empty name marks an identifier entry. It must carry extension "ID" and no member
        // flag, and its parent must be 0 (the volume's own entry) or a subdirectory on the same
        // volume.
        if (r.name.empty()) {
            if (r.member() || r.ext != "ID")
                report("empty name that is not an identifier entry", i);
            if (r.parent >= ns || (r.parent != 0 && p.subs[r.parent].volume != r.volume))
                report("identifier entry of a directory on another volume", i);
            continue;
        }
        if (!dos_name_part(r.name, 8) || !dos_name_part(r.ext, 3))
            report("not a DOS name: " + r.name + "." + r.ext, i);
        if (!valid_date(r.date) || !valid_time(r.time))
            report("date or time", i);
        // A member's parent is an earlier record index, and that record must be a non-member with
        // a library extension on the same volume. Members never count toward file_count.
        if (r.member()) {
            if (r.parent >= i)
                report("member before its library file", i);
            else if (p.recs[r.parent].member() || !is_library_ext(p.recs[r.parent].ext))
                report("member of something that is not a library file", i);
            else if (p.recs[r.parent].volume != r.volume_index())
                report("member on another volume than its library file", i);
        } else {
            // Parent 0 is Root, which is shared by every volume, so only nonzero parents are
            // checked against the record's volume.
            if (r.parent >= ns)
                report("parent out of range", i);
            else if (r.parent != 0 && p.subs[r.parent].volume != r.volume)
                report("parent on another volume", i);
            ++files_on[r.volume];
        }
        // A comment or category that is present must be 1 to 254 characters long.
        if (r.has_comment && (r.comment.empty() || r.comment.size() > 254))
            report("comment length", i);
        if (r.has_category && (r.category.empty() || r.category.size() > 254))
            report("category length", i);
    }

    // For example, a volume that stores file_count 8 but owns 7 non-member, non-identifier records
    // is reported as "file count 8 but 7 files".
    for (std::size_t v = 0; v < nv; ++v) {
        if (p.vols[v].file_count != files_on[v])
            report("file count " + std::to_string(p.vols[v].file_count) + " but " +
                       std::to_string(files_on[v]) + " files",
                   v);
        if (p.vols[v].subdir_count != subdirs_on[v])
            report("subdirectory count", v);
    }
    return bad;
}

std::string joined(const std::vector<std::string>& v)
{
    std::ostringstream out;
    for (const std::string& s : v)
        out << s << "\n";
    return out.str();
}

// Uses EXPECT rather than ASSERT, so both the reader's problems and the soundness findings are
// reported. The parse is returned even when either list is non-empty.
Parsed parse_sound(const std::string& bytes)
{
    std::vector<std::string> problems;
    Parsed p = StrictReader(bytes).read(problems);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    std::vector<std::string> bad = soundness(p);
    EXPECT_TRUE(bad.empty()) << joined(bad);
    return p;
}

// ------------------------------------------------ the committed sample files

TEST(ExamplesTest, CommittedFilesAreWhatTheGeneratorWrites)
{
    // Each committed file is paired with the bytes the generator produces now.
    const struct {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"examples/SAMPLE.DIR", fdkgen::database_bytes(fdkgen::sample())},
        {"examples/FILEDECK.CNF", fdkgen::config_bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string committed = slurp(source_file(c.file));
        // An empty read is taken to mean the file was not found under FDK_SOURCE.
        ASSERT_FALSE(committed.empty()) << "missing; FDK_SOURCE=" << std::getenv("FDK_SOURCE");
        // Comparing sizes first shows the two lengths on a mismatch; the whole-string test below
        // avoids printing the bytes themselves.
        EXPECT_EQ(committed.size(), c.bytes.size());
        EXPECT_TRUE(committed == c.bytes) << "regenerate with fdkgen --sample / --config";
    }
}

TEST(ExamplesTest, SampleIsASoundCatalogueWithEveryKindOfEntry)
{
    const Parsed p = parse_sound(slurp(source_file("examples/SAMPLE.DIR")));
    EXPECT_EQ(p.version, "3.00");
    EXPECT_GE(p.vols.size(), 10u);
    EXPECT_LE(p.vols.size(), 14u);

    std::set<std::string> labels;
    for (const Vol& v : p.vols)
        labels.insert(v.label);
    EXPECT_EQ(labels.size(), p.vols.size()) << "labels repeat";
    // Labels are compared with their padding to 11 bytes, as they are stored.
    for (const char* l : {"UTILITIES 1", "GAMES 2    ", "WORDPROC   ", "DOS 3.30   "})
        EXPECT_EQ(labels.count(l), 1u) << l;

    unsigned members = 0, nested = 0, volume_ids = 0, subdir_ids = 0, comments = 0;
    std::set<std::string> categories, libraries;
    std::set<unsigned> volumes_with_id;
    // A path counts as nested when it has a second backslash after the leading one; entry 0 (Root)
    // is skipped.
    for (std::size_t i = 1; i < p.subs.size(); ++i)
        nested += p.subs[i].path.find('\\', 1) != std::string::npos;
    for (const Rec& r : p.recs) {
        if (r.member()) {
            ++members;
            libraries.insert(p.recs[r.parent].ext);
        }
        // A volume comment entry has an empty name, parent 0 and a comment. Subdirectory
        // identifier entries are the empty names with a nonzero parent.
        if (r.name.empty() && r.parent == 0 && r.has_comment) {
            ++volume_ids;
            volumes_with_id.insert(r.volume);
        }
        subdir_ids += r.name.empty() && r.parent != 0;
        comments += r.has_comment;
        if (r.has_category)
            categories.insert(r.category);
    }
    EXPECT_GE(nested, 2u);
    EXPECT_GE(members, 6u);
    EXPECT_EQ(libraries.count("ARC"), 1u);
    EXPECT_EQ(libraries.count("ZIP"), 1u);
    EXPECT_GE(volume_ids, 3u);
    // Equal sizes mean no volume carries two such entries.
    EXPECT_EQ(volumes_with_id.size(), volume_ids) << "one volume comment entry per volume";
    EXPECT_GE(subdir_ids, 2u);
    EXPECT_GT(comments, 0u);
    EXPECT_LT(comments, p.recs.size()) << "some files without a comment";
    for (const char* c : {"Business", "Games", "Utilities", "Word Processing"})
        EXPECT_EQ(categories.count(c), 1u) << c;
}

class ExamplesLoadTest : public ::testing::Test {
protected:
    FakeHost fake;
};

TEST_F(ExamplesLoadTest, SampleLoadsThroughTheSuitesLoader)
{
    const std::string path = source_file("examples/SAMPLE.DIR");
    const Parsed p = parse_sound(slurp(path));
    ASSERT_EQ(tables_at_limits(3000, 600, 300), 0);
    // The loader takes its input from these globals, so they are set before getfdk runs.
    database_name = strdup(path.c_str());
    name_given = 1;
    getfdk();
    EXPECT_EQ(fake.keys_left(), 0u);
    // The loader's screen output is attached when the volume count differs.
    ASSERT_EQ(nv, p.vols.size()) << fake.output();
    ASSERT_EQ(ns, p.subs.size());
    ASSERT_EQ(nf, p.recs.size());
    EXPECT_EQ(database_loaded, 1);
    for (unsigned i = 0; i < nv; ++i)
        EXPECT_EQ(volumes[i].label, p.vols[i].label);
    for (unsigned i = 0; i < ns; ++i)
        EXPECT_EQ(subdir_name[i], p.subs[i].path);
    for (unsigned i = 0; i < nf; ++i) {
        const Rec& r = p.recs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i].name, r.name);
        EXPECT_EQ(files[i].ext, r.ext);
        // The raw field is compared, member flag included.
        EXPECT_EQ(files[i].volume, r.volume);
        EXPECT_EQ(files[i].parent, r.parent);
        EXPECT_EQ(files[i].size, r.size);
        EXPECT_EQ(files[i].comment ? std::string(files[i].comment) : "<none>",
                  r.has_comment ? r.comment : "<none>");
        EXPECT_EQ(files[i].category ? std::string(files[i].category) : "<none>",
                  r.has_category ? r.category : "<none>");
    }
}

TEST_F(ExamplesLoadTest, ConfigurationReadsAsTheDocumentedDefaults)
{
    // Pointers and defaults are paired by index, so both arrays must list the fields in the same
    // order.
    uint16_t* const flags[20] = {
        &config.snow_check,   &config.raw_wanted,    &config.expert_mode,    &config.make_bak,
        &config.lib_comments, &config.pf_ibm_layout, &config.colour_wanted,  &config.truncate_lines,
        &config.one_line,     &config.page_pause,    &config.print_dup_flag, &config.print_size,
        &config.print_date,   &config.print_time,    &config.print_seconds,  &config.print_volume,
        &config.print_subdir, &config.print_lib_name, &config.print_comment, &config.print_category};
    const uint16_t default_flags[20] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint16_t* const numbers[11] = {
        &config.max_files,   &config.max_volumes, &config.max_subdirs, &config.printer_width,
        &config.page_lines,  &config.date_style,  &config.left_margin, &config.screen_seg,
        &config.screen_mode, &config.screen_rows, &config.screen_cols};
    const uint16_t default_numbers[11] = {3000, 300, 600, 80, 60, 0, 0, 0, 0, 25, 80};
    const uint16_t default_colours[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};

    // Every field away from its default first, so that the file must set each one.
    macro_setup();
    // Every macro is first set to "x", so any macro the file fails to set shows up as "x".
    for (char* text : config.macro_text)
        std::strcpy(text, "x");
    for (int i = 0; i < 20; ++i)
        *flags[i] = !default_flags[i];
    for (LibraryType& t : config.lib_types)
        t.extract = 1;
    for (int i = 0; i < 11; ++i)
        *numbers[i] = static_cast<uint16_t>(default_numbers[i] + 1);
    for (uint16_t& c : config.colour_table)
        c = 5;

    // getconf returns 0 on success; on failure its output is printed.
    ASSERT_EQ(getconf(source_file("examples/FILEDECK.CNF").c_str()), 0) << fake.output();
    for (int i = 0; i < MACROS; ++i) {
        // Macro i belongs to letter 'A' + i. Only B, G, U and W are expected to carry text.
        const char* expected = i == 'B' - 'A'   ? "Business"
                               : i == 'G' - 'A' ? "Games"
                               : i == 'U' - 'A' ? "Utilities"
                               : i == 'W' - 'A' ? "Word Processing"
                                                : "";
        EXPECT_STREQ(config.macro_text[i], expected) << char('A' + i);
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(*flags[i], default_flags[i]) << "flag " << i + 1;
    for (const LibraryType& t : config.lib_types)
        EXPECT_EQ(t.extract, 0) << t.ext;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(*numbers[i], default_numbers[i]) << "number " << i + 1;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(config.colour_table[i], default_colours[i]) << "colour word " << i;
    // The file yields exactly one exception, COMMAND.COM. The list is freed afterwards so later
    // tests start without it.
    ASSERT_NE(config.exceptions, nullptr);
    EXPECT_STREQ(config.exceptions->name, "COMMAND");
    EXPECT_STREQ(config.exceptions->ext, "COM");
    EXPECT_EQ(config.exceptions->next, nullptr);
    free_list(config.exceptions);
    config.exceptions = nullptr;
}

// ------------------------------------------------ generated databases

TEST(GeneratorTest, EveryShapeIsASoundDatabaseOfTheCountsAsked)
{
    struct Case {
        const char* what;
        fdkgen::Options o;
        // The counts that settle leaves in the options. A zero count lets settle choose, as in the
        // case that expects 21 volumes and 121 subdirectories.
        unsigned nv, ns;  // expected counts after settle
    };
    const Case cases[] = {
        {"empty", {0, 0, 0, 3, 5, 1}, 0, 1},
        {"one file", {1, 0, 0, 1, 1, 2}, 1, 1},
        {"counts chosen by the generator", {3000, 0, 0, 3, 5, 3}, 21, 121},
        {"more volumes than files", {40, 100, 0, 0, 0, 4}, 100, 2},
        {"more subdirectories than files", {30, 2, 500, 2, 2, 5}, 2, 500},
        {"root only, many volumes", {5000, 700, 1, 7, 11, 6}, 700, 1},
        {"many subdirectories on one volume", {2000, 1, 3000, 4, 0, 7}, 1, 3000},
        {"the largest database that loads", {65534, 32767, 65534, 2, 9, 8}, 32767, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fdkgen::Options o = c.o;
        // An empty string means the options were accepted; settle may rewrite the volume and
        // subdirectory counts.
        ASSERT_EQ(fdkgen::settle(o), "");
        EXPECT_EQ(o.volumes, c.nv);
        EXPECT_EQ(o.subdirs, c.ns);
        const Parsed p = parse_sound(fdkgen::database_bytes(fdkgen::generate(o)));
        EXPECT_EQ(p.vols.size(), c.nv);
        EXPECT_EQ(p.subs.size(), c.ns);
        // Record counts are never changed by settle, so the count asked for is the count written.
        ASSERT_EQ(p.recs.size(), c.o.files);
        unsigned comments = 0, categories = 0;
        for (const Rec& r : p.recs) {
            comments += r.has_comment;
            categories += r.has_category;
        }
        const unsigned n = c.o.files;
        // Every k-th record gets a comment, giving a rounded-up n/k. For example, 10 records with
        // k = 3 give (10 + 2) / 3 = 4, and k = 0 gives none.
        EXPECT_EQ(comments, o.comment_every ? (n + o.comment_every - 1) / o.comment_every : 0);
        EXPECT_EQ(categories, o.category_every ? (n + o.category_every - 1) / o.category_every : 0);
    }
}

TEST(GeneratorTest, LargeDatabasesHaveLibrariesWithMembers)
{
    // Only the file count is set; settle fills in the rest of the defaults.
    fdkgen::Options o;
    o.files = 5000;
    ASSERT_EQ(fdkgen::settle(o), "");
    const Parsed p = parse_sound(fdkgen::database_bytes(fdkgen::generate(o)));
    unsigned members = 0, nested = 0;
    for (const Rec& r : p.recs)
        members += r.member();
    for (const Sub& s : p.subs)
        nested += s.path.find('\\', 1) != std::string::npos;
    EXPECT_GT(members, 100u);
    EXPECT_GT(nested, 10u);
}

TEST(GeneratorTest, TheSeedAloneDecidesTheBytes)
{
    fdkgen::Options a;
    a.files = 800;
    a.seed = 42;
    ASSERT_EQ(fdkgen::settle(a), "");
    fdkgen::Options b = a;
    b.seed = 43;
    // The same options produce the same bytes on a second run, and changing only the seed changes
    // them.
    const std::string first = fdkgen::database_bytes(fdkgen::generate(a));
    EXPECT_EQ(fdkgen::database_bytes(fdkgen::generate(a)), first);
    EXPECT_NE(fdkgen::database_bytes(fdkgen::generate(b)), first);
}

TEST(GeneratorTest, CountsBeyondTheFormatAreRefused)
{
    struct Case {
        const char* what;
        fdkgen::Options o;
    };
    const Case cases[] = {
        {"files", {65536, 1, 1, 0, 0, 1}},
        {"volumes", {10, 32768, 1, 0, 0, 1}},
        {"subdirectories", {10, 1, 65536, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        fdkgen::Options o = c.o;
        // A non-empty message is a refusal. Each case exceeds the largest counts that the loading
        // case above accepts.
        EXPECT_NE(fdkgen::settle(o), "") << c.what;
    }
}

}  // namespace
