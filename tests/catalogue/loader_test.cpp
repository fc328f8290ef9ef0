// The database loader against hand-made files: sound ones, the damaged ones
// each beside the exact messages they must give, and random bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"
#include "tests/support/screen_model.h"

namespace {

class LoaderTest : public ::testing::Test {
protected:
    FakeHost fake;

    void SetUp() override
    {
        ASSERT_EQ(tables_at_limits(20, 6, 4), 0);
    }

    // Loads `bytes` as DB.DIR without a name prompt, answering every
    // message's key wait.
    std::string load(const std::string& bytes, int keys = 0, bool want_output = true)
    {
        fake.write_file("DB.DIR", bytes);
        std::free(database_name);
        database_name = strdup(fake.path("DB.DIR").c_str());
        name_given = 1;
        for (int i = 0; i < keys; ++i)
            fake.keys({' '});
        fake.clear_output();
        getfdk();
        while (fake.keys_left() > 0)  // keys a message did not take
            host_get_key();
        return want_output ? fake.output() : std::string();
    }

    static DbBuilder two_volumes()
    {
        DbBuilder db;
        db.volume("WORK", 362496, 1024, 3, 1, 0x1021, 'N')
            .volume("GAMES", 362496, 2048, 2, 0, 0x1022, 'Y')
            .subdir(0, "\\UTIL")
            .file("README", "TXT", 0x1021, 0x6000, 1200, 0, 0, "read me first", "Docs")
            .file("TOOLS", "ARC", 0x1021, 0x6000, 5000, 0, 1, nullptr, nullptr)
            .file("X", "COM", 0x1021, 0x6000, 400, LIBRARY_MEMBER | 0, 1, nullptr, nullptr)
            .file("CHESS", "EXE", 0x1022, 0x6000, 64000, 1, 0, "plays chess", nullptr)
            .file("", "ID", 0, 0, 0, 1, 0, "the games disk", "Games");
        return db;
    }

    void expect_empty()
    {
        EXPECT_EQ(nv, 0u);
        EXPECT_EQ(ns, 1u);
        EXPECT_EQ(nf, 0u);
        ASSERT_NE(subdir_name[0], nullptr);
        EXPECT_STREQ(subdir_name[0], "Root");
    }
};

TEST_F(LoaderTest, LoadsASoundDatabase)
{
    std::string out = load(two_volumes().bytes());
    EXPECT_NE(out.find("Loading from"), std::string::npos);
    EXPECT_NE(out.find("Ready"), std::string::npos);
    ASSERT_EQ(nv, 2u);
    ASSERT_EQ(ns, 2u);
    ASSERT_EQ(nf, 5u);
    EXPECT_STREQ(volumes[0].label, "WORK       ");
    EXPECT_EQ(volumes[1].free_bytes, 2048u);
    EXPECT_EQ(volumes[1].bootable, 'Y');
    EXPECT_EQ(volumes[0].date_indexed, 0x1021);
    EXPECT_STREQ(subdir_name[1], "\\UTIL");
    EXPECT_STREQ(files[0].comment, "read me first");
    EXPECT_STREQ(files[0].category, "Docs");
    EXPECT_EQ(files[1].comment, nullptr);
    EXPECT_EQ(files[2].volume, LIBRARY_MEMBER);
    EXPECT_EQ(files[2].parent, 1);
    EXPECT_EQ(files[3].size, 64000u);
    EXPECT_STREQ(files[4].name, "");
    EXPECT_STREQ(files[4].ext, "ID");
    EXPECT_EQ(database_loaded, 1);
}

// Each comment and category stays a string of its own: one can be
// replaced or freed alone, and a reload or a failed load afterwards
// releases the rest once (the sanitizer build sees a string freed twice or
// never).
TEST_F(LoaderTest, ACommentCanBeReplacedOrFreedAlone)
{
    for (const char* then : {"reload", "failed load"}) {
        SCOPED_TRACE(then);
        load(two_volumes().bytes());
        ASSERT_EQ(nf, 5u);
        catalogue_free_string(files[0].comment);
        files[0].comment = strdup("a new note");
        catalogue_free_string(files[3].comment);
        files[3].comment = nullptr;
        catalogue_free_string(files[4].category);
        files[4].category = strdup("Replaced");
        // Copies into the catalogue's blocks, many more than one block holds,
        // each replaced again in turn: every one reads back, and each can be
        // freed alone.
        const std::string long_note(300, 'n');
        for (int round = 0; round < 8000; ++round) {
            char* copy = catalogue_copy_string(round % 2 ? long_note.c_str() : "a copied note");
            ASSERT_NE(copy, nullptr);
            catalogue_free_string(files[1].comment);
            files[1].comment = copy;
        }
        EXPECT_STREQ(files[1].comment, long_note.c_str());
        char* alone = catalogue_copy_string("freed at once");
        EXPECT_STREQ(alone, "freed at once");
        catalogue_free_string(alone);
        EXPECT_STREQ(files[0].comment, "a new note");
        EXPECT_STREQ(files[0].category, "Docs");
        EXPECT_STREQ(files[4].comment, "the games disk");
        if (std::string(then) == "reload") {
            load(two_volumes().bytes());
            ASSERT_EQ(nf, 5u);
            EXPECT_STREQ(files[0].comment, "read me first");
            EXPECT_STREQ(files[3].comment, "plays chess");
            EXPECT_STREQ(files[4].category, "Games");
        } else {
            load("FILEDESK\n3.00\n", 1);
            expect_empty();
        }
    }
}

TEST_F(LoaderTest, Release1HasNoCategories)
{
    DbBuilder db;
    db.release1().volume("A", 1, 1, 1, 0, 0, 'N').file("F", "C", 0, 0, 1, 0, 0, "note", nullptr);
    load(db.bytes());
    ASSERT_EQ(nf, 1u);
    EXPECT_STREQ(files[0].comment, "note");
    EXPECT_EQ(files[0].category, nullptr);
}

TEST_F(LoaderTest, CountsAtTheLimitsLoadAndOneMoreIsRefused)
{
    ASSERT_EQ(tables_at_limits(5, 2, 2), 0);
    load(two_volumes().bytes());
    EXPECT_EQ(nf, 5u);

    struct Case { unsigned files, subdirs, volumes; };
    for (Case c : {Case{4, 2, 2}, Case{5, 1, 2}, Case{5, 2, 1}}) {
        ASSERT_EQ(tables_at_limits(c.files, c.subdirs, c.volumes), 0);
        ScreenModel screen;
        screen.feed(load(two_volumes().bytes(), 1));
        EXPECT_NE(screen.text().find("Database too large, has 5 files, 2 subdirectories, 2 disks"),
                  std::string::npos)
            << screen.text();
        EXPECT_NE(screen.text().find("Configuration info must be changed to read this database."),
                  std::string::npos);
        expect_empty();
    }
}

TEST_F(LoaderTest, AFailedCloseAfterACompleteReadKeepsTheDatabase)
{
    host_faults.close = 1;
    std::string out = load(two_volumes().bytes(), 1);
    EXPECT_NE(out.find("Error closing file"), std::string::npos);
    EXPECT_EQ(out.find("Ready"), std::string::npos);
    EXPECT_EQ(nf, 5u);
    EXPECT_EQ(database_loaded, 1);
}

TEST_F(LoaderTest, WrongMagicResetsTheCatalogue)
{
    load(two_volumes().bytes());
    ASSERT_EQ(nf, 5u);
    std::string out = load("FILEDESK\n3.00\n", 1);
    EXPECT_NE(out.find("DB.DIR is not a FILEDECK database!"), std::string::npos);
    expect_empty();
}

TEST_F(LoaderTest, MissingFileKeepsTheCatalogueAndFreesNothing)
{
    load(two_volumes().bytes());
    ASSERT_EQ(nf, 5u);
    std::free(database_name);
    database_name = strdup(fake.path("NONE.DIR").c_str());
    name_given = 1;
    fake.keys({' '});
    fake.clear_output();
    getfdk();
    std::string out = fake.output();
    EXPECT_NE(out.find("NONE.DIR not found"), std::string::npos);
    EXPECT_EQ(out.find("Freeing previously used space"), std::string::npos);
    EXPECT_EQ(nf, 5u);
    EXPECT_EQ(nv, 2u);
}

TEST_F(LoaderTest, ReloadWarnsBeforeFreeing)
{
    load(two_volumes().bytes());
    std::string out = load(two_volumes().bytes());
    EXPECT_NE(out.find("Freeing previously used space, may take a while for large database..."),
              std::string::npos);
    EXPECT_EQ(nf, 5u);
}

// Where a damaged file stops the load, and what the two messages say.
struct Damage {
    const char* what;
    std::size_t kept;          // bytes of the sound file kept
    const char* first;         // the read-error line
    std::string second;        // the "Last good, first bad" line, or empty
};

std::string label11(const std::string& label)
{
    return label + std::string(11 - label.size(), ' ');
}

TEST_F(LoaderTest, DamagedFilesReportTheirPositions)
{
    DbBuilder db = two_volumes();
    std::string sound = db.bytes();
    std::size_t files_at = db.file_offset(0);
    const Damage cases[] = {
        {"no more than a byte", 1, "Error reading database, nv, ns, nf = -1, -1, -1.", ""},
        {"in the counts", db.counts_offset(1) + 1, "Error reading database, nv, ns, nf = -1, -1, -1.", ""},
        {"in the second volume", db.volume_offset(1) + 4, "Error reading database, nv, ns, nf = 1, -1, -1.",
         ""},
        {"in the second subdirectory", files_at - 3, "Error reading database, nv, ns, nf = 1, 0, -1.",
         ""},
        {"inside the first file record", files_at + 10,
         "Error reading database, nv, ns, nf = 1, 1, 0.", ""},
        {"in the middle of the third file record", db.file_offset(2) + 12,
         "Error reading database, nv, ns, nf = 1, 1, 2.",
         "Last good, first bad: TOOLS.ARC on " + label11("WORK") + " and X.COM on WORK"},
        {"without the last line feed", sound.size() - 1,
         "Error reading database, nv, ns, nf = 1, 1, 4.",
         "Last good, first bad: CHESS.EXE on " + label11("GAMES") + " and .ID on GAMES"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        ScreenModel screen;
        screen.feed(load(sound.substr(0, d.kept), d.second.empty() ? 1 : 2));
        EXPECT_NE(screen.text().find(d.first), std::string::npos) << screen.text();
        if (!d.second.empty())
            EXPECT_NE(screen.text().find(d.second), std::string::npos) << screen.text();
        else
            EXPECT_EQ(screen.text().find("Last good"), std::string::npos) << screen.text();
        expect_empty();
    }
}

TEST_F(LoaderTest, CommentMarkerFFIsEndOfFile)
{
    DbBuilder db = two_volumes();
    std::string bytes = db.bytes();
    bytes[db.file_offset(0) + DbBuilder::RECORD_BYTES] = '\xFF';  // the comment marker
    std::string out = load(bytes, 1);
    EXPECT_NE(out.find("Error reading database, nv, ns, nf = 1, 1, 0."), std::string::npos);
    expect_empty();
}

TEST_F(LoaderTest, LongCommentsAreCutAt254)
{
    std::string c254(254, 'c');
    DbBuilder ok;
    ok.volume("A", 1, 1, 1, 0, 0, 'N').file("F", "C", 0, 0, 1, 0, 0, c254.c_str(), nullptr);
    load(ok.bytes());
    ASSERT_EQ(nf, 1u);
    EXPECT_EQ(std::string(files[0].comment), c254);

    // One character more: the loader keeps 254, the rest of the line is read
    // as the category marker and line, and the file then ends too early.
    std::string c255(255, 'c');
    DbBuilder longer;
    longer.volume("A", 1, 1, 1, 0, 0, 'N').file("F", "C", 0, 0, 1, 0, 0, c255.c_str(), nullptr);
    std::string out = load(longer.bytes(), 2);
    EXPECT_NE(out.find("Error reading database"), std::string::npos);
}

TEST_F(LoaderTest, CharactersAreReadWithBit7Cleared)
{
    DbBuilder db;
    db.volume("A", 1, 1, 1, 0, 0, 'N').file("F", "C", 0, 0, 1, 0, 0, "caf\xE9", nullptr);
    load(db.bytes());
    ASSERT_EQ(nf, 1u);
    EXPECT_STREQ(files[0].comment, "cafi");
}

// References outside the tables make the record unusable: the load stops
// there as at a read error, and nothing later can follow the bad index.
TEST_F(LoaderTest, RecordsPointingOutsideTheTablesAreRefused)
{
    struct Bad {
        const char* what;
        unsigned volume, parent;
    };
    const Bad cases[] = {
        {"volume beyond nv", 2, 0},
        {"volume bits beyond nv", 0x7FFF, 0},
        {"parent beyond ns", 0, 2},
        {"library file beyond nf", LIBRARY_MEMBER | 0, 9},
        {"member of itself", LIBRARY_MEMBER | 0, 3},
        {"member of a member", LIBRARY_MEMBER | 0, 1},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.what);
        DbBuilder db;
        db.volume("WORK", 1, 1, 1, 1, 0, 'N')
            .volume("GAMES", 1, 1, 1, 0, 0, 'N')
            .subdir(0, "\\UTIL")
            .file("A", "ARC", 0, 0, 1, 0, 1, nullptr, nullptr)
            .file("B", "TXT", 0, 0, 1, LIBRARY_MEMBER | 0, 0, nullptr, nullptr)
            .file("C", "TXT", 0, 0, 1, 1, 0, nullptr, nullptr)
            .file("BAD", "TXT", 0, 0, 1, static_cast<uint16_t>(b.volume),
                  static_cast<uint16_t>(b.parent), nullptr, nullptr);
        ScreenModel screen;
        screen.feed(load(db.bytes(), 2));
        EXPECT_NE(screen.text().find("Error reading database, nv, ns, nf = 1, 1, 3."),
                  std::string::npos)
            << screen.text();
        EXPECT_NE(screen.text().find("and BAD.TXT on"), std::string::npos) << screen.text();
        expect_empty();
    }
}

// A member may come before its library file; that library file is then only
// known to be a member itself once it has been read.
TEST_F(LoaderTest, MemberOfALaterMemberIsRefused)
{
    DbBuilder db;
    db.volume("WORK")
        .file("A", "TXT", 0, 0, 1, LIBRARY_MEMBER | 0, 1)
        .file("B", "ARC", 0, 0, 1, LIBRARY_MEMBER | 0, 2)
        .file("C", "ARC", 0, 0, 1, 0, 0, "comment read after the bad record", "Cat");
    std::string out = load(db.bytes(), 1);
    EXPECT_NE(out.find("Error reading database, nv, ns, nf = 0, 0, 0."), std::string::npos) << out;
    expect_empty();
    // The comment and category of C, read after the reported record, are
    // released with the rest (the leak checker of the sanitizer build sees
    // them otherwise).

    DbBuilder sound;
    sound.volume("WORK")
        .file("A", "TXT", 0, 0, 1, LIBRARY_MEMBER | 0, 1)
        .file("C", "ARC", 0, 0, 1, 0, 0);
    load(sound.bytes());
    EXPECT_EQ(nf, 2u);
}

TEST_F(LoaderTest, SubdirectoryOnAMissingVolumeIsRefused)
{
    DbBuilder db;
    db.volume("WORK", 1, 1, 0, 1, 0, 'N').subdir(3, "\\UTIL");
    std::string out = load(db.bytes(), 1);
    EXPECT_NE(out.find("Error reading database, nv, ns, nf = 0, 0, -1."), std::string::npos);
    expect_empty();
}

// Random and truncated databases: whatever the bytes, the loader either
// loads a catalogue whose every index lies inside its tables, or leaves the
// empty one. The sanitizers catch any read outside the tables.
TEST_F(LoaderTest, RandomAndTruncatedInputsStayInsideTheTables)
{
    std::mt19937 rng(12345);
    std::string sound = two_volumes().bytes();
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = sound;
        switch (round % 3) {
        case 0:
            bytes.resize(rng() % (sound.size() + 1));
            break;
        case 1:
            for (int k = 0; k < 4; ++k)
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
            break;
        default:
            bytes = "FILEDECK\n3.00\n";
            for (int k = rng() % 200; k > 0; --k)
                bytes += static_cast<char>(rng() % 4 ? rng() % 8 : rng());
            break;
        }
        load(bytes, 2, false);
        ASSERT_LE(nv, config.max_volumes);
        ASSERT_LE(ns, config.max_subdirs);
        ASSERT_LE(nf, config.max_files);
        ASSERT_GE(ns, 1u);
        for (unsigned i = 1; i < ns; ++i)
            ASSERT_LT(subdir_volume[i], nv);
        for (unsigned i = 0; i < nf; ++i) {
            const FileRecord& f = files[i];
            ASSERT_LT(f.volume & ~LIBRARY_MEMBER, nv);
            if (f.volume & LIBRARY_MEMBER) {
                ASSERT_LT(f.parent, nf);
                ASSERT_FALSE(files[f.parent].volume & LIBRARY_MEMBER);
            } else {
                ASSERT_LT(f.parent, ns);
            }
        }
    }
}

// A database larger than the pieces the loader reads at a time: every path,
// comment and category comes back as written (bit 7 cleared), wherever the
// pieces end, and each can still be freed or replaced alone. Read from a
// file, the loader keeps the whole file and its strings where they lie;
// read from a pipe, whose size is not known, it reads block by block and
// copies them.
TEST_F(LoaderTest, ALargeDatabaseKeepsEveryString)
{
    const unsigned files_n = 14000, subdirs_n = 300;
    ASSERT_EQ(tables_at_limits(files_n, subdirs_n + 1, 2), 0);
    std::mt19937 rng(99);
    auto text = [&](std::size_t most) {
        std::string t(1 + rng() % most, ' ');
        for (char& c : t)
            c = static_cast<char>(rng() % 9 == 0 ? 0xA0 + rng() % 64 : 'A' + rng() % 26);
        return t;
    };
    auto low7 = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(c & 0x7F);
        return t;
    };
    DbBuilder db;
    db.volume("BIG", 1, 1, 1, 0, 0, 'N').volume("BIGGER", 1, 1, 1, 0, 0, 'N');
    std::vector<std::string> paths, comments, categories;
    for (unsigned i = 0; i < subdirs_n; ++i) {
        paths.push_back("\\" + text(60));
        db.subdir(static_cast<uint16_t>(i % 2), paths.back());
    }
    for (unsigned i = 0; i < files_n; ++i) {
        comments.push_back(i % 3 ? text(120) : "");
        categories.push_back(i % 4 ? text(30) : "");
        db.file("F" + std::to_string(i), "X", 0, 0, i, static_cast<uint16_t>(i % 2),
                static_cast<uint16_t>(i % (subdirs_n + 1)), comments.back().empty() ? nullptr : comments.back().c_str(),
                categories.back().empty() ? nullptr : categories.back().c_str());
    }
    const std::string bytes = db.bytes();
    ASSERT_GT(bytes.size(), std::size_t{2} * RecordReader::KEEP_STEP);
    ASSERT_GT(bytes.size(), RecordReader::READ_BLOCK);
    for (bool through_pipe : {false, true}) {
        SCOPED_TRACE(through_pipe ? "pipe" : "file");
        if (through_pipe) {
            const std::string pipe = fake.path("PIPE.DIR");
            ::unlink(pipe.c_str());
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            std::thread writer([&] {
                if (std::FILE* w = std::fopen(pipe.c_str(), "wb")) {
                    std::fwrite(bytes.data(), 1, bytes.size(), w);
                    std::fclose(w);
                }
            });
            std::free(database_name);
            database_name = strdup(pipe.c_str());
            name_given = 1;
            getfdk();
            writer.join();
        } else {
            load(bytes);
        }
        ASSERT_EQ(nf, files_n);
        ASSERT_EQ(ns, subdirs_n + 1);
        for (unsigned i = 0; i < subdirs_n; ++i)
            ASSERT_EQ(std::string(subdir_name[i + 1]), low7(paths[i])) << "subdirectory " << i + 1;
        for (unsigned i = 0; i < files_n; ++i) {
            ASSERT_EQ(files[i].size, i);
            ASSERT_EQ(comments[i].empty(), files[i].comment == nullptr) << "file " << i;
            ASSERT_EQ(categories[i].empty(), files[i].category == nullptr) << "file " << i;
            if (files[i].comment) {
                ASSERT_EQ(std::string(files[i].comment), low7(comments[i])) << "file " << i;
            }
            if (files[i].category) {
                ASSERT_EQ(std::string(files[i].category), low7(categories[i])) << "file " << i;
            }
        }
        catalogue_free_string(subdir_name[1]);
        subdir_name[1] = strdup("\\NEW");
        catalogue_free_string(files[1].comment);
        files[1].comment = strdup("replaced");
        freefdk();
        EXPECT_EQ(nf, 0u);
    }
}

TEST_F(LoaderTest, NameIsAskedForAndCompletedFromTheDefault)
{
    fake.write_file("games.dir", two_volumes().bytes());
    std::free(database_name);
    database_name = strdup(fake.path("FILEDECK.DIR").c_str());
    name_given = 0;
    fake.type("GAMES\r");
    getfdk();
    EXPECT_EQ(nf, 5u);
    EXPECT_EQ(std::string(database_name), fake.path("GAMES.DIR"));

    fake.type("\x1b");
    getfdk();
    EXPECT_EQ(nf, 5u);
    EXPECT_EQ(std::string(database_name), fake.path("GAMES.DIR"));
}

TEST(LineReader, FgetlineKeepsAtMostNMinusOneCharacters)
{
    FakeHost fake;
    fake.write_file("L", std::string("abc\nabcdefghij\n\xE1z\nlast"));
    HostFile* f = host_open(fake.path("L").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[9];
    ASSERT_NE(fgetline(buf, 9, f), nullptr);
    EXPECT_STREQ(buf, "abc");
    ASSERT_NE(fgetline(buf, 9, f), nullptr);
    EXPECT_STREQ(buf, "abcdefgh");  // the ninth character read is dropped
    ASSERT_NE(fgetline(buf, 9, f), nullptr);
    EXPECT_STREQ(buf, "j");
    ASSERT_NE(fgetline(buf, 9, f), nullptr);
    EXPECT_STREQ(buf, "az");        // bit 7 cleared
    EXPECT_EQ(fgetline(buf, 9, f), nullptr);  // an unfinished last line is lost
    host_close(f);
}

}  // namespace
