// The library file readers against archives made byte by byte: sound ones
// of each kind, their comments, and damaged ones each beside the status it
// must give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <string>
#include <vector>

#include "deckscan/archives.h"
#include "tests/deckscan/archive_builder.h"
#include "tests/support/utc_zone.h"

namespace ab = archive_builder;

namespace {

// One member as a reader should list it: the name and extension split apart, the size, the DOS
// date and time words, and long_name, which these tests leave empty for members whose stored name
// already fits the DOS form.
struct Expected {
    const char* name;
    const char* ext;
    uint32_t size;
    uint16_t date, time;
    const char* long_name;
};

// Times in the archives are read in local time; UTC makes them plain.
class Archives : public InUtc {
protected:

    // Wraps the built bytes in a MemoryBytes view and passes them to read_archive, so every case
    // runs without touching the file system; the status is returned for the caller to assert on,
    // and the listing lands in out.
    static ListingStatus read(ArchiveKind kind, const std::string& bytes, bool comments,
                              ArchiveListing* out)
    {
        MemoryBytes b(bytes.data(), bytes.size());
        return read_archive(kind, b, comments, out);
    }

    // Asserts the count first so the loop never indexes past got.members; an ASSERT failure here
    // ends only this helper, so callers still run their later checks. Names and extensions are
    // compared as C strings, the long name by value.
    static void expect_members(const ArchiveListing& got, const std::vector<Expected>& want)
    {
        ASSERT_EQ(got.members.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(want[i].name);
            const ArchiveMember& m = got.members[i];
            EXPECT_STREQ(m.name, want[i].name);
            EXPECT_STREQ(m.ext, want[i].ext);
            EXPECT_EQ(m.size, want[i].size);
            EXPECT_EQ(m.date, want[i].date);
            EXPECT_EQ(m.time, want[i].time);
            EXPECT_EQ(m.long_name, want[i].long_name);
        }
    }
};

// The tests expect the description to be the third line trimmed of its spaces: the empty line and
// the line of high bytes before it are passed over, and the line after it is dropped.
const std::string DIZ = "\r\n\xB0\xB1\xB2\r\n  Best Editor v2.1 - edits text fast  \r\nline two\r\n";

// The lower-case file_id.diz checks that names are upper-cased; the date words 0x1ACF to 0x1AD1
// are consecutive days from 15 Jun 1993 (year 13 after 1980, month 6, day 15 in the packed word).
std::vector<ab::Member> sample()
{
    return {
        {"README.TXT", "read me\r\n", 0x1ACF, 0x73C4},
        {"file_id.diz", DIZ, 0x1AD0, 0x0000},
        {"EDIT.EXE", std::string(300, 'x'), 0x1AD1, 0x8000},
    };
}

// Sizes are the content lengths, 9 bytes for README.TXT; no member carries a long name because
// each stored name fits the DOS form.
const std::vector<Expected> SAMPLE = {
    {"README", "TXT", 9, 0x1ACF, 0x73C4, ""},
    {"FILE_ID", "DIZ", static_cast<uint32_t>(DIZ.size()), 0x1AD0, 0x0000, ""},
    {"EDIT", "EXE", 300, 0x1AD1, 0x8000, ""},
};

TEST_F(Archives, EachKindListsItsMembersAndTheDescription)
{
    // LBR stores a day count, not a DOS date word; 5645 to 5647 must come out as the three
    // consecutive words in SAMPLE.
    std::vector<ab::LbrMember> lbr_members = {
        {"README", "TXT", "read me\r\n", 5645, 0x73C4},  // 15 Jun 1993
        {"FILE_ID", "DIZ", DIZ, 5646, 0},
        {"EDIT", "EXE", std::string(300, 'x'), 5647, 0x8000},
    };
    // LBR sizes are whole sectors less the pad count.
    const struct {
        const char* what;
        ArchiveKind kind;
        std::string bytes;
    } cases[] = {
        {"ZIP", KIND_ZIP, ab::zip(sample())},
        {"LZH", KIND_LZH, ab::lzh(sample())},
        {"ARC", KIND_ARC, ab::arc(sample())},
        {"ARC, old stored headers", KIND_ARC, ab::arc(sample(), 1)},
        {"ARC without its end mark", KIND_ARC, ab::arc(sample(), 2, false)},
        {"LBR", KIND_LBR, ab::lbr(lbr_members)},
        {"ZOO", KIND_ZOO, ab::zoo(sample())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveListing got;
        // Each kind is read twice into the same listing, first with comments wanted.
        ASSERT_EQ(read(c.kind, c.bytes, true, &got), LISTING_OK);
        expect_members(got, SAMPLE);
        EXPECT_EQ(got.comment, "Best Editor v2.1 - edits text fast");
        // Every sample date lies inside the DOS range, so nothing may be counted as clamped.
        EXPECT_EQ(got.clamped, 0u);
        // Without comments wanted, the same members and no comment.
        ASSERT_EQ(read(c.kind, c.bytes, false, &got), LISTING_OK);
        // got is reused, so these checks also show that a read replaces the earlier members and
        // comment: a reader that appended would report six members.
        EXPECT_EQ(got.members.size(), SAMPLE.size());
        EXPECT_EQ(got.comment, "");
    }
}

TEST_F(Archives, LongNamesAndPathsGetShortNamesUniqueInTheArchive)
{
    // Paths with either separator, two names equal but for case, a ready-made short name, and a
    // directory entry, which has no member to list.
    std::vector<ab::Member> members = {
        {"src/Main Program.cpp", "int main;", 0x1ACF, 0},
        {"docs\\readme.txt", "r", 0x1ACF, 0},
        {"other/README.TXT", "R", 0x1ACF, 0},
        {"MAINPR~1.CPP", "x", 0x1ACF, 0},
        {"empty-dir/", "", 0x1ACF, 0},
    };
    // Four results for five entries, as the directory is dropped. docs\readme.txt fits once
    // upper-cased and keeps no long name, so other/README.TXT clashes with it and becomes
    // README~1. Main Program.cpp gets ~2 because the fitting MAINPR~1.CPP is reserved even though
    // it comes later in the archive.
    const std::vector<Expected> want = {
        {"MAINPR~2", "CPP", 9, 0x1ACF, 0, "Main Program.cpp"},
        {"README", "TXT", 1, 0x1ACF, 0, ""},
        {"README~1", "TXT", 1, 0x1ACF, 0, "README.TXT"},
        {"MAINPR~1", "CPP", 1, 0x1ACF, 0, ""},
    };
    // Only the ZIP and LZH builders take paths here; both must give the same listing.
    for (ArchiveKind kind : {KIND_ZIP, KIND_LZH}) {
        SCOPED_TRACE(kind == KIND_ZIP ? "ZIP" : "LZH");
        ArchiveListing got;
        ASSERT_EQ(read(kind, kind == KIND_ZIP ? ab::zip(members) : ab::lzh(members), false, &got),
                  LISTING_OK);
        expect_members(got, want);
    }
    std::vector<ab::Member> zoo_members = {{"A Long Zoo Member Name.text", "abc", 0x1ACF, 0}};
    ArchiveListing got;
    ASSERT_EQ(read(KIND_ZOO, ab::zoo(zoo_members), false, &got), LISTING_OK);
    // The long ZOO name loses its spaces and keeps three letters of its extension, TEX.
    expect_members(got, {{"ALONGZ~1", "TEX", 3, 0x1ACF, 0, "A Long Zoo Member Name.text"}});
}

TEST_F(Archives, TheZipCommentWhenThereIsNoDescription)
{
    std::vector<ab::Member> members = {{"A.TXT", "a", 0x1ACF, 0}};
    ArchiveListing got;
    // Without a FILE_ID.DIZ the archive comment is used: its first non-blank line, trimmed, with
    // the rest dropped.
    ASSERT_EQ(read(KIND_ZIP, ab::zip(members, "\r\n  Shareware tools, 1993\r\nCall our BBS"), true, &got),
              LISTING_OK);
    EXPECT_EQ(got.comment, "Shareware tools, 1993");
    // A FILE_ID.DIZ wins over the archive comment.
    ASSERT_EQ(read(KIND_ZIP, ab::zip(sample(), "Call our BBS"), true, &got), LISTING_OK);
    EXPECT_EQ(got.comment, "Best Editor v2.1 - edits text fast");
    // An empty archive with a comment.
    ASSERT_EQ(read(KIND_ZIP, ab::zip({}, "nothing here"), true, &got), LISTING_OK);
    EXPECT_EQ(got.members.size(), 0u);
    EXPECT_EQ(got.comment, "nothing here");
}

TEST_F(Archives, DeletedAndUnusedEntriesAreLeftOut)
{
    // GONE carries 0xFE in its last field and must not be listed. KEPT's day 0 gives a zero date
    // that is not counted as clamped; OLD's day 100 is raised to 0x0021, 1 Jan 1980, and counted,
    // so clamped is 1.
    std::vector<ab::LbrMember> lbr_members = {
        {"GONE", "TXT", "x", 5645, 0, 0xFE},
        {"KEPT", "TXT", "abc", 0, 0},   // no date: none recorded
        {"OLD", "TXT", "y", 100, 0},    // 1978: before DOS dates
    };
    ArchiveListing got;
    ASSERT_EQ(read(KIND_LBR, ab::lbr(lbr_members), false, &got), LISTING_OK);
    expect_members(got, {{"KEPT", "TXT", 3, 0, 0, ""}, {"OLD", "TXT", 1, 0x0021, 0, ""}});
    EXPECT_EQ(got.clamped, 1u);

    // With the extra flag the ZOO listing keeps two of the three sample members and begins at
    // FILE_ID, so README.TXT is the one left out.
    ASSERT_EQ(read(KIND_ZOO, ab::zoo(sample(), true), false, &got), LISTING_OK);
    EXPECT_EQ(got.members.size(), 2u);
    EXPECT_STREQ(got.members[0].name, "FILE_ID");
}

TEST_F(Archives, DamagedArchivesGiveAStatus)
{
    // Sound archives of each kind, copied below and then damaged at one byte or cut short.
    std::string zip = ab::zip(sample());
    std::string lzh = ab::lzh(sample());
    std::string arc = ab::arc(sample());
    std::string lbr = ab::lbr({{"A", "TXT", std::string(200, 'a'), 0, 0}});
    std::string zoo = ab::zoo(sample());

    std::string arc_bad_mark = arc;
    // An ARC with no end mark at all reads fine above, so this case is about a wrong mark, not a
    // missing one.
    arc_bad_mark[arc.size() - 2] = 'X';
    std::string arc_long_member = arc;
    arc_long_member[15] = '\x7F';  // packed size past the end
    std::string lbr_bad_dir = lbr;
    lbr_bad_dir[3] = 'X';          // the directory entry has a name
    std::string lbr_long_dir = lbr;
    lbr_long_dir[14] = 9;          // a directory longer than the file
    // The one member holds 200 bytes, so the first 200 bytes of the file cannot hold all of it.
    std::string lbr_member_outside = lbr.substr(0, 200);
    std::string zoo_loop = zoo;
    // The first entry's next points back at itself.
    zoo_loop[42 + 6] = 42;
    // Zeroing the upper bytes makes the offset exactly 42; the reader must stop on the repeat
    // instead of following the chain forever.
    zoo_loop[42 + 7] = zoo_loop[42 + 8] = zoo_loop[42 + 9] = 0;
    std::string zoo_bad_minus = zoo;
    zoo_bad_minus[28] = 0;
    std::string lzh_bad_sum = lzh;
    // XOR with a nonzero value always changes the byte, so the stored header sum can no longer
    // match.
    lzh_bad_sum[1] ^= 0x55;

    const struct {
        const char* what;
        ArchiveKind kind;
        std::string bytes;
    } cases[] = {
        {"empty ZIP file", KIND_ZIP, ""},
        {"ZIP cut in a member", KIND_ZIP, zip.substr(0, 60)},
        {"text named .ZIP", KIND_ZIP, "just some text, not an archive"},
        {"empty LZH file", KIND_LZH, ""},
        {"LZH cut in a header", KIND_LZH, lzh.substr(0, 30)},
        {"LZH with a wrong header sum", KIND_LZH, lzh_bad_sum},
        {"empty ARC file", KIND_ARC, ""},
        {"ARC cut in a member", KIND_ARC, arc.substr(0, 40)},
        {"ARC cut in a header", KIND_ARC, arc.substr(0, 10)},
        {"ARC with a wrong mark", KIND_ARC, arc_bad_mark},
        {"ARC member longer than the file", KIND_ARC, arc_long_member},
        {"empty LBR file", KIND_LBR, ""},
        {"LBR directory entry with a name", KIND_LBR, lbr_bad_dir},
        {"LBR directory longer than the file", KIND_LBR, lbr_long_dir},
        {"LBR member past the end", KIND_LBR, lbr_member_outside},
        {"empty ZOO file", KIND_ZOO, ""},
        {"ZOO without its tag", KIND_ZOO, std::string(60, 'Z')},
        {"ZOO with a wrong check of its start", KIND_ZOO, zoo_bad_minus},
        {"ZOO whose chain goes back", KIND_ZOO, zoo_loop},
        {"ZOO cut in the chain", KIND_ZOO, zoo.substr(0, zoo.size() - 20)},
    };
    // Empty input, plain text and every damaged layout must give LISTING_DAMAGED;
    // LISTING_UNREADABLE belongs to a file that cannot be opened, as the next test shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveListing got;
        EXPECT_EQ(read(c.kind, c.bytes, true, &got), LISTING_DAMAGED);
    }
}

TEST_F(Archives, FilesAreReadFromTheirPath)
{
    // mkdtemp replaces the X's in place with a unique suffix.
    char dir[] = "/tmp/fdk-archive-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The space and backslash in the file name check that the path reaches the file system
    // unchanged.
    const std::string path = std::string(dir) + "/t e\\st.arc";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string arc = ab::arc(sample());
    std::fwrite(arc.data(), 1, arc.size(), f);
    std::fclose(f);
    ArchiveListing got;
    EXPECT_EQ(read_archive_file(KIND_ARC, path, true, &got), LISTING_OK);
    expect_members(got, SAMPLE);
    // The kind comes from the caller, not the contents: the same ARC bytes read as ZIP are
    // damaged.
    EXPECT_EQ(read_archive_file(KIND_ZIP, path, true, &got), LISTING_DAMAGED);
    // A missing file gives LISTING_UNREADABLE, not LISTING_DAMAGED.
    EXPECT_EQ(read_archive_file(KIND_ARC, path + ".missing", true, &got), LISTING_UNREADABLE);
    std::remove(path.c_str());
    // rmdir succeeds only once the file inside has been removed.
    rmdir(dir);
}

// Several extensions share a reader: ARK, PAK and PKA map to ARC, and LZS to LZH; unknown and
// empty extensions give KIND_NONE.
TEST(ArchiveKinds, ByTheLibraryTypesExtension)
{
    const struct {
        const char* ext;
        ArchiveKind kind;
    } cases[] = {
        {"ARC", KIND_ARC}, {"ARK", KIND_ARC}, {"PAK", KIND_ARC}, {"PKA", KIND_ARC},
        {"LBR", KIND_LBR}, {"LZH", KIND_LZH}, {"LZS", KIND_LZH}, {"ZIP", KIND_ZIP},
        {"ZOO", KIND_ZOO}, {"TXT", KIND_NONE}, {"", KIND_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(archive_kind(c.ext), c.kind);
    }
}

}  // namespace
