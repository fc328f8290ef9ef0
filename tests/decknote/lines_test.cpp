// The pure pieces of the comment import: reading lines of a comment file,
// taking a line apart into name, extension and comment, and the name index
// with its two ways of finding entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "decklist/sort.h"
#include "decknote/comment_import.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"

namespace {

struct StringSource {
    std::string bytes;
    std::size_t pos = 0;
    // The byte is cast to unsigned char so that a byte such as 0xC1 comes back as 193 and not as a
    // negative number that could be taken for EOF.
    int getc() { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : EOF; }
};

// Reads every line read_text_line gives until it returns a negative count. It also checks that
// each count equals the length of the NUL-terminated buffer, so a short count or a missing
// terminator shows up in any case. The CommentFile test uses the result as its reference.
std::vector<std::string> lines_of(const std::string& bytes)
{
    StringSource in{bytes};
    std::vector<std::string> lines;
    // The extra byte holds the terminator after a line of TEXT_LINE_MAX characters.
    char buf[TEXT_LINE_MAX + 1];
    for (int n; (n = read_text_line(in, buf)) >= 0;) {
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buf));
        lines.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return lines;
}

TEST(ReadTextLine, Lines)
{
    // From the cases below, 254 characters is the longest line that comes back whole.
    const std::string a254(254, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Tabs advance to the next multiple of 8 plus one. "ab\tc" puts c at column 9 after six
    // blanks. "12345678\tz" takes eight blanks, to column 17. In the low-7-bits case, \x8A loses
    // its top bit and ends the first line as a newline would. A tab near the limit pads only to
    // column 254: 250 a's get four blanks, and q starts the next line.
    const Case cases[] = {
        {"plain lines", "one\ntwo\n", {"one", "two"}},
        {"empty file", "", {}},
        {"empty lines", "\n\n", {"", ""}},
        {"carriage returns dropped", "a\r\nb\rc\r\n", {"a", "bc"}},
        {"low 7 bits", "\xC1\xE2\x8A" "c\n", {"Ab", "c"}},
        {"unfinished last line is not returned", "one\ntwo", {"one"}},
        {"tab to the next stop of 8", "\tx\nab\tc\n1234567\tz\n12345678\tz\n",
         {"        x", "ab      c", "1234567 z", "12345678        z"}},
        {"254 characters are a whole line", a254 + "\nb\n", {a254, "b"}},
        {"the 255th is lost, the rest is the next line", a254 + "XYZ\n", {a254, "YZ"}},
        {"a tab past column 254 ends the line", std::string(250, 'a') + "\tq\n",
         {std::string(250, 'a') + "    ", "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.bytes), c.lines);
    }
}

// The comment file's own reader gives the lines read_text_line gives, in
// blocks small enough that lines cross them and large enough to hold many.
TEST(CommentFileLines, AsReadTextLine)
{
    FakeHost fake;
    // The fixed seed makes the random text the same on every run.
    std::mt19937 rng(11);
    std::string mixed;
    // About 100000 bytes of lines up to 299 characters long. Roughly one byte in 40 is a tab, one
    // a CR, and one a byte from 0x81 to 0xFF; the rest are printable ASCII. Lines over 254
    // characters exercise the cut.
    while (mixed.size() < 100000) {
        const std::size_t len = rng() % 300;
        for (std::size_t i = 0; i < len; ++i) {
            const unsigned r = rng() % 40;
            mixed += r == 0 ? '\t' : r == 1 ? '\r' : r == 2 ? static_cast<char>(0x81 + rng() % 127)
                                                          : static_cast<char>(' ' + rng() % 95);
        }
        mixed += '\n';
    }
    const std::string cases[] = {"one\ntwo\n", "", "\n\n", "one\ntwo", "a\r\nb\tc\n\xC1\x8A" "d\n",
                                 std::string(254, 'a') + "\n" + std::string(255, 'b') + "\nc\n", mixed};
    for (const std::string& bytes : cases)
        for (std::size_t block : {std::size_t{7}, std::size_t{300}, std::size_t{65536}}) {
            SCOPED_TRACE(block);
            // The file is rewritten for every block size, so each reader starts from the same
            // bytes.
            fake.write_file("C.TXT", bytes);
            HostFile* f = host_open(fake.path("C.TXT").c_str(), "r");
            ASSERT_NE(f, nullptr);
            CommentFile in(f, block);
            std::vector<std::string> lines;
            char buf[TEXT_LINE_MAX + 1];
            for (int n; (n = in.line(buf)) >= 0;)
                lines.emplace_back(buf, static_cast<std::size_t>(n));
            ASSERT_EQ(lines, lines_of(bytes));
        }
}

// Bundles split_line's kind and its three fields, so that a whole case compares with the defaulted
// ==.
struct Split {
    LineKind kind;
    std::string name, ext, comment;
    bool operator==(const Split&) const = default;
};
// Prints the kind as a number and brackets each field, so that blanks show in failure messages.
std::ostream& operator<<(std::ostream& os, const Split& s)
{
    return os << static_cast<int>(s.kind) << " [" << s.name << "] [" << s.ext << "] [" << s.comment << "]";
}

// Runs split_line on the line's C string and copies the filled LineFields into strings.
Split split(const std::string& line, ImportColumns cols)
{
    LineFields f;
    LineKind k = split_line(line.c_str(), cols, &f);
    return {k, f.name, f.ext, f.comment};
}

TEST(SplitLine, Rules)
{
    // In these cases the four values act as fn.ext form (1) or fixed columns (0), then the name,
    // extension and comment columns, counted from 1. Below, names and extensions come back
    // upper-cased, while comments keep their case.
    const ImportColumns dotted10{1, 1, 10, 10}, dotted7{1, 1, 10, 7}, fixed{0, 1, 10, 14};
    const LineKind C = LineKind::comment, NONE = LineKind::no_comment, SHORT = LineKind::too_short;
    // 70 characters long. The cut to 64 keeps the 60 x's and "ABCD".
    const std::string long_comment = std::string(60, 'x') + "ABCDEFGHIJ";
    struct Case {
        const char* name;
        std::string line;
        ImportColumns cols;
        Split want;
    };
    // "LIST     COM" is 12 characters, one short of reaching column 14, so it is too_short with
    // empty fields. At 13 characters it is no_comment. In the 64-character limit case, 60 blanks
    // plus "abcd" fill the 64, and trimming leaves "abcd". With negative columns in fn.ext form,
    // "A.B x" gives name A, extension B, and the whole line as comment.
    const Case cases[] = {
        {"dot more than 8 away: no extension", "README   First read me. Then run", dotted10,
         {C, "README", "", "First read me. Then run"}},
        {"name.ext", "AB.C  text", dotted7, {C, "AB", "C", "text"}},
        {"name.ext, lower case", "readme.txt   about it", {1, 1, 10, 14}, {C, "README", "TXT", "about it"}},
        {"no dot at all", "MAKEFILE     builds", {1, 1, 10, 14}, {C, "MAKEFILE", "", "builds"}},
        {"dot exactly 8 away", "ABCDEFGH.XYZ builds", {1, 1, 10, 14}, {C, "ABCDEFGH", "XYZ", "builds"}},
        {"fixed columns", "list     com Lists files", fixed, {C, "LIST", "COM", "Lists files"}},
        {"fields end at a blank", "A B      C D x", fixed, {C, "A", "C", "x"}},
        {"blank name", "         COM some text", fixed, {C, "", "COM", "some text"}},
        {"too short for the comment column", "LIST     COM", fixed, {SHORT, "", "", ""}},
        {"reaches the comment column exactly", "LIST     COM ", fixed, {NONE, "LIST", "COM", ""}},
        {"only blanks as comment", "LIST     COM      ", fixed, {NONE, "LIST", "COM", ""}},
        {"blanks around the comment", "LIST     COM    two words   ", fixed, {C, "LIST", "COM", "two words"}},
        {"cut to 64 before the blanks are trimmed", "LIST     COM " + long_comment, fixed,
         {C, "LIST", "COM", long_comment.substr(0, 64)}},
        {"leading blanks count toward the 64", "LIST     COM " + std::string(60, ' ') + "abcdefgh", fixed,
         {C, "LIST", "COM", "abcd"}},
        {"a form feed ends the comment", "LIST     COM before\fafter", fixed, {C, "LIST", "COM", "before"}},
        {"a control character first leaves nothing", "LIST     COM \x01text", fixed, {NONE, "LIST", "COM", ""}},
        {"column 0 counts as column 1", "LIST     COM x", {0, 0, 10, 0}, {C, "LIST", "COM", "LIST     COM x"}},
        {"name column beyond the line", "short comment", {0, 40, 50, 1}, {C, "", "", "short comment"}},
        {"extension column beyond the line", "NAME comment", {0, 1, 30, 6}, {C, "NAME", "", "comment"}},
        {"dotted name beyond the line", "text", {1, 9, 18, 2}, {C, "", "", "ext"}},
        {"a dot before the name column is not the name's", "a.b      LIST.COM  lists", {1, 10, 19, 20},
         {C, "LIST", "COM", "lists"}},
        {"negative columns count as column 1", "A.B x", {1, -5, 4, -1}, {C, "A", "B", "A.B x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.line, c.cols), c.want);
    }
}

// ----------------------------------------------------------- the name index

class IndexTest : public ::testing::Test {
protected:
    FakeHost fake;
    void SetUp() override
    {
        // Sets up the global tables; it must return 0 before add writes into files. An ASSERT in
        // SetUp ends the test on failure.
        ASSERT_EQ(tables_at_limits(3000, 10, 10), 0);
    }
    void add(const char* name, const char* ext)
    {
        // Fills the next record of the global files array and advances nf. Zeroing first leaves
        // every byte past the strings at 0. The formats cap names at 8 characters and extensions
        // at 3.
        FileRecord& f = files[nf++];
        std::memset(&f, 0, sizeof f);
        std::snprintf(f.name, sizeof f.name, "%.8s", name);
        std::snprintf(f.ext, sizeof f.ext, "%.3s", ext);
    }
    // Runs either lookup with a callback that records each record index it is given and returns
    // true. As the tests show, every match is collected this way.
    template <class Find>
    std::vector<unsigned> found(Find find, const char* name, const char* ext)
    {
        std::vector<unsigned> v;
        find(name, ext, [&](unsigned i) {
            v.push_back(i);
            return true;
        });
        return v;
    }
    std::vector<unsigned> scan(const char* n, const char* e)
    {
        return found([](const char* a, const char* b, auto f) { scan_entries(a, b, f); }, n, e);
    }
    std::vector<unsigned> match(const char* n, const char* e)
    {
        return found([](const char* a, const char* b, auto f) { match_entries(a, b, f); }, n, e);
    }
};

// Records 0 to 6 get the names ZED, ALPHA, (empty), BETA, ALPHA, APPLE, (empty).
TEST_F(IndexTest, BucketsByFirstCharacter)
{
    for (const char* n : {"ZED", "ALPHA", "", "BETA", "ALPHA", "APPLE", ""})
        add(n, "TXT");
    build_name_index();
    // Every record ends up in the selection.
    EXPECT_EQ(selection_count, nf);
    // Sorted: the two empty names, ALPHA ALPHA APPLE, BETA, ZED.
    EXPECT_EQ(index_start[0], 0);
    EXPECT_EQ(index_end[0], 2);
    EXPECT_EQ(index_start['A'], 2);
    EXPECT_EQ(index_end['A'], 5);
    EXPECT_EQ(index_start['B'], 5);
    EXPECT_EQ(index_end['B'], 6);
    EXPECT_EQ(index_start['Z'], 6);
    EXPECT_EQ(index_end['Z'], 7);
    // A letter with no names reads as start 1 and end 0, a range that holds nothing.
    EXPECT_EQ(index_start['C'], 1);
    EXPECT_EQ(index_end['C'], 0);
    EXPECT_EQ(index_end[' '], 0);
    // match gives record numbers (ALPHA is records 1 and 4), not selection positions. Their order
    // is not fixed, so they are sorted first.
    std::vector<unsigned> alpha = match("ALPHA", "TXT");
    std::sort(alpha.begin(), alpha.end());
    EXPECT_EQ(alpha, (std::vector<unsigned>{1, 4}));
    EXPECT_TRUE(match("ALPHA", "DOC").empty());
    EXPECT_TRUE(match("CHARLIE", "TXT").empty());
    // Both records with an empty name are found.
    EXPECT_EQ(match("", "TXT").size(), 2u);
}

// The index is sorted in exactly the order the file comparator's sort by
// name and extension leaves, equal entries included; and the search by
// halves finds exactly what the walk of the bucket finds, on catalogues of
// random short names (many repeated) with empty names mixed in.
TEST_F(IndexTest, FastLookupFindsWhatTheScanFinds)
{
    std::mt19937 rng(7);
    const char* exts[] = {"", "A", "B", "ID", "TXT", "COM"};
    // Gives 0 to max characters from nine bytes: upper and lower case, a digit, '~' and a byte
    // with the top bit set. Comparisons therefore meet bytes on both sides of ASCII.
    auto word = [&](int max) {
        std::string s;
        int n = static_cast<int>(rng() % (max + 1));
        for (int i = 0; i < n; ++i)
            s += static_cast<char>("ABCabc1~\xE9"[rng() % 9]);
        return s;
    };
    for (int round = 0; round < 20; ++round) {
        // Resetting nf makes each round build a new catalogue, of 1 to 2000 records.
        nf = 0;
        const unsigned count = 1 + rng() % 2000;
        for (unsigned i = 0; i < count; ++i)
            add(rng() % 10 == 0 ? "" : word(3).c_str(), exts[rng() % 6]);
        build_name_index();
        // compare_files reads these globals, so they must be set before the qsort: keys 1 and 2
        // (name and extension), both ascending.
        sort_keys[0] = 1;
        sort_keys[1] = 2;
        sort_dirs[0] = sort_dirs[1] = 1;
        sort_count = 2;
        std::vector<uint16_t> by_comparator(nf);
        for (unsigned i = 0; i < nf; ++i)
            by_comparator[i] = static_cast<uint16_t>(i);
        fdk::qsort(by_comparator.data(), nf, compare_files);
        // Compared in full, so both sorts must also leave equal entries in the same order.
        ASSERT_EQ(std::vector<uint16_t>(selection, selection + nf), by_comparator);
        for (int q = 0; q < 300; ++q) {
            std::string n = rng() % 10 == 0 ? "" : word(3), e = exts[rng() % 6];
            SCOPED_TRACE(n + "." + e);
            // The two results must match in order as well as content, for names present and absent
            // alike.
            ASSERT_EQ(match(n.c_str(), e.c_str()), scan(n.c_str(), e.c_str()));
        }
    }
}

}  // namespace
