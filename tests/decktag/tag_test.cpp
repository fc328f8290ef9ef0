// DECKTAG as a whole, against the fake host: hand-built inputs, scripted
// answers, the tagged copy compared byte for byte with a hand-built one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/host/host.h"
#include "decktag/tag.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_program.h"
#include "tests/support/state.h"

namespace {

// Runs DECKTAG with these arguments; its exit status.
int tag(std::vector<std::string> args) { return run_main(decktag_main, "decktag", std::move(args)); }

// A fake host with the configuration file and the input IN.DIR.
struct Scene {
    FakeHost fake;
    // Every run reads a FILEDECK.CNF built with ConfigBuilder's defaults and the given bytes as
    // IN.DIR; tests add further files through fake.
    explicit Scene(const std::string& in)
    {
        fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
        fake.write_file("IN.DIR", in);
    }
};

// The second argument names the input. As the missing-input test shows, a bare name is read with
// .DIR added, and only the output is asked for.
const std::vector<std::string> ARGS = {"*", "IN"};
// A fixed date and time for records whose stamps must come through the copy unchanged.
const uint16_t D = dos_date(1992, 2, 3), T = dos_time(9, 15, 0);

// Appends an identifier record with an empty name, extension ID and zero stamps and size, at this
// volume and parent; the expected copies use this form for the entries DECKTAG makes.
DbBuilder& id(DbBuilder& db, uint16_t volume, uint16_t parent)
{
    return db.file("", "ID", 0, 0, 0, volume, parent);
}

// Two volumes, and five subdirectories all on volume 0, numbered 1 for \A through 5 for \E after
// Root at 0.
DbBuilder with_subdirs()
{
    DbBuilder db;
    db.volume("WORK").volume("GAMES");
    for (const char* p : {"\\A", "\\B", "\\C", "\\D", "\\E"})
        db.subdir(0, p);
    return db;
}

// Where the entries go, each case as an input and the copy it must give.
TEST(Tag, IdentifierEntriesByteForByte)
{
    // inserted is the count the console must report; 0 means the report must not appear at all.
    struct Case {
        const char* name;
        DbBuilder in, want;
        unsigned inserted;
    };
    std::vector<Case> cases;
    {
        // A volume's first record gets an identifier record in front of it.
        Case c{"first record ordinary", {}, {}, 1};
        c.in.volume("WORK").file("F", "TXT", D, T, 10, 0, 0, "note", "cat");
        c.want.version(FDK_VERSION).volume("WORK");
        id(c.want, 0, 0).file("F", "TXT", D, T, 10, 0, 0, "note", "cat");
        cases.push_back(c);
    }
    {
        // A first record named DUMMY_EN.TRY is turned into the identifier record in place, keeping
        // its date, time, size, comment and category, so nothing is inserted.
        Case c{"first record DUMMY_EN.TRY", {}, {}, 0};
        c.in.volume("WORK")
            .file("DUMMY_EN", "TRY", D, T, 77, 0, 0, "the work disk", "Work")
            .file("F", "TXT");
        c.want.version(FDK_VERSION)
            .volume("WORK")
            .file("", "ID", D, T, 77, 0, 0, "the work disk", "Work")
            .file("F", "TXT");
        cases.push_back(c);
    }
    {
        // An identifier record that is already first is kept as is.
        Case c{"first record already empty", {}, {}, 0};
        c.in.volume("WORK").file("", "ID", 0, 0, 0, 0, 0, "disk", nullptr).file("F", "TXT");
        c.want.version(FDK_VERSION)
            .volume("WORK")
            .file("", "ID", 0, 0, 0, 0, 0, "disk", nullptr)
            .file("F", "TXT");
        cases.push_back(c);
    }
    {
        // DUMMY_EN.TRY is converted only when it comes first. Later in the volume it stays an
        // ordinary file, and F still gets an entry.
        Case c{"DUMMY_EN.TRY not first", {}, {}, 1};
        c.in.volume("WORK").file("F", "TXT").file("DUMMY_EN", "TRY", D, T, 5, 0, 0);
        c.want.version(FDK_VERSION).volume("WORK");
        id(c.want, 0, 0).file("F", "TXT").file("DUMMY_EN", "TRY", D, T, 5, 0, 0);
        cases.push_back(c);
    }
    {
        // Subdirectory 5 after subdirectory 3, then 3 again: three entries.
        Case c{"subdirectory runs", with_subdirs(), with_subdirs(), 3};
        id(c.in, 0, 0).file("F1", "TXT", 0, 0, 0, 0, 3).file("F2", "TXT", 0, 0, 0, 0, 3);
        c.in.file("G", "TXT", 0, 0, 0, 0, 5).file("ROOT", "TXT", 0, 0, 0, 0, 0);
        c.in.file("H", "TXT", 0, 0, 0, 0, 3);
        c.want.version(FDK_VERSION);
        id(c.want, 0, 0);
        id(c.want, 0, 3).file("F1", "TXT", 0, 0, 0, 0, 3).file("F2", "TXT", 0, 0, 0, 0, 3);
        // ROOT goes back to the root after G and gets no entry. Only the start of a volume and
        // each change into a subdirectory run make one.
        id(c.want, 0, 5).file("G", "TXT", 0, 0, 0, 0, 5).file("ROOT", "TXT", 0, 0, 0, 0, 0);
        // Subdirectory 3 gets a second entry because G and ROOT broke its run.
        id(c.want, 0, 3).file("H", "TXT", 0, 0, 0, 0, 3);
        cases.push_back(c);
    }
    {
        // A run that starts with its own entry gets none; a new volume
        // starts the runs afresh.
        Case c{"runs with entries, two volumes", with_subdirs(), with_subdirs(), 2};
        id(c.in, 0, 0);
        id(c.in, 0, 2).file("F", "TXT", 0, 0, 0, 0, 2);
        // H names subdirectory 2 on volume 1. The runs restarted at G, so H gets its own entry
        // although volume 0's run in 2 already had one.
        c.in.file("G", "TXT", 0, 0, 0, 1, 0).file("H", "TXT", 0, 0, 0, 1, 2);
        c.want.version(FDK_VERSION);
        id(c.want, 0, 0);
        id(c.want, 0, 2).file("F", "TXT", 0, 0, 0, 0, 2);
        id(c.want, 1, 0).file("G", "TXT", 0, 0, 0, 1, 0);
        id(c.want, 1, 2).file("H", "TXT", 0, 0, 0, 1, 2);
        cases.push_back(c);
    }
    {
        // Records 0-19 on WORK's root, 20-39 in GAMES' subdirectory 1, the
        // library file at 40 and its member: three entries come before the
        // library file, so the member points to 43.
        Case c{"library member shift", {}, {}, 3};
        c.in.volume("WORK").volume("GAMES").subdir(1, "\\ARCS");
        c.want.version(FDK_VERSION).volume("WORK").volume("GAMES").subdir(1, "\\ARCS");
        id(c.want, 0, 0);
        for (int i = 0; i < 20; ++i) {
            c.in.file("R" + std::to_string(i), "TXT", 0, 0, 0, 0, 0);
            c.want.file("R" + std::to_string(i), "TXT", 0, 0, 0, 0, 0);
        }
        // GAMES starts with a record in \ARCS, yet it gets a root entry and then an \ARCS entry.
        id(c.want, 1, 0);
        id(c.want, 1, 1);
        for (int i = 20; i < 40; ++i) {
            c.in.file("S" + std::to_string(i), "TXT", 0, 0, 0, 1, 1);
            c.want.file("S" + std::to_string(i), "TXT", 0, 0, 0, 1, 1);
        }
        c.in.file("LIB", "ARC", 0, 0, 0, 1, 1).file("M", "COM", 0, 0, 0, LIBRARY_MEMBER | 1, 40);
        // The member's parent is a file index, so it moves by the three records inserted before
        // LIB, from 40 to 43. The member itself starts no run and gets no entry.
        c.want.file("LIB", "ARC", 0, 0, 0, 1, 1).file("M", "COM", 0, 0, 0, LIBRARY_MEMBER | 1, 43);
        cases.push_back(c);
    }
    {
        // Fifty files on each volume's root need one entry per volume: 2 in all.
        Case c{"100 files, 2 entries", {}, {}, 2};
        c.in.volume("ONE").volume("TWO");
        c.want.version(FDK_VERSION).volume("ONE").volume("TWO");
        for (uint16_t v = 0; v < 2; ++v) {
            id(c.want, v, 0);
            for (int i = 0; i < 50; ++i) {
                c.in.file("F" + std::to_string(i), "DAT", D, T, 100, v, 0);
                c.want.file("F" + std::to_string(i), "DAT", D, T, 100, v, 0);
            }
        }
        cases.push_back(c);
    }

    // Each case gets a fresh fake host, and only the output name is typed because ARGS gives the
    // input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.in.bytes());
        s.fake.type("OUT\r");
        EXPECT_EQ(tag(ARGS), 0) << console_text(s.fake);
        // All typed keys consumed shows that no extra question was asked.
        EXPECT_EQ(s.fake.keys_left(), 0u);
        EXPECT_EQ(s.fake.read_file("OUT.DIR"), c.want.bytes());
        std::string out = console_text(s.fake);
        if (c.inserted)
            EXPECT_EQ(occurrences(out, "\n" + std::to_string(c.inserted) + " .ID entries made"), 1u);
        else
            EXPECT_EQ(out.find(".ID entries made"), std::string::npos);
        EXPECT_NE(out.find("** Done **\n"), std::string::npos);
        // The input is only read, never rewritten.
        EXPECT_EQ(s.fake.read_file("IN.DIR"), c.in.bytes());
    }
}

// The header: "FILEDECK", the version, nv, ns and nf + the entries made.
TEST(Tag, HeaderCountIsPatched)
{
    // 100 records, 50 per volume, so two entries are made. The file count becomes 102 while the
    // console still reports the 100 that were read.
    DbBuilder in;
    in.volume("ONE").volume("TWO");
    for (int i = 0; i < 100; ++i)
        in.file("F" + std::to_string(i), "DAT", 0, 0, 0, static_cast<uint16_t>(i / 50), 0);
    Scene s(in.bytes());
    s.fake.type("OUT\r");
    ASSERT_EQ(tag(ARGS), 0);
    std::string got = s.fake.read_file("OUT.DIR");
    std::string head = "FILEDECK\n" FDK_VERSION "\n";
    // Enough bytes for the text header and the three counts read below.
    ASSERT_GT(got.size(), head.size() + 6);
    EXPECT_EQ(got.substr(0, head.size()), head);
    // counts_offset is taken from a builder with the same version line as the written file, so it
    // points at the written counts.
    const DbBuilder written = DbBuilder().version(FDK_VERSION);
    auto word = [&](int k) { return static_cast<int>(word_at(got, written.counts_offset(k))); };
    EXPECT_EQ(word(0), 2);
    EXPECT_EQ(word(1), 1);
    EXPECT_EQ(word(2), 102);
    EXPECT_NE(console_text(s.fake).find("100 files"), std::string::npos);
}

// Its own output needs no entries: the copy is the same, count unchanged.
TEST(Tag, RunningOnItsOwnOutputAddsNothing)
{
    DbBuilder in = with_subdirs();
    in.file("F", "TXT", 0, 0, 0, 0, 3).file("G", "TXT", 0, 0, 0, 1, 0).file("H", "TXT", 0, 0, 0, 0, 0);
    Scene s(in.bytes());
    s.fake.type("OUT\r");
    ASSERT_EQ(tag(ARGS), 0);
    const std::string first = s.fake.read_file("OUT.DIR");
    // The first run must have added entries, or the comparison below would prove nothing.
    EXPECT_NE(first, in.bytes());

    reset_program_state();  // a second run in the same process starts afresh
    s.fake.clear_output();
    s.fake.type("AGAIN\r");
    ASSERT_EQ(tag({"*", "OUT"}), 0);
    // Every run in OUT already starts with an entry, so the second copy is identical byte for
    // byte.
    EXPECT_EQ(s.fake.read_file("AGAIN.DIR"), first);
    EXPECT_EQ(console_text(s.fake).find(".ID entries made"), std::string::npos);
}

// The output may not be the input, however it is spelled: the answer is
// refused and asked again, and the input stays as it was.
TEST(Tag, OutputNamingTheInputIsRefused)
{
    DbBuilder in;
    in.volume("WORK").file("F", "TXT");
    Scene s(in.bytes());
    std::filesystem::create_hard_link(s.fake.path("IN.DIR"), s.fake.path("LINK.DIR"));
    std::filesystem::create_symlink(s.fake.path("IN.DIR"), s.fake.path("SYM.DIR"));
    // IN, a hard link, a symlink and the lowercase name each name the input: four refusals, so the
    // output question appears five times before OUT is taken.
    s.fake.type("IN\rLINK\rSYM\rin.dir\rOUT\r");
    ASSERT_EQ(tag(ARGS), 0);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    std::string out = console_text(s.fake);
    EXPECT_EQ(occurrences(out, "is the input database, the output must be another file"), 4u);
    EXPECT_EQ(occurrences(out, "Enter name for output database, different from input name"), 5u);
    EXPECT_EQ(s.fake.read_file("IN.DIR"), in.bytes());
    DbBuilder want;
    want.version(FDK_VERSION).volume("WORK");
    id(want, 0, 0).file("F", "TXT");
    // The accepted output is an ordinary tagged copy.
    EXPECT_EQ(s.fake.read_file("OUT.DIR"), want.bytes());
}

// The dialogue: the input is asked for until it opens, the output's default
// is ID-ADDED with the input's extension, a declined overwrite asks again.
TEST(Tag, NamesFromThePrompts)
{
    DbBuilder in;
    in.volume("WORK").file("F", "TXT");
    Scene s(in.bytes());
    // An existing file under the default output name, which must survive the declined overwrite.
    s.fake.write_file("ID-ADDED.DIR", "keep me");
    // NOPE fails to open, so the question is asked again and IN then opens. Names typed without an
    // extension get .DIR, as the messages below show.
    s.fake.type("NOPE\rIN\r");
    s.fake.type("\rn");  // the default exists: declined
    s.fake.type("NEW\r");
    // With no arguments, both names come from the questions.
    ASSERT_EQ(tag({}), 0) << console_text(s.fake);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    std::string out = console_text(s.fake);
    EXPECT_NE(out.find("\nEnter name of input database (default is " + s.fake.path("FILEDECK.DIR") +
                       "):\n"),
              std::string::npos);
    EXPECT_NE(out.find("Can't open file " + s.fake.path("NOPE.DIR")), std::string::npos);
    // The summary counts the root as a subdirectory.
    EXPECT_NE(out.find("1 disks, 1 subdirectories, 1 files"), std::string::npos);
    EXPECT_NE(out.find("Default is " + s.fake.path("ID-ADDED.DIR")), std::string::npos);
    EXPECT_NE(out.find("\nWriting to " + s.fake.path("NEW.DIR") + "..."), std::string::npos);
    EXPECT_EQ(s.fake.read_file("ID-ADDED.DIR"), "keep me");
    EXPECT_TRUE(s.fake.exists("NEW.DIR"));
}

// A missing input named on the command line is asked for again.
TEST(Tag, MissingInputFromTheCommandLineIsAskedFor)
{
    Scene s(DbBuilder().volume("WORK").bytes());
    s.fake.type("IN\rOUT\r");
    // GONE.DIR does not exist, so the input question is asked despite the command line; IN answers
    // it and OUT answers the output question.
    ASSERT_EQ(tag({"*", "GONE"}), 0);
    EXPECT_NE(console_text(s.fake).find("Can't open file " + s.fake.path("GONE.DIR")),
              std::string::npos);
    EXPECT_TRUE(s.fake.exists("OUT.DIR"));
}

// ESC at either question ends normally with nothing written.
TEST(Tag, EscEndsWithDone)
{
    // ESC at the input question, or at the output question once IN has opened: status 0 and no
    // file under the default name.
    for (const char* typed : {"\x1b", "IN\r\x1b"}) {
        SCOPED_TRACE(typed);
        Scene s(DbBuilder().volume("WORK").file("F", "TXT").bytes());
        s.fake.type(typed);
        EXPECT_EQ(tag({}), 0);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        EXPECT_NE(console_text(s.fake).find("** Done **\n"), std::string::npos);
        EXPECT_FALSE(s.fake.exists("ID-ADDED.DIR"));
    }
}

// Every failure ends through "** Done **" with status 1, and nothing is left
// under the output name.
TEST(Tag, FailuresEndWithStatusOneAndNoOutput)
{
    DbBuilder good;
    good.volume("WORK").file("F", "TXT").file("G", "TXT", 0, 0, 0, 0, 0, "comment", nullptr);
    // The input ends 5 bytes past the fixed-size part of record 1 (G), so reading stops partway
    // through the file records.
    const std::string cut = good.bytes().substr(0, good.file_offset(1) + DbBuilder::RECORD_BYTES + 5);
    // The input needs more than one block to write, so a second write can fail on data rather than
    // on the count.
    DbBuilder big = more_than_one_block(D, T);
    struct Case {
        const char* name;
        std::string in;
        HostFaults faults;
        std::vector<std::string> messages;
        // The output name first, then a key for the failure message.
        const char* typed = "OUT\r ";  // the output name and the message's key
    };
    // For failures found while reading the input's header the output is never asked for, so only
    // the message's key is typed.
    const char* header_only = " ";    // no output question, only the message's key
    // Write faults count host calls, and by the case names, .write = 2 on the small input fails
    // the count patch. The 65534 in the header plus one needed entry passes the 65534 cap and is
    // refused; 65533 + 1 fits, so reading goes on and fails because only one record is present.
    const Case cases[] = {
        {"not a database", "FILEDUCK\n3.00\n", {}, {"Not a FILEDECK database!"}, header_only},
        {"release 1", DbBuilder().release1().volume("OLD").bytes(), {},
         {"This is a release 1 database.  It must be loaded and resaved by\nany FILEDECK 2.xx or "
          "3.xx version to convert it to a form which this\nroutine can handle.\n",
          "Bad version"},
         header_only},
        {"read error in the files", cut, {}, {"Error reading input file"}},
        {"read error in the header", "FILEDECK\n3.00\n\x01", {}, {"Error reading input file"}, header_only},
        {"write error", good.bytes(), {.write = 1}, {"Error writing output file"}},
        {"later write error", big.bytes(), {.write = 2}, {"Error writing output file"}},
        {"write of the patched count", good.bytes(), {.write = 2}, {"Error writing output file"}},
        {"positioning", good.bytes(), {.seek = 1},
         {"Error positioning to patch number of files", "Error writing output file"}},
        {"rename into place", good.bytes(), {.rename = 1}, {"Error closing output file"}},
        {"too many files", DbBuilder().volume("W").file("F", "TXT").counts(1, 1, 65534).bytes(), {},
         {"Too many files: the .ID entries would take the database past 65534 files"}},
        {"one entry fits", DbBuilder().volume("W").file("F", "TXT").counts(1, 1, 65533).bytes(), {},
         {"Error reading input file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.in);
        s.fake.type(c.typed);
        // Each case assigns host_faults anew, so faults from an earlier case do not carry over.
        host_faults = c.faults;
        EXPECT_EQ(tag(ARGS), 1);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        std::string out = console_text(s.fake);
        for (const std::string& m : c.messages)
            EXPECT_NE(out.find(m), std::string::npos) << m;
        EXPECT_NE(out.find("** Done **\n"), std::string::npos);
        // This holds even for the late write and rename cases, where output bytes had already been
        // written.
        EXPECT_FALSE(s.fake.exists("OUT.DIR"));
        // The input stays as given, byte for byte, in every case.
        EXPECT_EQ(s.fake.read_file("IN.DIR"), c.in);
    }
}

}  // namespace
