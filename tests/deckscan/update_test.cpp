// Putting a scanned volume into a catalogue: in place of a volume of the
// same label, keeping what users wrote, or after the others; renumbering
// every other volume's subdirectories, files and members; refusing past the
// limits with the catalogue unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "deckscan/update.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"

namespace {

// Each test starts from the same three-volume catalogue loaded into the global tables, so
// expectations can use fixed indexes: Root is subdirectory 0, then \DOCS 1, \OLD 2, \KEEP 3 and
// \GAMES 4, and BETA (volume 1) owns eight of the twelve file records.
class Update : public ::testing::Test {
protected:
    FakeHost fake;

    void SetUp() override
    {
        // The file limit set here is the 40 that RoomForFiles counts against;
        // LimitsRefuseAndChangeNothing overrides all three limits itself.
        ASSERT_EQ(tables_at_limits(40, 10, 5), 0);
        DbBuilder db;
        // An ordinary record's parent is a subdirectory index, with 0 for the root. A member's
        // parent is the file index of its library, so A.EXE points at TOOLS.ZIP (record 6) and
        // PLAY.EXE at GAME.ZIP (record 9). Records with an empty name and extension ID are the
        // identifier entries.
        db.volume("ALPHA").volume("BETA").volume("GAMMA")
            .subdir(0, "\\DOCS")
            .subdir(1, "\\OLD")
            .subdir(1, "\\KEEP")
            .subdir(2, "\\GAMES")
            .file("", "ID", 0, 0, 0, 1, 0, "Beta disk", "Backup")
            .file("README", "TXT", 0, 0, 10, 0, 1, "alpha readme", nullptr)
            .file("", "ID", 0, 0, 0, 1, 3, "kept dir", nullptr)
            .file("", "ID", 0, 0, 0, 1, 2, "old dir", nullptr)
            .file("NOTES", "TXT", 0, 0, 20, 1, 3, "my notes", "Work")
            .file("GONE", "TXT", 0, 0, 30, 1, 2, "gone", nullptr)
            .file("TOOLS", "ZIP", 0, 0, 40, 1, 0, nullptr, nullptr)
            .file("A", "EXE", 0, 0, 50, LIBRARY_MEMBER | 1, 6, "member comment", nullptr)
            .file("PLAIN", "DAT", 0, 0, 60, 1, 3, nullptr, nullptr)
            .file("GAME", "ZIP", 0, 0, 70, 2, 4, nullptr, nullptr)
            .file("PLAY", "EXE", 0, 0, 80, LIBRARY_MEMBER | 2, 9, "gamma member", nullptr)
            .file("HELLO", "TXT", 0, 0, 90, 2, 0, "gamma root", nullptr);
        fake.write_file("DB.DIR", db.bytes());
        // database_name holds a malloc'd string, so the previous one is freed before strdup
        // replaces it.
        std::free(database_name);
        database_name = strdup(fake.path("DB.DIR").c_str());
        name_given = 1;
        // getfdk reads the catalogue named by database_name into the globals (nv, volumes, ns,
        // subdir tables, nf, files) that every test inspects.
        getfdk();
        ASSERT_EQ(nf, 12u);
    }

    // Parent is local to the scanned volume. For a subdirectory it is a position, with 0 for the
    // root and 1 for the first of ScannedVolume::subdirs. For a member it is the position of its
    // library among the scanned files. Name and ext are strcpy'd, so they must fit the record
    // fields.
    static ScanEntry entry(const char* name, const char* ext, unsigned parent, bool member = false,
                           const char* comment = "")
    {
        ScanEntry e{};
        std::strcpy(e.rec.name, name);
        std::strcpy(e.rec.ext, ext);
        e.rec.size = 1;
        e.rec.date = 0x1ACF;
        e.rec.parent = static_cast<uint16_t>(parent);
        e.member = member;
        e.comment = comment;
        return e;
    }

    // BETA scanned again: \OLD is gone with GONE.TXT, \NEW and \NEW\DEEP
    // are new, the library file has a new member.
    static ScannedVolume beta_again()
    {
        ScannedVolume v;
        std::memset(&v.volume, 0, sizeof v.volume);
        // An 11-character label padded with spaces, plus its terminator, is the same form
        // find_volume is given below.
        std::memcpy(v.volume.label, "BETA       ", 12);
        v.volume.file_count = 5;
        v.volume.subdir_count = 3;
        v.volume.bootable = 'N';
        v.subdirs = {"\\KEEP", "\\NEW", "\\NEW\\DEEP"};
        // With these subdirectories FRESH.TXT (parent 2) lands in \NEW and DEEP.TXT (parent 3) in
        // \NEW\DEEP. A and B name parent 2, which is TOOLS.ZIP, the third scanned file.
        v.files = {
            entry("NOTES", "TXT", 1, false, "notes.txt long"),
            entry("PLAIN", "DAT", 1),
            entry("TOOLS", "ZIP", 0),
            entry("A", "EXE", 2, true),
            entry("B", "EXE", 2, true),
            entry("FRESH", "TXT", 2, false, "a fresh file"),
            entry("DEEP", "TXT", 3),
        };
        return v;
    }

    // One line per file: name.ext, volume (with M for members), parent,
    // comment and category.
    static std::vector<std::string> file_lines()
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < nf; ++i) {
            const FileRecord& f = files[i];
            // The member bit is masked off the volume and shown as M instead, so a member of
            // volume 1 prints as v1M. Identifier records print as .ID because their name is empty.
            std::string s = std::string(f.name) + "." + f.ext + " v" +
                            std::to_string(f.volume & ~LIBRARY_MEMBER) +
                            ((f.volume & LIBRARY_MEMBER) ? "M" : "") + " p" + std::to_string(f.parent);
            if (f.comment)
                s += std::string(" \"") + f.comment + "\"";
            if (f.category)
                s += std::string(" [") + f.category + "]";
            lines.push_back(s);
        }
        return lines;
    }

    // Owning volume and name, in table order, so the expected lists check positions as well as
    // contents.
    static std::vector<std::string> subdir_lines()
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < ns; ++i)
            lines.push_back(std::to_string(subdir_volume[i]) + " " + subdir_name[i]);
        return lines;
    }
};

TEST_F(Update, ReplacingKeepsWhatUsersWroteAndRenumbersTheRest)
{
    // find_volume matches the padded label and gives the index that put_volume then replaces.
    ASSERT_EQ(find_volume("BETA       "), 1);
    ScannedVolume scan = beta_again();
    UpdateReport report;
    ASSERT_EQ(put_volume(scan, 1, &report), 0);

    EXPECT_EQ(nv, 3u);
    EXPECT_STREQ(volumes[1].label, "BETA       ");
    EXPECT_EQ(volumes[1].file_count, 5);
    EXPECT_STREQ(volumes[2].label, "GAMMA      ");
    // \OLD is dropped and \NEW and \NEW\DEEP follow \KEEP, so \GAMES moves from 4 to 5 and
    // GAME.ZIP's parent follows it.
    const std::vector<std::string> subdirs = {"0 Root", "0 \\DOCS", "1 \\KEEP", "1 \\NEW", "1 \\NEW\\DEEP",
                                              "2 \\GAMES"};
    EXPECT_EQ(subdir_lines(), subdirs);
    // NOTES.TXT and A.EXE keep what users wrote rather than the scan's "notes.txt long". The root
    // and \KEEP identifier records survive, with \KEEP renumbered from 3 to 2, and none is made
    // for \NEW. BETA's nine records come first, so GAME.ZIP sits at 10 and PLAY.EXE's parent goes
    // from 9 to 10.
    const std::vector<std::string> want = {
        ".ID v1 p0 \"Beta disk\" [Backup]",
        ".ID v1 p2 \"kept dir\"",
        "NOTES.TXT v1 p2 \"my notes\" [Work]",
        "PLAIN.DAT v1 p2",
        "TOOLS.ZIP v1 p0",
        "A.EXE v1M p4 \"member comment\"",
        "B.EXE v1M p4",
        "FRESH.TXT v1 p3 \"a fresh file\"",
        "DEEP.TXT v1 p4",
        "README.TXT v0 p1 \"alpha readme\"",
        "GAME.ZIP v2 p5",
        "PLAY.EXE v2M p10 \"gamma member\"",
        "HELLO.TXT v2 p0 \"gamma root\"",
    };
    EXPECT_EQ(file_lines(), want);
    EXPECT_EQ(report.added, 3u);    // B.EXE, FRESH.TXT, DEEP.TXT
    EXPECT_EQ(report.removed, 2u);  // GONE.TXT and the identifier entry of \OLD
    EXPECT_EQ(report.kept, 4u);     // the two identifier entries, NOTES.TXT, A.EXE
}

TEST_F(Update, AppendingAddsAVolumeAfterTheOthers)
{
    ScannedVolume scan = beta_again();
    std::memcpy(scan.volume.label, "DELTA      ", 12);
    UpdateReport report;
    // Index -1 appends. The scan becomes volume 3, and its subdirectories and files follow the
    // existing ones with no identifier records made: 12 + 7 = 19 files.
    ASSERT_EQ(put_volume(scan, -1, &report), 0);
    EXPECT_EQ(nv, 4u);
    EXPECT_STREQ(volumes[3].label, "DELTA      ");
    EXPECT_STREQ(volumes[1].label, "BETA       ");
    // Five old subdirectories plus the scan's three; \KEEP, the scan's first, takes global index
    // 5.
    ASSERT_EQ(ns, 8u);
    EXPECT_STREQ(subdir_name[5], "\\KEEP");
    EXPECT_EQ(subdir_volume[5], 3);
    ASSERT_EQ(nf, 19u);
    // The old catalogue is unchanged; the new entries follow it.
    EXPECT_STREQ(files[7].name, "A");
    EXPECT_EQ(files[7].parent, 6);
    EXPECT_STREQ(files[7].comment, "member comment");
    EXPECT_STREQ(files[12].name, "NOTES");
    EXPECT_EQ(files[12].volume, 3);
    EXPECT_EQ(files[12].parent, 5);
    EXPECT_STREQ(files[12].comment, "notes.txt long");
    // The scanned A.EXE is local file 3 and its library local file 2, so they land at 12 + 3 = 15
    // and 12 + 2 = 14. The scan's comment is used because there is no earlier one to keep.
    EXPECT_STREQ(files[15].name, "A");
    EXPECT_EQ(files[15].volume, LIBRARY_MEMBER | 3);
    EXPECT_EQ(files[15].parent, 14);
    EXPECT_EQ(report.added, 7u);
    EXPECT_EQ(report.removed, 0u);
    EXPECT_EQ(report.kept, 0u);
}

TEST_F(Update, LimitsRefuseAndChangeNothing)
{
    const std::vector<std::string> files_before = file_lines();
    const std::vector<std::string> subdirs_before = subdir_lines();
    // Each case sets all three limits, so nothing carries over from the case before. Replacing
    // BETA would give 12 - 8 + 9 = 13 files and 5 - 2 + 3 = 6 subdirectories; appending would give
    // 4 disks.
    const struct {
        const char* what;
        unsigned max_files, max_subdirs, max_volumes;
        int replace;
        const char* text;
    } cases[] = {
        {"files", 12, 10, 5, 1,
         "Not saved: the database would hold 13 files, more than the configured limit of 12 files"},
        {"subdirectories", 40, 5, 5, 1,
         "Not saved: the database would hold 6 subdirectories, more than the configured limit of 5 "
         "subdirectories"},
        {"disks", 40, 10, 3, -1,
         "Not saved: the database would hold 4 disks, more than the configured limit of 3 disks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config.max_files = static_cast<uint16_t>(c.max_files);
        config.max_subdirs = static_cast<uint16_t>(c.max_subdirs);
        config.max_volumes = static_cast<uint16_t>(c.max_volumes);
        ScannedVolume scan = beta_again();
        UpdateReport report;
        fake.clear_output();
        fake.keys({' '});
        EXPECT_EQ(put_volume(scan, c.replace, &report), 1);
        EXPECT_NE(fake.output().find(c.text), std::string::npos) << fake.output();
        EXPECT_EQ(nv, 3u);
        // The lines taken before the call must match exactly: a refusal leaves every table as it
        // was.
        EXPECT_EQ(file_lines(), files_before);
        EXPECT_EQ(subdir_lines(), subdirs_before);
    }
}

TEST_F(Update, RoomForFiles)
{
    std::string limit;
    // With twelve records and a limit of 40, appending leaves 40 - 12 = 28; replacing BETA leaves
    // 40 - (12 - 8) = 36.
    EXPECT_EQ(file_room(-1, &limit), 28u);
    EXPECT_EQ(limit, "the configured limit of 40 files");
    EXPECT_EQ(file_room(1, &limit), 36u);  // BETA's eight entries give way
    // A configured limit above what a database can hold is capped at 65534, and the limit text
    // then names that cap instead of the configuration.
    config.max_files = 65535;
    EXPECT_EQ(file_room(-1, &limit), 65534u - 12u);
    EXPECT_EQ(limit, "the limit of 65534 files a database can hold");
}

}  // namespace
