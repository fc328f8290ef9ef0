// The scan of real trees made in the test: names, times, subdirectories,
// descriptions, library members, and what is skipped with its message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "deckscan/scan.h"
#include "tests/deckscan/archive_builder.h"
#include "tests/deckscan/tree.h"
#include "tests/support/utc_zone.h"
#include "tests/support/fake_host.h"

namespace ab = archive_builder;

namespace {

// Each test builds its tree under root in the fake host, with a UTC zone so that file times map to
// fixed DOS stamps.
class Scan : public ::testing::Test {
protected:
    FakeHost fake;
    UtcZone utc;
    std::string root;

    void SetUp() override
    {
        root = fake.path("tree");
        tree::dir(root);
        // config is shared global state: every library type is read and descriptions are taken
        // unless a test turns them off after SetUp.
        for (LibraryType& t : config.lib_types)
            t.extract = 1;
        config.lib_comments = 1;
    }

    ScanResult scan(ScannedVolume* out, unsigned room = 100000)
    {
        // Output is cleared so that fake.output() holds only this scan's messages.
        fake.clear_output();
        // The label is passed already upper-cased and padded to eleven characters.
        return scan_tree(root, "TEST       ", room, out);
    }

    // "NAME.EXT" of entry i.
    static std::string name_of(const ScanEntry& e)
    {
        std::string s = e.rec.name;
        if (e.rec.ext[0])
            s += std::string(".") + e.rec.ext;
        return s;
    }

    // Returns the first entry with that name, or nullptr; the pointer is valid only while v's file
    // list is unchanged.
    static const ScanEntry* find(const ScannedVolume& v, const std::string& name)
    {
        for (const ScanEntry& e : v.files)
            if (name_of(e) == name)
                return &e;
        return nullptr;
    }
};

TEST_F(Scan, NamesTimesSizesAndComments)
{
    tree::file(root + "/notes.txt", "twelve bytes");
    tree::file(root + "/A Long File Name.document", "x", 740154609);
    tree::file(root + "/NOTES.TXT", "clash");
    tree::file(root + "/old.txt", "o", 0);             // 1970: before DOS dates
    // A quoted name allows spaces, the 0x04 byte ends the description and drops what follows it,
    // and the line for missing.txt matches no file and is ignored.
    tree::file(root + "/DESCRIPT.ION",
               "notes.txt Meeting notes, June\r\n"
               "\"A Long File Name.document\" The big report\x04" "extra data\r\n"
               "missing.txt nobody here\r\n");
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);

    // DESCRIPT.ION itself is listed, which makes five.
    ASSERT_EQ(v.files.size(), 5u);
    // Sorted by host name: "A Long...", "DESCRIPT.ION", "NOTES.TXT", "notes.txt", "old.txt".
    const struct {
        const char* dos;
        uint32_t size;
        uint16_t date, time;
        const char* comment;
    } files[] = {
        {"ALONGF~1.DOC", 1, 0x1ACF, 0x73C4, "A Long File Name.document - The big report"},
        {"DESCRIPT.ION", 0, 0x1ACF, 0x73C4, ""},
        {"NOTES.TXT", 5, 0x1ACF, 0x73C4, ""},
        {"NOTES~1.TXT", 12, 0x1ACF, 0x73C4, "notes.txt - Meeting notes, June"},
        {"OLD.TXT", 1, 0x0021, 0x0000, ""},
    };
    // NOTES.TXT sorts before notes.txt, so it keeps its name and notes.txt becomes NOTES~1.TXT. A
    // shortened entry's comment is its full name, a dash and its description; an entry that kept
    // its name gets only its description, empty here.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(files[i].dos);
        const ScanEntry& e = v.files[i];
        EXPECT_EQ(name_of(e), files[i].dos);
        // The size of DESCRIPT.ION is not compared.
        if (i != 1) {
            EXPECT_EQ(e.rec.size, files[i].size);
        }
        EXPECT_EQ(e.rec.date, files[i].date);
        EXPECT_EQ(e.rec.time, files[i].time);
        EXPECT_EQ(e.comment, files[i].comment);
        EXPECT_EQ(e.rec.parent, 0);
        EXPECT_FALSE(e.member);
    }
    // The one clamped file is old.txt at time 0; the two shortened ones are ALONGF~1.DOC and
    // NOTES~1.TXT.
    EXPECT_EQ(v.counts.files, 5u);
    EXPECT_EQ(v.counts.clamped, 1u);
    EXPECT_EQ(v.counts.shortened, 2u);
    EXPECT_EQ(std::string(v.volume.label, 11), "TEST       ");
    EXPECT_EQ(v.volume.file_count, 5);
    EXPECT_EQ(v.volume.subdir_count, 0);
    EXPECT_EQ(v.volume.bootable, 'N');
    EXPECT_EQ(v.volume.date_indexed, 0x5D8C);  // 12 Dec 2026, the fake clock
    // The volume's size comes from the real file system, so only a nonzero value is checked.
    EXPECT_GT(v.volume.total_bytes, 0u);
}

TEST_F(Scan, SubdirectoriesLinksAndDepth)
{
    tree::dir(root + "/src");
    tree::dir(root + "/src/My Project");
    tree::file(root + "/src/My Project/main.c", "int main;");
    tree::file(root + "/src/a.c", "a");
    // A link to a file, a link to a directory and a dangling link: all three are counted, and none
    // is listed or followed.
    tree::link("a.c", root + "/src/link.c");
    tree::link(root + "/src", root + "/srclink");
    tree::link("/nowhere", root + "/dangling");
    // Seven levels of eight characters fit in 64; the eighth does not.
    std::string deep = root;
    // Each level adds nine characters with its backslash: seven levels give 63, the eighth 72.
    for (int level = 1; level <= 8; ++level) {
        deep += "/LEVEL_0" + std::to_string(level);
        tree::dir(deep);
        tree::file(deep + "/F.TXT", "f");
    }
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);

    std::vector<std::string> want_subdirs = {"\\LEVEL_01"};
    std::string p = "\\LEVEL_01";
    for (int level = 2; level <= 7; ++level) {
        p += "\\LEVEL_0" + std::to_string(level);
        want_subdirs.push_back(p);
    }
    want_subdirs.push_back("\\SRC");
    want_subdirs.push_back("\\SRC\\MYPROJ~1");
    // Subdirectories come in sorted order, each followed by those inside it. They are numbered
    // from 1, so LEVEL_01 to LEVEL_07 are 1 to 7, \SRC is 8 and \SRC\MYPROJ~1 is 9, the numbers
    // a.c and main.c carry as parent.
    EXPECT_EQ(v.subdirs, want_subdirs);
    EXPECT_EQ(v.volume.subdir_count, 9);
    // Only LEVEL_08 is refused, and its F.TXT is not listed.
    EXPECT_EQ(v.counts.too_deep, 1u);
    EXPECT_EQ(v.counts.links, 3u);
    // Files of the seven levels, a.c and main.c; no links.
    EXPECT_EQ(v.files.size(), 9u);
    const ScanEntry* main_c = find(v, "MAIN.C");
    ASSERT_NE(main_c, nullptr);
    EXPECT_EQ(main_c->rec.parent, 9);
    const ScanEntry* a_c = find(v, "A.C");
    ASSERT_NE(a_c, nullptr);
    EXPECT_EQ(a_c->rec.parent, 8);
    EXPECT_EQ(find(v, "LINK.C"), nullptr);
    EXPECT_NE(fake.output().find("Subdirectory path longer than 64 characters, not catalogued: " + root +
                                 "/LEVEL_01/LEVEL_02/LEVEL_03/LEVEL_04/LEVEL_05/LEVEL_06/LEVEL_07/LEVEL_08"),
              std::string::npos);
}

TEST_F(Scan, AnUnreadableDirectoryIsReportedAndSkipped)
{
    tree::dir(root + "/closed");
    tree::file(root + "/closed/secret.txt", "s");
    tree::dir(root + "/open");
    tree::file(root + "/open/a.txt", "a");
    host_faults.open = 2;  // the root reads, "closed" does not
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);
    // The closed directory takes no subdirectory number, so OPEN is 1 and a.txt's parent is 1.
    EXPECT_EQ(v.subdirs, std::vector<std::string>{"\\OPEN"});
    EXPECT_EQ(v.counts.unreadable, 1u);
    ASSERT_EQ(v.files.size(), 1u);
    EXPECT_EQ(v.files[0].rec.parent, 1);
    EXPECT_NE(fake.output().find("Unable to read directory " + root + "/closed (Input/output error), skipped"),
              std::string::npos);
}

TEST_F(Scan, NamesInNotesCannotControlTheTerminal)
{
    std::string deep = root;
    for (int level = 1; level <= 7; ++level) {
        deep += "/LEVEL_0" + std::to_string(level);
        tree::dir(deep);
    }
    // The bad name sits at the eighth level so that it is refused and named in a message; the
    // escape and the line feed must each show as '?'.
    tree::dir(deep + "/red\x1b[31m\nline");
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);
    EXPECT_EQ(v.counts.too_deep, 1u);
    EXPECT_NE(fake.output().find("not catalogued: " + deep + "/red?[31m?line"), std::string::npos);
    EXPECT_EQ(fake.output().find("\x1b[31m"), std::string::npos);
}

TEST_F(Scan, LibraryMembersFollowTheirLibraryFile)
{
    std::vector<ab::Member> members = {{"README.TXT", "r"}, {"FILE_ID.DIZ", "Tools of the trade\r\n"}};
    tree::dir(root + "/lib");
    tree::file(root + "/lib/tools.zip", ab::zip(members));
    tree::file(root + "/lib/tools.lzh", ab::lzh(members));
    tree::file(root + "/lib/tools.arc", ab::arc(members));
    tree::file(root + "/lib/tools.lbr", ab::lbr({{"README", "TXT", "r", 5645, 0}}));
    tree::file(root + "/lib/tools.zoo", ab::zoo(members));
    tree::file(root + "/lib/broken.zip", "PK\x03\x04 and nothing more");
    tree::file(root + "/lib/plain.txt", "not a library");
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);

    // broken.zip, plain.txt, then each library file followed by its members.
    std::vector<std::string> names;
    for (const ScanEntry& e : v.files)
        names.push_back((e.member ? "  " : "") + name_of(e));
    const std::vector<std::string> want = {
        "BROKEN.ZIP", "PLAIN.TXT",
        "TOOLS.ARC", "  README.TXT", "  FILE_ID.DIZ",
        "TOOLS.LBR", "  README.TXT",
        "TOOLS.LZH", "  README.TXT", "  FILE_ID.DIZ",
        "TOOLS.ZIP", "  README.TXT", "  FILE_ID.DIZ",
        "TOOLS.ZOO", "  README.TXT", "  FILE_ID.DIZ",
    };
    EXPECT_EQ(names, want);
    // A member's parent is the index of its library file in v.files, not a subdirectory number;
    // the files in lib carry subdirectory 1.
    for (std::size_t i = 0; i < v.files.size(); ++i) {
        const ScanEntry& e = v.files[i];
        if (e.member) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(v.files[e.rec.parent].member);
            EXPECT_EQ(name_of(v.files[e.rec.parent]).substr(0, 6), "TOOLS.");
        } else {
            EXPECT_EQ(e.rec.parent, 1);
        }
    }
    // TOOLS.LBR is left out because it holds no FILE_ID.DIZ.
    for (const char* lib : {"TOOLS.ARC", "TOOLS.LZH", "TOOLS.ZIP", "TOOLS.ZOO"}) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(find(v, lib)->comment, "Tools of the trade");
    }
    // Seven files are on disk. There are nine members: two in each of four libraries and one in
    // the LBR. broken.zip is the damaged file, listed without members.
    EXPECT_EQ(v.counts.files, 7u);
    EXPECT_EQ(v.counts.members, 9u);
    EXPECT_EQ(v.counts.damaged, 1u);
    EXPECT_NE(fake.output().find("Damaged library file " + root + "/lib/broken.zip, its members are skipped"),
              std::string::npos);
}

TEST_F(Scan, OnlyTheConfiguredLibraryTypesAreRead)
{
    tree::file(root + "/a.zip", ab::zip({{"FILE_ID.DIZ", "About A\r\n"}}, "zip comment"));
    tree::file(root + "/b.arc", ab::arc({{"B.TXT", "b"}}));
    // After SetUp only ZIP is read and descriptions are off, so A.ZIP gets neither its FILE_ID.DIZ
    // nor its zip comment, and B.ARC is listed without members.
    for (LibraryType& t : config.lib_types)
        t.extract = std::strcmp(t.ext, "ZIP") == 0;
    config.lib_comments = 0;
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);
    ASSERT_EQ(v.files.size(), 3u);  // A.ZIP, its member, B.ARC
    EXPECT_TRUE(v.files[1].member);
    EXPECT_EQ(v.files[0].comment, "");
    EXPECT_FALSE(v.files[2].member);
}

TEST_F(Scan, TooManyEntriesStopTheScan)
{
    for (int i = 0; i < 5; ++i)
        tree::file(root + "/f" + std::to_string(i), "x");
    ScannedVolume v;
    // room counts entries: four is one short for five files, and five is just enough.
    EXPECT_EQ(scan(&v, 4), SCAN_TOO_MANY);
    EXPECT_EQ(scan(&v, 5), SCAN_DONE);
}

TEST_F(Scan, CtrlCOffersToAbandon)
{
    tree::dir(root + "/a");
    tree::dir(root + "/b");
    // N goes on, Y abandons.
    stop_requested = 1;
    // stop_requested stands for a Ctrl-C; the scan asks and reads one key.
    fake.type("N");
    ScannedVolume v;
    // After N the scan finishes, and both subdirectories are still listed.
    EXPECT_EQ(scan(&v), SCAN_DONE);
    EXPECT_NE(fake.output().find("Abandon the scan (Y/N)? "), std::string::npos);
    EXPECT_EQ(v.subdirs.size(), 2u);
    // The flag is set again so that the second scan asks too.
    stop_requested = 1;
    fake.type("Y");
    EXPECT_EQ(scan(&v), SCAN_ABANDONED);
}

TEST_F(Scan, AMissingDirectoryFails)
{
    root = fake.path("nothing-here");
    fake.keys({' '});
    ScannedVolume v;
    // A missing root fails the whole scan, unlike the unreadable subdirectory above, which is only
    // skipped.
    EXPECT_EQ(scan(&v), SCAN_FAILED);
    EXPECT_NE(fake.output().find("Unable to read directory " + root + " (No such file or directory)"),
              std::string::npos);
}

TEST_F(Scan, OtherFileSystemsAreNotEntered)
{
    // /dev usually holds the mount points of other file systems (pts, shm);
    // where it holds none, there is nothing to see here.
    struct stat dev, pts;
    if (stat("/dev", &dev) != 0 || stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev)
        GTEST_SKIP() << "no other file system mounted at /dev/pts";
    root = "/dev";
    ScannedVolume v;
    ASSERT_EQ(scan(&v), SCAN_DONE);
    // At least one, since /dev may hold more mounts than pts.
    EXPECT_GE(v.counts.other_fs, 1u);
    for (const std::string& p : v.subdirs)
        EXPECT_NE(p, "\\PTS");
    EXPECT_NE(fake.output().find("Another file system is mounted at /dev/pts, not entered"), std::string::npos);
}

// Trailing spaces are trimmed, a tab separates like a space, 0x04 ends the text and control bytes
// become '_'. A line with no text, with only spaces after the name, or with an unclosed quote
// gives no entry; the last line counts without a line end.
TEST(Descriptions, LinesOfADescriptIonFile)
{
    const std::vector<Description> got = parse_descriptions(
        "notes.txt Meeting notes, June  \r\n"
        "\"A Long Name.doc\"   The report\x04" "4DOS data\r\n"
        "bare\r\n"
        "empty.txt    \r\n"
        "\"unclosed name text\r\n"
        "tab.txt\tTabbed \x01 text\n"
        "last.txt no line end");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"notes.txt", "Meeting notes, June"},
        {"A Long Name.doc", "The report"},
        {"tab.txt", "Tabbed _ text"},
        {"last.txt", "no line end"},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].first);
        EXPECT_EQ(got[i].name, want[i].first);
        EXPECT_EQ(got[i].text, want[i].second);
    }
}

// Labels are upper-cased and cut or padded to eleven characters. With no label or an empty one,
// the last component of the root is used, and a trailing slash is ignored.
TEST_F(Scan, Labels)
{
    tree::dir(fake.path("my photos 2019"));
    const struct {
        std::string root;
        const char* given;
        const char* label;
    } cases[] = {
        {root, "backup", "BACKUP     "},
        {root, "a label that is long", "A LABEL THA"},
        {root, nullptr, "TREE       "},
        {root, "", "TREE       "},
        {fake.path("my photos 2019"), nullptr, "MY PHOTOS 2"},
        {fake.path("my photos 2019/"), nullptr, "MY PHOTOS 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(volume_label(c.root, c.given), c.label);
    }
}

}  // namespace
