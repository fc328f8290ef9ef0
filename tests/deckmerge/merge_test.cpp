// DECKMERGE as a whole, against the fake host: hand-built inputs, scripted
// answers, the merged file compared byte for byte with a hand-built one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/host/host.h"
#include "deckmerge/merge.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/run_program.h"

namespace {

// Runs DECKMERGE with these arguments: its exit status, whether it returned
// or ended through host_exit.
int merge(std::vector<std::string> args)
{
    return run_main(deckmerge_main, "deckmerge", std::move(args));
}

const std::vector<std::string> ALL_ARGS = {"*", "A", "B", "OUT", "-", "-"};

// A fake host with the configuration file and the two inputs A.DIR and B.DIR.
struct Scene {
    FakeHost fake;
    Scene(const std::string& a, const std::string& b)
    {
        fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
        fake.write_file("A.DIR", a);
        if (!b.empty())
            fake.write_file("B.DIR", b);
    }
};

// A database of two volumes, three subdirectories (Root, one per volume)
// and ten files: five per volume, in the root and in subdirectories, with a
// library file at index 3 holding two members.
const uint16_t D = dos_date(1990, 7, 1), T = dos_time(12, 30, 10);

DbBuilder& ten_files(DbBuilder& db, uint16_t vo, uint16_t so, uint16_t fo)
{
    auto sub = [&](int i) { return static_cast<uint16_t>(i + so); };
    auto vol = [&](int i) { return static_cast<uint16_t>(i + vo); };
    auto member = [&](int i) { return static_cast<uint16_t>(LIBRARY_MEMBER | (i + vo)); };
    return db.file("", "ID", 0, 0, 0, vol(0), 0, "disk one", "Disks")
        .file("README", "TXT", D, T, 1200, vol(0), 0, "read me", nullptr)
        .file("EDIT", "COM", D, T, 30000, vol(0), sub(1), nullptr, "Editors")
        .file("TOOLS", "ARC", D, T, 50000, vol(0), sub(1), nullptr, nullptr)
        .file("X", "COM", D, T, 400, member(0), static_cast<uint16_t>(3 + fo), "in the archive",
              nullptr)
        .file("Y", "EXE", D, T, 800, member(0), static_cast<uint16_t>(3 + fo), nullptr, nullptr)
        .file("CHESS", "EXE", D, T, 64000, vol(1), sub(2), "plays chess", "Games")
        .file("GO", "EXE", D, T, 32000, vol(1), sub(2), nullptr, nullptr)
        .file("AUTOEXEC", "BAT", D, T, 128, vol(1), 0, nullptr, nullptr)
        .file("CONFIG", "SYS", D, T, 64, vol(1), 0, nullptr, "System");
}

DbBuilder& two_volumes(DbBuilder& db, const std::string& tag)
{
    return db.volume(tag + "-ONE", 1457664, 1000, 5, 1, dos_date(1991, 3, 4), 'N')
        .volume(tag + "-TWO", 362496, 2000, 5, 1, dos_date(1991, 3, 5), 'Y');
}

std::string input(const std::string& tag)
{
    DbBuilder db;
    two_volumes(db, tag).subdir(0, "\\" + tag + "UTIL").subdir(1, "\\" + tag + "GAMES");
    return ten_files(db, 0, 0, 0).bytes();
}

// Two inputs of 2 volumes, 3 subdirectories and 10 files give 4 volumes,
// 5 subdirectories and 20 files, with the second input renumbered.
TEST(Merge, MergesTwoDatabasesByteForByte)
{
    Scene s(input("A"), input("B"));
    ASSERT_EQ(merge(ALL_ARGS), 0) << console_text(s.fake);
    std::string out = console_text(s.fake);
    EXPECT_NE(out.find("** Done **\n"), std::string::npos);
    EXPECT_NE(out.find(s.fake.path("A.DIR") + ": 2 disks, 3 subdirectories, 10 files"),
              std::string::npos);
    EXPECT_EQ(out.find("Error: duplicate volume name"), std::string::npos);

    // The first input unchanged; the second one's volumes + 2, its own Root
    // dropped and its subdirectories + 2, its members' library files + 10.
    DbBuilder want;
    want.version(FDK_VERSION);
    two_volumes(want, "A");
    two_volumes(want, "B");
    want.subdir(0, "\\AUTIL").subdir(1, "\\AGAMES").subdir(2, "\\BUTIL").subdir(3, "\\BGAMES");
    ten_files(want, 0, 0, 0);
    ten_files(want, 2, 2, 10);
    std::string got = s.fake.read_file("OUT.DIR");
    EXPECT_EQ(got, want.bytes());

    // The cases by name: a second-input file of its subdirectory 2 now has
    // parent 4, one in the root keeps 0, a member of its file 3 points to 13.
    auto word = [&](std::size_t file, std::size_t field) {
        return word_at(got, want.file_offset(file) + field);
    };
    EXPECT_EQ(word(16, DbBuilder::PARENT_WORD), 4u);   // CHESS
    EXPECT_EQ(word(18, DbBuilder::PARENT_WORD), 0u);   // AUTOEXEC
    EXPECT_EQ(word(14, DbBuilder::PARENT_WORD), 13u);  // X, in TOOLS.ARC
    EXPECT_EQ(word(14, DbBuilder::VOLUME_WORD), LIBRARY_MEMBER | 2u);
}

// Any marker other than a blank comes out as "C"; a blank stays a blank.
TEST(Merge, MarkersAreNormalised)
{
    DbBuilder a;
    a.volume("A").markers('*', '#').file("F", "TXT", 0, 0, 1, 0, 0, "note", "cat");
    Scene s(a.bytes(), DbBuilder().volume("B").file("G", "TXT", 0, 0, 2).bytes());
    ASSERT_EQ(merge(ALL_ARGS), 0);
    DbBuilder want;
    want.version(FDK_VERSION)
        .volume("A")
        .volume("B")
        .file("F", "TXT", 0, 0, 1, 0, 0, "note", "cat")
        .file("G", "TXT", 0, 0, 2, 1, 0);
    EXPECT_EQ(s.fake.read_file("OUT.DIR"), want.bytes());
}

// A group of equal labels is reported once, whether the labels come from one
// input or from both; every report waits for a key, and the merge goes on.
TEST(Merge, DuplicateLabelsReportedOncePerGroup)
{
    struct Case {
        std::vector<std::string> first, second;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {{"SAME", "OTHER"}, {"THIRD"}, {}},
        {{"SAME", "SAME"}, {"OTHER"}, {"SAME"}},
        {{"SAME"}, {"SAME"}, {"SAME"}},
        {{"SAME", "SAME"}, {"SAME"}, {"SAME"}},
        {{"AAA", "BBB"}, {"BBB", "AAA"}, {"AAA", "BBB"}},
        {{"ONLY"}, {}, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.first) + " " + testing::PrintToString(c.second));
        DbBuilder a, b;
        for (const std::string& l : c.first)
            a.volume(l);
        for (const std::string& l : c.second)
            b.volume(l);
        Scene s(a.bytes(), b.bytes());
        for (std::size_t i = 0; i < c.reported.size(); ++i)
            s.fake.keys({' '});
        EXPECT_EQ(merge(ALL_ARGS), 0);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        std::string out = console_text(s.fake);
        EXPECT_EQ(occurrences(out, "Error: duplicate volume name "), c.reported.size());
        for (std::string l : c.reported) {
            l.resize(11, ' ');
            EXPECT_EQ(occurrences(out, "Error: duplicate volume name " + l), 1u) << l;
        }
        EXPECT_TRUE(s.fake.exists("OUT.DIR"));
    }
}

// A release 1 input, a file that is no database, one that cannot be opened
// and one without its Root record stop the program with exit status 1
// before the output exists.
TEST(Merge, UnusableInputsStopBeforeTheOutputExists)
{
    struct Case {
        const char* name;
        std::string first, second;
        std::vector<std::string> messages;
    };
    const std::string good = DbBuilder().volume("GOOD").file("F", "TXT").bytes();
    const std::string old = DbBuilder().release1().volume("OLD").file("F", "TXT").bytes();
    const Case cases[] = {
        {"release 1 second", good, old,
         {"B.DIR is a release 1 database.  It must be loaded and resaved by\nany FILEDECK 2.xx or "
          "3.xx version to convert it to a form which this\nroutine can handle.",
          "Bad version"}},
        {"release 1 first", old, good, {"A.DIR is a release 1 database.", "Bad version"}},
        {"no database", "NOTADATABASE\n", good, {"A.DIR is not a FILEDECK database!"}},
        {"missing", good, "", {"Can't open file "}},
        {"no root", DbBuilder().no_root().volume("X").bytes(), good,
         {"has no Root directory record, it cannot be merged"}},
        {"empty file", "", good, {"Error reading input file "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.first, c.second);
        s.fake.keys({' '});  // the message's key wait
        EXPECT_EQ(merge(ALL_ARGS), 1);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        std::string out = console_text(s.fake);
        for (const std::string& m : c.messages)
            EXPECT_NE(out.find(m), std::string::npos) << m;
        EXPECT_EQ(out.find("** Done **"), std::string::npos);
        EXPECT_FALSE(s.fake.exists("OUT.DIR"));
    }
}

// The release 1 message names the input as typed at the prompt.
TEST(Merge, Release1NamesTheInputAsTyped)
{
    Scene s(DbBuilder().volume("GOOD").bytes(), "");
    s.fake.write_file("OLD.DIR", DbBuilder().release1().volume("OLD").bytes());
    s.fake.type(s.fake.path("A") + "\r" + s.fake.path("OLD") + "\r ");
    EXPECT_EQ(merge({}), 1);
    EXPECT_NE(console_text(s.fake).find("/OLD is a release 1 database."), std::string::npos);
    EXPECT_FALSE(s.fake.exists("MERGED.DIR"));
}

// Common categories fill the files without one; existing categories stay;
// an input without a common category is unchanged. The answers come from
// the questions or from arguments five and six ("-" or "" meaning none).
TEST(Merge, CommonCategoryForTheFirstInputOnly)
{
    const std::string a = DbBuilder()
                              .volume("A")
                              .file("NONE", "TXT", 0, 0, 1, 0, 0, "c", nullptr)
                              .file("HAS", "TXT", 0, 0, 2, 0, 0, nullptr, "Mine")
                              .bytes();
    const std::string b = DbBuilder().volume("B").file("OTHER", "TXT", 0, 0, 3).bytes();
    DbBuilder want;
    want.version(FDK_VERSION)
        .volume("A")
        .volume("B")
        .file("NONE", "TXT", 0, 0, 1, 0, 0, "c", "Tools")
        .file("HAS", "TXT", 0, 0, 2, 0, 0, nullptr, "Mine")
        .file("OTHER", "TXT", 0, 0, 3, 1, 0);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string typed;
        bool asked_first, asked_second;
    };
    const Case cases[] = {
        {"questions", {"*", "A", "B", "OUT"}, "Tools\r\r", true, true},
        {"ESC at the second question", {"*", "A", "B", "OUT"}, "Tools\r\x1b", true, true},
        {"fifth argument", {"*", "A", "B", "OUT", "Tools"}, "\r", false, true},
        {"both arguments", {"*", "A", "B", "OUT", "Tools", "-"}, "", false, false},
        {"empty sixth argument", {"*", "A", "B", "OUT", "Tools", ""}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(a, b);
        s.fake.type(c.typed);
        EXPECT_EQ(merge(c.args), 0);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        std::string out = console_text(s.fake);
        EXPECT_EQ(occurrences(out, "Enter common category for files from first database:"),
                  c.asked_first ? 1u : 0u);
        EXPECT_EQ(occurrences(out, "Enter common category for files from second database:"),
                  c.asked_second ? 1u : 0u);
        EXPECT_EQ(occurrences(out, "You may specify common categories to be assigned to all files from"),
                  c.asked_first || c.asked_second ? 1u : 0u);
        EXPECT_EQ(s.fake.read_file("OUT.DIR"), want.bytes());
    }
}

// "-" means no common category: no question and no empty category lines.
TEST(Merge, DashArgumentsMeanNoCategory)
{
    Scene s(DbBuilder().volume("A").file("F", "TXT").bytes(),
            DbBuilder().volume("B").file("G", "TXT").bytes());
    ASSERT_EQ(merge(ALL_ARGS), 0);
    EXPECT_EQ(console_text(s.fake).find("Enter common category"), std::string::npos);
    DbBuilder want;
    want.version(FDK_VERSION).volume("A").volume("B").file("F", "TXT").file("G", "TXT", 0, 0, 0, 1);
    EXPECT_EQ(s.fake.read_file("OUT.DIR"), want.bytes());
}

// A category argument is cut to what the question accepts (64 characters)
// and to one line, so the merged file stays readable.
TEST(Merge, CategoryArgumentIsKeptToOneShortLine)
{
    struct Case {
        std::string arg, stored;
    };
    const Case cases[] = {
        {std::string(300, 'k'), std::string(64, 'k')},
        {"two\nlines", "two"},
    };
    for (const Case& c : cases) {
        Scene s(DbBuilder().volume("A").file("F", "TXT").bytes(), DbBuilder().volume("B").bytes());
        ASSERT_EQ(merge({"*", "A", "B", "OUT", c.arg, "-"}), 0);
        DbBuilder want;
        want.version(FDK_VERSION)
            .volume("A")
            .volume("B")
            .file("F", "TXT", 0, 0, 0, 0, 0, nullptr, c.stored.c_str());
        EXPECT_EQ(s.fake.read_file("OUT.DIR"), want.bytes());
    }
}

// The whole dialogue from the prompts: empty answers are asked again, names
// typed without an extension get .DIR.
TEST(Merge, NamesFromThePrompts)
{
    Scene s(DbBuilder().volume("A").bytes(), DbBuilder().volume("B").bytes());
    s.fake.type("\r ");  // no name, and the message's key
    s.fake.type(s.fake.path("A") + "\r" + s.fake.path("B") + "\r");
    s.fake.type("\r ");  // no output name, and the message's key
    s.fake.type(s.fake.path("OUT") + "\r\r\r");
    ASSERT_EQ(merge({}), 0) << console_text(s.fake);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    std::string out = console_text(s.fake);
    EXPECT_EQ(occurrences(out, "Enter name of first input database: "), 2u);
    EXPECT_EQ(occurrences(out, "Need a file name!"), 1u);
    EXPECT_EQ(occurrences(out, "Enter name of second input database: "), 1u);
    EXPECT_EQ(occurrences(out, "Enter name for merged database: "), 2u);
    EXPECT_EQ(occurrences(out, "Need an output file name"), 1u);
    EXPECT_NE(out.find("/A: 1 disks, 1 subdirectories, 0 files"), std::string::npos);
    EXPECT_EQ(s.fake.read_file("OUT.DIR"),
              DbBuilder().version(FDK_VERSION).volume("A").volume("B").bytes());
}

// ESC at a name question ends normally, with no output file.
TEST(Merge, EscAtANamePromptEndsWithDone)
{
    for (bool at_output : {false, true}) {
        SCOPED_TRACE(at_output);
        Scene s(DbBuilder().volume("A").bytes(), DbBuilder().volume("B").bytes());
        if (at_output)
            s.fake.type(s.fake.path("A") + "\r" + s.fake.path("B") + "\r");
        s.fake.keys({KEY_ESC});
        EXPECT_EQ(merge({}), 0);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        EXPECT_NE(console_text(s.fake).find("** Done **\n"), std::string::npos);
        EXPECT_FALSE(s.fake.exists("MERGED.DIR"));
    }
}

// An existing output is replaced only when the user agrees.
TEST(Merge, ExistingOutputNeedsConsent)
{
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        Scene s(DbBuilder().volume("A").bytes(), DbBuilder().volume("B").bytes());
        s.fake.write_file("OUT.DIR", "old contents");
        s.fake.type(agree ? "y" : "n");
        EXPECT_EQ(merge(ALL_ARGS), 0);
        EXPECT_NE(console_text(s.fake).find("already exists, OK to overwrite it (Y/N)? "),
                  std::string::npos);
        EXPECT_EQ(s.fake.read_file("OUT.DIR"),
                  agree ? DbBuilder().version(FDK_VERSION).volume("A").volume("B").bytes()
                        : "old contents");
    }
}

// An existing output the user may not write is not replaced, even with
// consent: the open fails as it would for writing, and the file stays.
TEST(Merge, ReadOnlyOutputIsNotReplaced)
{
    Scene s(DbBuilder().volume("A").bytes(), DbBuilder().volume("B").bytes());
    s.fake.write_file("OUT.DIR", "old contents");
    ASSERT_EQ(chmod(s.fake.path("OUT.DIR").c_str(), 0444), 0);
    s.fake.keys({'y', ' '});
    int status;
    {
        AsOrdinaryUser user(s.fake.cwd);
        status = merge(ALL_ARGS);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    EXPECT_NE(console_text(s.fake).find("Can't open output file " + s.fake.path("OUT.DIR")),
              std::string::npos)
        << console_text(s.fake);
    EXPECT_EQ(s.fake.read_file("OUT.DIR"), "old contents");
}

// Counts the format cannot hold: 32768 volumes or more (bit 15 marks library
// members), and subdirectory or file counts of FFFFh (which every reader
// takes for the end of the file) are refused before the output is created.
TEST(Merge, CountOverflowIsRefused)
{
    struct Case {
        unsigned nv1, ns1, nf1, nv2, ns2, nf2;
        bool refused;
    };
    const Case cases[] = {
        {16384, 1, 0, 16384, 1, 0, true},
        {16384, 1, 0, 16383, 1, 0, false},
        {0, 32768, 0, 0, 32768, 0, true},
        {0, 32768, 0, 0, 32767, 0, false},
        {0, 1, 40000, 0, 1, 25535, true},
        {0, 1, 40000, 0, 1, 25534, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nv1 << " " << c.ns1 << " " << c.nf1 << " / " << c.nv2
                                        << " " << c.ns2 << " " << c.nf2);
        // Headers only: a refused merge reads no further; an accepted one
        // stops at its first record with a read error.
        Scene s(DbBuilder().counts(c.nv1, c.ns1, c.nf1).bytes(),
                DbBuilder().counts(c.nv2, c.ns2, c.nf2).bytes());
        s.fake.keys({' '});  // the refusal's or the read error's key wait
        EXPECT_EQ(merge({"*", "A", "B", "OUT", "-", "-"}), 1);
        std::string out = console_text(s.fake);
        EXPECT_EQ(out.find("Merged database too large: ") != std::string::npos, c.refused);
        EXPECT_EQ(out.find("Error reading input file") != std::string::npos, !c.refused);
        EXPECT_FALSE(s.fake.exists("OUT.DIR"));
    }
}

// A read error in the middle of the files ends the run with status 1; the
// output name keeps what it held before: nothing, or the old file.
TEST(Merge, ReadErrorLeavesNoOutput)
{
    DbBuilder b;
    two_volumes(b, "B").subdir(0, "\\BUTIL").subdir(1, "\\BGAMES");
    ten_files(b, 0, 0, 0);
    const std::string cut = b.bytes().substr(0, b.file_offset(5) + 10);
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        Scene s(input("A"), cut);
        if (existed) {
            s.fake.write_file("OUT.DIR", "previous merge");
            s.fake.type("y");
        }
        s.fake.keys({' '});
        EXPECT_EQ(merge(ALL_ARGS), 1);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        EXPECT_NE(console_text(s.fake).find("Error reading input file " + s.fake.path("B.DIR")),
                  std::string::npos);
        if (existed)
            EXPECT_EQ(s.fake.read_file("OUT.DIR"), "previous merge");
        else
            EXPECT_FALSE(s.fake.exists("OUT.DIR"));
    }
}

// Damaged records: a marker byte FFh, a marker with no line after it, and a
// subdirectory word FFFFh are read errors.
TEST(Merge, DamagedRecordsAreReadErrors)
{
    DbBuilder ff;
    ff.volume("A").markers('\xFF', 'C').file("F", "TXT", 0, 0, 0, 0, 0, "x", nullptr);
    std::string no_line = DbBuilder().volume("A").file("F", "TXT").bytes();
    no_line.back() = 'C';  // a category marker with no line after it
    DbBuilder bad_subdir;
    bad_subdir.volume("A").subdir(0xFFFF, "\\X");
    for (const std::string& damaged : {ff.bytes(), no_line, bad_subdir.bytes()}) {
        Scene s(DbBuilder().volume("GOOD").bytes(), damaged);
        s.fake.keys({' '});
        EXPECT_EQ(merge(ALL_ARGS), 1);
        EXPECT_NE(console_text(s.fake).find("Error reading input file"), std::string::npos);
        EXPECT_FALSE(s.fake.exists("OUT.DIR"));
    }
}

// Write and rename failures of the output: the message, status 1, and
// nothing under the output name. The output is written in blocks of 64 KB,
// so a second write fails in the middle of a large merge.
TEST(Merge, OutputFailures)
{
    DbBuilder big = more_than_one_block(D, T);
    struct Case {
        const char* name;
        std::string first;
        HostFaults faults;
        const char* text;
    };
    const Case cases[] = {
        {"first write", input("A"), {.write = 1}, "Error writing output file"},
        {"a later write", big.bytes(), {.write = 2}, "Error writing output file"},
        {"rename into place", input("A"), {.rename = 1}, "Error closing output file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.first, input("B"));
        s.fake.keys({' '});
        host_faults = c.faults;
        EXPECT_EQ(merge(ALL_ARGS), 1);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        EXPECT_NE(console_text(s.fake).find(c.text), std::string::npos);
        EXPECT_FALSE(s.fake.exists("OUT.DIR"));
    }
}

}  // namespace
