// DECKSCAN as a whole against the fake host: two directories into a new
// database, written byte for byte as a hand-built one; a scan again that
// keeps what was written; the refusals and failures that write nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/saver.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "deckscan/deckscan.h"
#include "tests/deckscan/archive_builder.h"
#include "tests/deckscan/tree.h"
#include "tests/support/utc_zone.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_program.h"

namespace ab = archive_builder;

namespace {

// A run of the program, which starts in a fresh process with no catalogue:
// the one a previous run or a load in the test left is released first.
int scan(std::vector<std::string> args)
{
    releasefdk();
    return run_main(deckscan_main, "deckscan", std::move(args));
}

const int64_t T1993 = 740154608;  // 15 Jun 1993 14:30:08 UTC: 0x1ACF, 0x73C4

struct Scene {
    FakeHost fake;
    UtcZone utc;
    ConfigBuilder config_file;

    Scene()
    {
        config_file.extract[7] = 1;  // ZIP
        config_file.lib_comments = 1;
        fake.write_file("FILEDECK.CNF", config_file.bytes());
        tree::dir(fake.path("work"));
        tree::dir(fake.path("work/src"));
        tree::file(fake.path("work/readme.txt"), "read me", T1993);
        tree::file(fake.path("work/Long Name Here.text"), "long", T1993);
        tree::file(fake.path("work/src/tools.zip"),
                   ab::zip({{"A.EXE", "aaaa"}, {"FILE_ID.DIZ", "Handy tools\r\n"}}), T1993);
        tree::dir(fake.path("games"));
        tree::file(fake.path("games/chess.exe"), std::string(100, 'c'), T1993);
    }

    void write_config() { fake.write_file("FILEDECK.CNF", config_file.bytes()); }

    // Loads a database into the fake host's catalogue.
    void load(const std::string& name)
    {
        std::free(database_name);
        database_name = strdup(fake.path(name).c_str());
        name_given = 1;
        database_loaded = 0;
        getfdk();
        ASSERT_EQ(database_loaded, 1);
    }

    // The two figures of the file system that the test cannot know: taken
    // from what was written.
    static void space_of(const std::string& db, int volume, uint32_t* total, uint32_t* free)
    {
        std::size_t at = db.find("\n3.00\n") + 6 + 6 + 26 * static_cast<std::size_t>(volume) + 11;
        auto dword = [&](std::size_t p) {
            return static_cast<uint32_t>(static_cast<unsigned char>(db[p])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(db[p + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(db[p + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(db[p + 3])) << 24;
        };
        *total = dword(at);
        *free = dword(at + 4);
    }
};

TEST(DeckscanRun, TwoDirectoriesIntoANewDatabase)
{
    Scene s;
    s.fake.type("\r");  // the save under the name given
    EXPECT_EQ(scan({"*", "NEW", s.fake.path("work"), "work disk"}), 0);
    std::string out = console_text(s.fake);
    EXPECT_NE(out.find(s.fake.path("NEW.DIR") + " does not exist yet: a new database will be made"),
              std::string::npos) << out;
    EXPECT_NE(out.find("Disk WORK DISK: 3 files, 2 library members, 1 subdirectories"), std::string::npos);
    EXPECT_NE(out.find("1 names given a DOS short name (the full name is the comment)"), std::string::npos);
    EXPECT_NE(out.find("Saving to file " + s.fake.path("NEW.DIR")), std::string::npos);

    // The second: the label is asked, Enter takes the directory's name.
    s.fake.clear_output();
    s.fake.type("\r\r");
    EXPECT_EQ(scan({"*", "NEW", s.fake.path("games")}), 0);
    out = console_text(s.fake);
    EXPECT_NE(out.find("Volume label (default GAMES), ESC to abort:"), std::string::npos) << out;
    EXPECT_NE(out.find("Old file renamed " + s.fake.path("NEW.BAK")), std::string::npos);

    const std::string written = s.fake.read_file("NEW.DIR");
    uint32_t total[2], free[2];
    Scene::space_of(written, 0, &total[0], &free[0]);
    Scene::space_of(written, 1, &total[1], &free[1]);
    const uint16_t today = dos_date(2026, 12, 12);
    DbBuilder want;
    want.version(FDK_VERSION)
        .volume("WORK DISK", total[0], free[0], 3, 1, today, 'N')
        .volume("GAMES", total[1], free[1], 1, 0, today, 'N')
        .subdir(0, "\\SRC")
        .file("LONGNA~1", "TEX", 0x1ACF, 0x73C4, 4, 0, 0, "Long Name Here.text")
        .file("README", "TXT", 0x1ACF, 0x73C4, 7, 0, 0)
        .file("TOOLS", "ZIP", 0x1ACF, 0x73C4,
              static_cast<uint32_t>(ab::zip({{"A.EXE", "aaaa"}, {"FILE_ID.DIZ", "Handy tools\r\n"}}).size()),
              0, 1, "Handy tools")
        .file("A", "EXE", 0x1ACF, 0x73C4, 4, LIBRARY_MEMBER | 0, 2)
        .file("FILE_ID", "DIZ", 0x1ACF, 0x73C4, 13, LIBRARY_MEMBER | 0, 2)
        .file("CHESS", "EXE", 0x1ACF, 0x73C4, 100, 1, 0);
    // The saver writes names and extensions NUL-padded, as the builder does.
    EXPECT_EQ(written, want.bytes());

    // It loads with the counts the reports gave, and saving it again gives
    // the same bytes.
    s.load("NEW.DIR");
    EXPECT_EQ(nv, 2u);
    EXPECT_EQ(ns, 2u);
    EXPECT_EQ(nf, 6u);
    s.fake.type("COPY\r");
    putfdk();
    EXPECT_EQ(s.fake.read_file("COPY.DIR"), written);
}

TEST(DeckscanRun, ScanningAgainKeepsWhatWasWritten)
{
    Scene s;
    s.fake.type("\r");
    ASSERT_EQ(scan({"*", "NEW", s.fake.path("work"), "WORK"}), 0);
    // A user's comment and category on README.TXT, and one on the member.
    s.load("NEW.DIR");
    for (unsigned i = 0; i < nf; ++i) {
        if (std::strcmp(files[i].name, "README") == 0 || std::strcmp(files[i].name, "A") == 0) {
            catalogue_free_string(files[i].comment);
            catalogue_free_string(files[i].category);
            files[i].comment = strdup("written by hand");
            files[i].category = strdup("Mine");
        }
    }
    s.fake.type("\r");
    putfdk();

    // The tree changes: the long name goes, a file comes.
    std::remove(s.fake.path("work/Long Name Here.text").c_str());
    tree::file(s.fake.path("work/src/new.c"), "new", T1993);
    s.fake.clear_output();
    s.fake.type("\r\r");  // replace (default Y), save
    EXPECT_EQ(scan({"*", "NEW", s.fake.path("work"), "WORK"}), 0);
    std::string out = console_text(s.fake);
    EXPECT_NE(out.find("Disk WORK is already in the database, replace it (Y/N)? "), std::string::npos) << out;
    EXPECT_NE(out.find("Replaced: 1 entries added, 1 removed, 3 kept their comments"), std::string::npos)
        << out;

    s.load("NEW.DIR");
    ASSERT_EQ(nv, 1u);
    ASSERT_EQ(nf, 5u);
    std::vector<std::string> lines;
    for (unsigned i = 0; i < nf; ++i)
        lines.push_back(std::string(files[i].name) + "." + files[i].ext + " " +
                        (files[i].comment ? files[i].comment : "-") + " " +
                        (files[i].category ? files[i].category : "-"));
    const std::vector<std::string> want = {
        "README.TXT written by hand Mine", "NEW.C - -", "TOOLS.ZIP Handy tools -",
        "A.EXE written by hand Mine", "FILE_ID.DIZ - -",
    };
    EXPECT_EQ(lines, want);

    // N adds it as a second disk of the same label.
    s.fake.type("N\r");
    EXPECT_EQ(scan({"*", "NEW", s.fake.path("work"), "WORK"}), 0);
    s.load("NEW.DIR");
    EXPECT_EQ(nv, 2u);
    EXPECT_EQ(nf, 10u);
}

TEST(DeckscanRun, RefusedOrFailedScansWriteNothing)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* keys;
        int status;
        const char* text;
    } cases[] = {
        {"a limit", {"*", "OLD", "work", "WORK"}, " ", 1,
         "work would take the database past the configured limit of 3 files"},
        {"no such directory", {"*", "OLD", "nowhere", "X"}, " ", 1, "nowhere (No such file or directory)"},
        {"not a database", {"*", "BAD", "work", "WORK"}, " ", 1, "is not a FILEDECK database!"},
        {"ESC at the directory", {"*", "OLD"}, "\x1b", 0, "Directory to catalogue (default "},
        {"ESC at the label", {"*", "OLD", "work"}, "\x1b", 0, "Volume label (default WORK)"},
        {"ESC at the save", {"*", "OLD", "games", "GAMES"}, "\x1b", 0, "Name of output file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.config_file.limits(3, 300, 600);
        s.write_config();
        DbBuilder old;
        old.volume("OLDDISK").file("ONE", "TXT", 1, 2, 3, 0, 0, "kept");
        s.fake.write_file("OLD.DIR", old.bytes());
        s.fake.write_file("BAD.DIR", "not a database\n");
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            if (a == "work" || a == "games" || a == "nowhere")
                a = s.fake.path(a);
        s.fake.type(c.keys);
        EXPECT_EQ(scan(args), c.status);
        EXPECT_NE(console_text(s.fake).find(c.text), std::string::npos) << console_text(s.fake);
        EXPECT_EQ(s.fake.read_file("OLD.DIR"), old.bytes());
        EXPECT_EQ(s.fake.read_file("BAD.DIR"), "not a database\n");
        EXPECT_FALSE(s.fake.exists("OLD.BAK"));
    }
}

}  // namespace
