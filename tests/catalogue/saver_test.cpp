// The database saver: the bytes it writes against hand-built files, the
// .BAK and overwrite dialogues with their messages in order, and failures
// at every write, close, rename and open that leave the old catalogue on
// disk and no temporary file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/saver.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_program.h"

namespace {

class SaverTest : public ::testing::Test {
protected:
    FakeHost fake;

    void SetUp() override
    {
        config.max_files = 2000;
        config.max_subdirs = 20;
        config.max_volumes = 10;
        config.make_bak = 1;
        ASSERT_EQ(allocfdk(), 0);
    }

    // Loads `bytes` from `name` in the fake directory; database_name is then its path.
    void load(const std::string& bytes, const std::string& name = "DB.DIR")
    {
        fake.write_file(name, bytes);
        std::free(database_name);
        database_name = strdup(fake.path(name).c_str());
        name_given = 1;
        getfdk();
        ASSERT_TRUE(database_loaded);
        database_loaded = 0;
        fake.clear_output();
    }

    // Runs putfdk with these keys; what it wrote. Keys a message did not
    // take are an error of the test.
    std::string save(const std::string& keys)
    {
        fake.type(keys);
        putfdk();
        EXPECT_EQ(fake.keys_left(), 0u);
        return console_text(fake);
    }

    std::set<std::string> directory()
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(fake.cwd))
            names.insert(e.path().filename().string());
        return names;
    }

    static DbBuilder catalogue()
    {
        DbBuilder db;
        db.volume("WORK", 362496, 1024, 3, 1, 0x1021, 'N')
            .volume("GAMES", 362496, 2048, 2, 0, 0x1022, 'Y')
            .subdir(0, "\\UTIL")
            .file("README", "TXT", 0x1021, 0x6000, 1200, 0, 0, "read me first", "Docs")
            .file("TOOLS", "ARC", 0x1021, 0x6000, 5000, 0, 1, nullptr, "Tools")
            .file("X", "COM", 0x1021, 0x6000, 400, LIBRARY_MEMBER | 0, 1, nullptr, nullptr)
            .file("CHESS", "EXE", 0x1022, 0x6000, 64000, 1, 0, "plays chess", nullptr)
            .file("", "ID", 0, 0, 0, 1, 0, "the games disk", "Games");
        return db;
    }
};

// What is written is the file the catalogue came from, byte for byte (the
// builder writes the suite's version), and it loads back the same.
TEST_F(SaverTest, SavedFileIsTheLoadedFileAndLoadsBack)
{
    const std::string bytes = catalogue().version(FDK_VERSION).bytes();
    load(bytes);
    std::string out = save("NEW.DIR\r");
    EXPECT_EQ(out.find("already exists"), std::string::npos);
    EXPECT_NE(out.find("\nSaving to file " + fake.path("NEW.DIR") + "..."), std::string::npos);
    EXPECT_NE(out.find("Ready"), std::string::npos);
    EXPECT_EQ(fake.read_file("NEW.DIR"), bytes);
    EXPECT_TRUE(database_loaded);
    EXPECT_EQ(std::string(database_name), fake.path("NEW.DIR"));
    EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR", "NEW.DIR"}));

    std::vector<FileRecord> before(files, files + nf);
    std::vector<std::string> comments;
    for (unsigned i = 0; i < nf; ++i)
        comments.push_back(std::string(files[i].comment ? files[i].comment : "-") + "/" +
                           (files[i].category ? files[i].category : "-"));
    name_given = 1;
    getfdk();
    ASSERT_EQ(nf, before.size());
    EXPECT_EQ(nv, 2u);
    EXPECT_EQ(ns, 2u);
    for (unsigned i = 0; i < nf; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&files[i], &before[i], offsetof(FileRecord, comment)), 0);
        EXPECT_EQ(std::string(files[i].comment ? files[i].comment : "-") + "/" +
                      (files[i].category ? files[i].category : "-"),
                  comments[i]);
    }
}

// A release 1 catalogue goes back in the current form: the suite's version
// and a category marker (a blank) after every comment marker.
TEST_F(SaverTest, Release1IsWrittenInTheCurrentForm)
{
    DbBuilder old;
    old.release1().volume("OLD").file("A", "TXT", 1, 2, 3, 0, 0, "first").file("B", "", 4, 5, 6);
    load(old.bytes());
    save("NEW.DIR\r");
    DbBuilder want;
    want.version(FDK_VERSION).volume("OLD").file("A", "TXT", 1, 2, 3, 0, 0, "first").file("B", "", 4, 5, 6);
    EXPECT_EQ(fake.read_file("NEW.DIR"), want.bytes());
}

// Labels go back with exactly the bytes the loader read: a label cut short
// by a line feed, and one with a NUL among its 11 bytes.
TEST_F(SaverTest, DamagedLabelsKeepTheirLength)
{
    DbBuilder db;
    db.volume("GOOD").file("A", "TXT");
    std::string bytes = db.version(FDK_VERSION).bytes();
    const std::size_t label = bytes.find("GOOD");
    for (const std::string& damaged : {std::string("AB\n"), std::string("AB\0CDEFGHIJ", 11)}) {
        SCOPED_TRACE(damaged.size());
        std::string file = bytes.substr(0, label) + damaged + bytes.substr(label + 11);
        load(file);
        ASSERT_EQ(nf, 1u);
        save("NEW.DIR\r");
        EXPECT_EQ(fake.read_file("NEW.DIR"), file);
        std::filesystem::remove(fake.path("NEW.DIR"));
    }
}

// Saving under the loaded name keeps the old file as NAME.BAK, after
// erasing an older one, with the messages in this order.
TEST_F(SaverTest, MakeBakKeepsTheOldFile)
{
    const std::string old_bytes = catalogue().bytes();  // version "3.00" as the builder writes it
    for (bool older_bak : {false, true}) {
        SCOPED_TRACE(older_bak);
        load(old_bytes);
        if (older_bak)
            fake.write_file("DB.BAK", "an older backup");
        catalogue_free_string(files[0].comment);
        files[0].comment = strdup("changed");
        std::string out = save("\r");
        std::vector<std::string> steps = {"Name of output file (default " + fake.path("DB.DIR") + "):",
                                          "Old file renamed " + fake.path("DB.BAK") + "\n",
                                          "Saving to file " + fake.path("DB.DIR") + "...", "\nReady\n"};
        if (older_bak)
            steps.insert(steps.begin() + 1, "Erasing old .BAK file\n");
        else
            EXPECT_EQ(out.find("Erasing"), std::string::npos);
        std::size_t at = 0;
        for (const std::string& s : steps) {
            SCOPED_TRACE(s);
            std::size_t found = out.find(s, at);
            ASSERT_NE(found, std::string::npos);
            at = found + s.size();
        }
        EXPECT_EQ(fake.read_file("DB.BAK"), old_bytes);
        std::string now = fake.read_file("DB.DIR");
        EXPECT_NE(now, old_bytes);
        EXPECT_NE(now.find("changed"), std::string::npos);
        EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR", "DB.BAK"}));
        std::filesystem::remove(fake.path("DB.BAK"));
    }
}

// Where the file system gives no second name, the .BAK file is a copy.
TEST_F(SaverTest, MakeBakCopiesWhereNoLinkCanBeMade)
{
    const std::string old_bytes = more_than_one_block(1, 2).bytes();
    load(old_bytes);
    host_faults.link = 1;
    catalogue_free_string(files[0].comment);
    files[0].comment = nullptr;
    std::string out = save("\r");
    EXPECT_EQ(host_faults.link, 0);
    EXPECT_NE(out.find("Old file renamed"), std::string::npos);
    EXPECT_EQ(fake.read_file("DB.BAK"), old_bytes);
    EXPECT_NE(fake.read_file("DB.DIR"), old_bytes);
    EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR", "DB.BAK"}));
}

// The refusals: nothing is written and the old file stays.
TEST_F(SaverTest, RefusalsWriteNothing)
{
    struct Case {
        const char* name;
        int make_bak;
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {"ESC at the name", 1, "\x1b", "*** Command aborted ***"},
        {"blank in the name", 1, "MY DB.DIR\r ", "You don't really want a blank in the middle"},
        {".BAK extension", 1, "DB.BAK\r ", "You don't really want to use .BAK as the file extension do you?"},
        {"drive that does not exist", 1, "Q:DB.DIR\r ", "Invalid drive mode letter Q:"},
        {"N at the overwrite question", 0, "\rN ",
         "DB.DIR already exists, OK to overwrite it (Y/N)? "},
        {"N, not saved", 0, "\rN ", "Database not saved"},
        {"Enter asks again, then N", 0, "\r\rN ", "Y or N answer required: "},
    };
    const std::string old_bytes = catalogue().bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(old_bytes);
        config.make_bak = static_cast<uint16_t>(c.make_bak);
        std::string out = save(c.keys);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("Saving"), std::string::npos);
        EXPECT_EQ(fake.read_file("DB.DIR"), old_bytes);
        EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR"}));
        EXPECT_FALSE(database_loaded);
    }
}

// Names ignore case: a catalogue loaded as db.bak is not saved over itself
// as its own .BAK file.
TEST_F(SaverTest, BakExtensionInLowerCaseIsRefused)
{
    load(catalogue().bytes(), "db.bak");
    std::string out = save("\r ");
    EXPECT_NE(out.find("You don't really want to use .BAK as the file extension do you?"), std::string::npos);
    EXPECT_EQ(fake.read_file("db.bak"), catalogue().bytes());
    EXPECT_EQ(directory(), (std::set<std::string>{"db.bak"}));
}

TEST_F(SaverTest, YesAtTheOverwriteQuestionReplacesWithoutABak)
{
    config.make_bak = 0;
    load(catalogue().bytes());
    std::string out = save("\rY");
    EXPECT_NE(out.find(fake.path("DB.DIR") + " already exists, OK to overwrite it (Y/N)? "), std::string::npos);
    EXPECT_EQ(fake.read_file("DB.DIR"), catalogue().version(FDK_VERSION).bytes());
    EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR"}));
}

// A failure anywhere leaves DB.DIR as it was, DB.BAK a copy of it (or not
// there when the failure came while making it) and no temporary file.
TEST_F(SaverTest, FailuresLeaveTheOldCatalogue)
{
    struct Case {
        const char* name;
        HostFaults faults;
        const char* message;
        bool bak_made;
    };
    const Case cases[] = {
        {"first write", {.write = 1}, "Error writing file", true},
        {"second write", {.write = 2}, "Error writing file", true},
        {"last write", {.write = 3}, "Error writing file", true},
        {"close", {.close = 1}, "Error closing file", true},
        {"rename into place", {.rename = 2}, "Error closing file", true},
        {"the .BAK name", {.rename = 1}, "Unable to rename ", false},
        {"create", {.open = 1}, "Unable to open file ", true},
        {"copy: read open", {.open = 1, .link = 1}, "Unable to rename ", false},
        {"copy: create", {.open = 2, .link = 1}, "Unable to rename ", false},
        {"copy: write", {.write = 2, .link = 1}, "Unable to rename ", false},
        {"copy: close of the copy", {.close = 2, .link = 1}, "Unable to rename ", false},
        {"copy made, then create", {.open = 3, .link = 1}, "Unable to open file ", true},
        {"copy made, then write", {.write = 5, .link = 1}, "Error writing file", true},
        {"copy: rename into place", {.rename = 2, .link = 1}, "Unable to rename ", false},
        {"copy made, then rename", {.rename = 3, .link = 1}, "Error closing file", true},
    };
    const std::string old_bytes = more_than_one_block(1, 2).bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(old_bytes);
        fake.write_file("DB.BAK", "an older backup");
        catalogue_free_string(files[7].comment);
        files[7].comment = strdup("a new comment");
        host_faults = c.faults;
        std::string out = save("\r ");
        EXPECT_EQ(host_faults.open + host_faults.write + host_faults.rename + host_faults.close + host_faults.link, 0)
            << "the fault was not reached";
        host_faults = HostFaults{};
        EXPECT_NE(out.find(std::string(c.message)), std::string::npos) << out;
        EXPECT_EQ(out.find("Ready"), std::string::npos);
        EXPECT_FALSE(database_loaded);
        EXPECT_EQ(fake.read_file("DB.DIR"), old_bytes);
        if (c.bak_made) {
            EXPECT_EQ(fake.read_file("DB.BAK"), old_bytes);
            EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR", "DB.BAK"}));
        } else {
            EXPECT_EQ(directory(), (std::set<std::string>{"DB.DIR"}));
        }
        std::filesystem::remove(fake.path("DB.BAK"));
    }
}

}  // namespace
