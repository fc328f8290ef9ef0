// Listings, the backup report and disk covers: whole prints of the sample
// catalogue and of small hand-made catalogues compared with expected files
// character for character, the entry formats and the room rule as tables,
// and the ways a print ends (pages on the screen, abort, full disk, printer).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/listing.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "decklist/startup.h"
#include "tests/decklist/decklist_fixture.h"
#include "tests/support/state.h"

namespace {

std::string source_file(const std::string& relative)
{
    const char* root = std::getenv("FDK_SOURCE");
    return std::string(root ? root : ".") + "/" + relative;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A disk file's text with its CR LF line ends as LF; every line must end in
// CR LF (text mode).
std::string text_of(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
            if (!out.empty() && out.back() == '\r')
                out.pop_back();
        }
        out += bytes[i];
    }
    return out;
}

// Compares a print with its expected file in tests/decklist/expected/.
// FDK_REGENERATE=1 writes the file instead (then read it before committing).
void expect_matches_file(const std::string& name, const std::string& printed)
{
    const std::string path = source_file("tests/decklist/expected/" + name);
    if (std::getenv("FDK_REGENERATE")) {
        std::ofstream(path, std::ios::binary) << printed;
        return;
    }
    const std::string expected = slurp(path);
    ASSERT_FALSE(expected.empty()) << path << " is missing";
    if (printed == expected)
        return;
    std::size_t at = 0;
    while (at < printed.size() && at < expected.size() && printed[at] == expected[at])
        ++at;
    std::size_t line_start = expected.rfind('\n', at);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    ADD_FAILURE() << name << " differs at byte " << at << "\nexpected: "
                  << expected.substr(line_start, expected.find('\n', at) - line_start)
                  << "\nprinted:  " << printed.substr(line_start, printed.find('\n', at) - line_start);
}

// The title line of page n of a listing of TEST.DIR, 80 characters wide.
std::string title(int n)
{
    std::string t = "TEST.DIR Listing  9:05  March 15, 1990              page " + std::to_string(n);
    return t + std::string(80 - t.size(), ' ');
}

// The lines of a text without the empty lines at its end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        lines.push_back(l);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
        lines.pop_back();
    return lines;
}

// How often a text occurs in another.
std::size_t times_in(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ListingTest : public DecklistTest {
protected:
    InDirectory here{fake.cwd};

    void SetUp() override
    {
        ASSERT_EQ(tables_at_limits(400, 40, 40), 0);
        database_name = strdup(fake.path("TEST.DIR").c_str());
        start_date = {1990, 3, 15};
        start_time = {9, 5, 0};
        // The configuration's defaults for printing.
        default_printing();
        config.expert_mode = 0;
        // The sample printer definition.
        ASSERT_EQ(read_printdef(source_file("examples/FDKPRINT.DEF").c_str()), 0) << fake.output();
        printer_loaded = 1;
    }
    void TearDown() override { end_output(); }

    void load_sample()
    {
        fake.write_file("SAMPLE.DIR", slurp(source_file("examples/SAMPLE.DIR")));
        std::free(database_name);
        database_name = strdup(fake.path("SAMPLE.DIR").c_str());
        name_given = 1;
        getfdk();
        ASSERT_EQ(nf, 118u);
        fake.clear_output();
    }

    // Only the given print flags on.
    static void print_only(std::initializer_list<uint16_t*> on)
    {
        for (uint16_t* flag : {&config.print_dup_flag, &config.print_size, &config.print_date,
                               &config.print_time, &config.print_seconds, &config.print_volume,
                               &config.print_subdir, &config.print_lib_name, &config.print_comment,
                               &config.print_category})
            *flag = 0;
        for (uint16_t* flag : on)
            *flag = 1;
    }

    // Runs print_listing(kind) in `columns` columns on the keys typed (the
    // selection and sort answers, then "D", the file name and what follows)
    // and returns the text of OUT.TXT.
    std::string print(int kind, int columns, const std::string& typed)
    {
        std::remove(fake.path("OUT.TXT").c_str());
        print_columns = columns;
        fake.type(typed);
        print_listing(kind);
        EXPECT_EQ(fake.keys_left(), 0u) << screen().text();
        EXPECT_EQ(out_file, host_stdout());
        return text_of(fake.read_file("OUT.TXT"));
    }

    // The lines of a one-column listing of every file, unsorted, without
    // headers.
    std::vector<std::string> entry_lines()
    {
        return lines_of(print(LISTING_COLUMNS, 1, "\r\rDOUT.TXT\rn"));
    }
};

// ---------------------------------------------------------------- whole prints

TEST_F(ListingTest, SampleListingsInOneTwoAndNineColumns)
{
    load_sample();
    // One column with everything the sample configuration prints, by disk,
    // subdirectory and name, a blank line between disks.
    expect_matches_file("sample-1-column.txt", print(LISTING_COLUMNS, 1, "\r3,4,1\rDOUT.TXT\ry\r"));

    // Two columns: name, size, date and time fit 38 characters.
    print_only({&config.print_size, &config.print_date, &config.print_time, &config.print_comment,
                &config.print_category});
    expect_matches_file("sample-2-columns.txt", print(LISTING_COLUMNS, 2, "\r3,4,1\rDOUT.TXT\ry\r"));

    // Nine columns of 7 characters: 9 x 9 - 2 = 79 characters a row. By
    // name and extension; two blank lines where the name changes.
    print_only({});
    expect_matches_file("sample-9-columns.txt", print(LISTING_COLUMNS, 9, "\r1,2\rDOUT.TXT\ry2\r"));
}

TEST_F(ListingTest, SampleCoversInTheSampleDefinitionsBox)
{
    load_sample();
    // By disk and subdirectory, the keys shown: a blank line between
    // subdirectories. (A name added as a third key would be a group key too.)
    print_only({&config.print_size, &config.print_comment, &config.print_category});
    expect_matches_file("sample-covers.txt", print(LISTING_COVERS, 2, "\r\rDOUT.TXT\ryy\r"));
}

// Each cover's title carries its disk's comments, also when the comment
// entries sort before the disk's first file (they are not printed as
// entries), and a cover without headers is the box and the files alone.
TEST_F(ListingTest, CoverTitlesAndComments)
{
    DbBuilder db;
    db.volume("ONE", 720000, 1000, 1, 0, dos_date(1989, 2, 3))
        .volume("TWO", 1457664, 700000, 1, 1, dos_date(1990, 11, 30))
        .subdir(1, "\\SUB")
        .file("", "", 0, 0, 0, 0, 0, "First disk")
        .file("A", "TXT", 0, 0, 100, 0)
        .file("", "", 0, 0, 0, 1, 0, "Second disk")
        .file("", "", 0, 0, 0, 1, 0, "and a second line")
        .file("B", "TXT", 0, 0, 200, 1)
        .file("C", "TXT", 0, 0, 300, 1, 1);
    load(db);
    print_only({&config.print_size});
    printer.cover_length = 12;
    printer.cover_width = 30;
    printer.cover_margin = 0;
    // Keys 3, 4 and 1: the comment entries (no name) come first on each disk.
    std::string covers = print(LISTING_COVERS, 1, "\r1\rDOUT.TXT\ry0\r");
    const std::string box = "+----------------------------+\n";
    const std::string empty = "|                            |\n";
    auto row = [](const std::string& s) { return "| " + s + std::string(26 - s.size(), ' ') + " |\n"; };
    // Title lines are cut at the 26 characters inside the box.
    EXPECT_EQ(covers, box + row("ONE          720K, 1K free") + row("2/ 3/89  1 files") + empty +
                          row("First disk") + empty + row("  A        TXT     100") + empty + empty +
                          empty + empty + box + "\f" +
                          box + row("TWO          1457K, 700K f") + row("11/30/90  1 files,  1 subd") +
                          empty + row("Second disk") + empty + row("and a second line") + empty +
                          row("  B        TXT     200") + row("  C        TXT     300") + empty + box + "\f\f");

    // No headers: no title, no control strings; the box stays.
    covers = print(LISTING_COVERS, 1, "\r1\rDOUT.TXT\rn0\r");
    EXPECT_EQ(covers.substr(0, 2 * box.size()), box + row("  A        TXT     100"));
    EXPECT_EQ(covers.back(), '\f');  // the cover advance; no deinit string
    EXPECT_NE(covers.substr(covers.size() - 2), "\f\f");
}

// Every field of an entry at once, in a narrow listing: long subdirectory
// and library names are cut at the column, never written past it.
TEST_F(ListingTest, EveryFieldInANarrowListing)
{
    DbBuilder db;
    db.volume("WORK", 1457664, 20480, 6, 2, dos_date(1990, 1, 2))
        .subdir(0, "\\PROJECTS\\A_VERY_LONG_DIRECTORY_NAME\\AND_ANOTHER_ONE")
        .subdir(0, "\\DOC")
        .file("", "", 0, 0, 0, 0, 0, "The work disk")
        .file("", "", 0, 0, 0, 0, 2, "Manuals and notes")
        .file("SRC", "ZIP", dos_date(1989, 12, 31), dos_time(23, 59, 58), 123456, 0, 1, "Sources")
        .file("MAIN", "C", dos_date(1989, 12, 30), dos_time(0, 0, 0), 4096, 0x8000, 2, nullptr, "Code")
        .file("MAIN", "C", dos_date(1980, 1, 1), dos_time(7, 8, 10), 4000, 0, 2, "An older copy")
        .file("README", "", dos_date(2079, 9, 9), dos_time(12, 30, 2), 99999999, 0, 2,
              "A comment far too long to fit on any line of this narrow listing", "Documentation");
    load(db);
    config.printer_width = 60;
    config.left_margin = 4;
    config.date_style = 3;
    set_date_order();
    config.print_dup_flag = 1;
    expect_matches_file("every-field.txt", print(LISTING_COLUMNS, 1, "\r\rDOUT.TXT\ryy"));
}

// The backup report lists the checked disk's files whose newest copy on
// another disk is older, or that have no copy elsewhere.
TEST_F(ListingTest, BackupReport)
{
    const uint16_t d = dos_date(1990, 6, 1), t = dos_time(12, 0, 0);
    DbBuilder db;
    db.volume("WORK").volume("BACKUP1").volume("BACKUP2")
        .file("SAME", "TXT", d, t, 10, 0)            // same date and time elsewhere: backed up
        .file("SAME", "TXT", d, t, 10, 1)
        .file("NEWER", "TXT", d, t, 20, 0)           // a later copy elsewhere: backed up
        .file("NEWER", "TXT", dos_date(1990, 6, 2), t, 20, 2)
        .file("LATER", "DOC", d, t, 30, 0)           // a later time on the same date: backed up
        .file("LATER", "DOC", d, dos_time(12, 0, 2), 30, 1)
        .file("OLDER", "TXT", d, t, 40, 0)           // only older copies elsewhere: listed
        .file("OLDER", "TXT", d, dos_time(11, 59, 58), 40, 1)
        .file("OLDER", "TXT", dos_date(1990, 5, 1), t, 40, 2)
        .file("ALONE", "COM", d, t, 50, 0)           // no copy elsewhere: listed
        .file("ALONE", "EXE", d, t, 50, 1)           // another extension is no copy
        .file("TWICE", "BAT", d, t, 60, 0)           // the newer of two on the checked disk
        .file("TWICE", "BAT", dos_date(1990, 7, 1), t, 60, 0)
        .file("TWICE", "BAT", dos_date(1990, 6, 15), t, 60, 1)
        .file("OTHER", "TXT", d, t, 70, 1);          // not on the checked disk
    load(db);
    print_only({&config.print_size, &config.print_date, &config.print_time, &config.print_volume});
    // B's dialogue: the disk, the selection; no sort or blank-lines question.
    std::string report = print(LISTING_BACKUPS, 1, "work\r\rDOUT.TXT\ry");
    expect_matches_file("backup-report.txt", report);
    EXPECT_NE(fake.output().find("Enter name (no wildcards) of disk to check for backups: "),
              std::string::npos);
    EXPECT_EQ(checked_disk, 0u);
    EXPECT_EQ(backup_check, 1);
    EXPECT_EQ(fake.output().find("blank lines"), std::string::npos);

    fake.clear_output();
    fake.type("NONE\r ");
    print_listing(LISTING_BACKUPS);
    EXPECT_TRUE(screen().contains("Disk not found in database - hit any key"));
}

// ---------------------------------------------------------------- entry formats

TEST_F(ListingTest, DatesTimesAndFlags)
{
    DbBuilder db;
    db.volume("WORK").file("REPORT", "DOC", dos_date(1989, 3, 7), dos_time(13, 5, 8), 1234, 0, 0)
        .file("BAD", "", 0x01EF, 0, 0, 0, 0);  // month 15 of 1980, day 15
    load(db);
    struct Case {
        const char* what;
        int style;
        std::initializer_list<uint16_t*> flags;
        const char* report;  // the first entry
        const char* bad;     // the second
    };
    const Case cases[] = {
        {"name only", 0, {}, "REPORT   DOC", "BAD         "},
        {"size", 0, {&config.print_size}, "REPORT   DOC    1234", "BAD                0"},
        {"mm/dd/yy", 0, {&config.print_date}, "REPORT   DOC   3/ 7/89", "BAD           15/15/80"},
        {"dd/mm/yy", 1, {&config.print_date}, "REPORT   DOC   7/ 3/89", "BAD           15/15/80"},
        {"yy/mm/dd", 2, {&config.print_date}, "REPORT   DOC  89/ 3/ 7", "BAD           80/15/15"},
        {"dd-Mon-yy", 3, {&config.print_date}, "REPORT   DOC   7-Mar-89", "BAD           15-ill-80"},
        {"time", 0, {&config.print_time}, "REPORT   DOC  13:05", "BAD            0:00"},
        {"time and seconds", 0, {&config.print_time, &config.print_seconds}, "REPORT   DOC  13:05:08",
         "BAD            0:00:00"},
        {"seconds need the time", 0, {&config.print_seconds}, "REPORT   DOC", "BAD         "},
        {"volume", 0, {&config.print_volume}, "REPORT   DOC  WORK       ", "BAD           WORK       "},
        {"subdirectory", 0, {&config.print_subdir}, "REPORT   DOC Root", "BAD          Root"},
        {"duplicate flag", 0, {&config.print_dup_flag, &config.print_size}, "REPORT   DOC     1234",
         "BAD                 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print_only(c.flags);
        config.date_style = static_cast<uint16_t>(c.style);
        set_date_order();
        std::vector<std::string> lines = entry_lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.report);
        EXPECT_EQ(lines[1], c.bad);
    }
}

// Comment entries of subdirectories and volumes: a title word and the name
// in the place of the file name, or the title alone when the name is printed
// in its own field.
TEST_F(ListingTest, CommentEntries)
{
    DbBuilder db;
    db.volume("GAMES").subdir(0, "\\ARCADE").subdir(0, "\\A_LONGER_NAME")
        .file("", "", 0, 0, 0, 0, 0, "All the games")
        .file("", "", 0, 0, 0, 0, 1, "Fast ones")
        .file("", "", 0, 0, 0, 0, 2, "Slow ones");
    load(db);
    struct Case {
        const char* what;
        std::initializer_list<uint16_t*> flags;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // W' = 12: the names take the whole field.
        {"names only", {&config.print_comment},
         {"GAMES         All the games", "\\ARCADE       Fast ones", "\\A_LONGER_NA  Slow ones"}},
        // W' = 30: room for "Subdirectory" and the name; "Volume label" after 23.
        {"with size and date", {&config.print_size, &config.print_date, &config.print_comment},
         {"Volume label GAMES              All the games",
          "Subdirectory \\ARCADE            Fast ones",
          "Subdirectory \\A_LONGER_NAME     Slow ones"}},
        {"names in their own fields", {&config.print_volume, &config.print_subdir},
         {"Volume label  GAMES       Root", "Subdirectory  GAMES       \\ARCADE",
          "Subdirectory  GAMES       \\A_LONGER_NAME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        print_only(c.flags);
        EXPECT_EQ(entry_lines(), c.lines);
    }
}

// Where a comment and a category go: on the entry's line when one_line is
// set and they fit (or are cut with truncate_lines), else on lines of their
// own, cut at the column there too.
TEST_F(ListingTest, CommentAndCategoryRoom)
{
    DbBuilder db;
    db.volume("WORK")
        .file("SHORT", "TXT", 0, 0, 0, 0, 0, "Fits", "Misc")
        .file("LONG", "TXT", 0, 0, 0, 0, 0, "This comment is much longer than the column", "Category");
    load(db);
    config.printer_width = 40;  // one column of 40
    print_only({&config.print_comment, &config.print_category});
    struct Case {
        const char* what;
        int one_line, truncate;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"own lines", 0, 0,
         {"SHORT    TXT", "  Fits", "  (Misc)", "LONG     TXT",
          "  This comment is much longer than the c", "  (Category)"}},
        {"one line where it fits", 1, 0,
         {"SHORT    TXT  Fits  (Misc)", "LONG     TXT",
          "  This comment is much longer than the c", "  (Category)"}},
        // The category follows the comment's full length, so after a cut
        // comment it has no room left.
        {"truncated", 1, 1, {"SHORT    TXT  Fits  (Misc)", "LONG     TXT  This comment is much longe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.one_line = static_cast<uint16_t>(c.one_line);
        config.truncate_lines = static_cast<uint16_t>(c.truncate);
        EXPECT_EQ(entry_lines(), c.lines);
    }

    // A category that is cut keeps its closing parenthesis.
    config.one_line = 1;
    config.truncate_lines = 1;
    print_only({&config.print_category});
    db = DbBuilder();
    db.volume("WORK").file("A", "", 0, 0, 0, 0, 0, nullptr, "Word Processing and Desktop Publishing");
    load(db);
    EXPECT_EQ(entry_lines(), std::vector<std::string>{"A             (Word Processing and Desk)"});
}

// A comment or category that the database holds as an empty line is there
// all the same: it takes its room (on the entry's line its blanks, else a
// line of its own, left empty); a disk's empty comment gives its cover an
// empty comment line, and the comments after it still follow.
TEST_F(ListingTest, EmptyCommentsAndCategories)
{
    DbBuilder db;
    db.volume("WORK")
        .file("A", "TXT", 0, 0, 0, 0, 0, "", "Misc")
        .file("B", "TXT", 0, 0, 0, 0, 0, "Note", "")
        .file("C", "TXT", 0, 0, 0, 0, 0, nullptr, nullptr);
    load(db);
    config.printer_width = 20;  // one column of 20
    print_only({&config.print_comment, &config.print_category});
    struct Case {
        const char* what;
        int one_line;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Nothing of length 0 is written, not even the parentheses.
        {"own lines", 0, {"A        TXT", "", "  (Misc)", "B        TXT", "  Note", "", "C        TXT"}},
        // A's category finds 12 + 2 characters before it: 4 + 4 more do not
        // fit in 20, so it goes on a line of its own; so does B's after
        // "  Note".
        {"one line", 1, {"A        TXT", "  (Misc)", "B        TXT  Note", "", "C        TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.one_line = static_cast<uint16_t>(c.one_line);
        config.truncate_lines = 0;
        EXPECT_EQ(entry_lines(), c.lines);
    }

    db = DbBuilder();
    db.volume("WORK", 720000, 1000, 1, 0, dos_date(1989, 2, 3))
        .file("", "", 0, 0, 0, 0, 0, "")
        .file("", "", 0, 0, 0, 0, 0, "Second line")
        .file("A", "TXT", 0, 0, 100, 0);
    load(db);
    print_only({});
    printer.cover_length = 12;
    printer.cover_width = 30;
    printer.cover_margin = 0;
    std::vector<std::string> cover = lines_of(print(LISTING_COVERS, 1, "\r\rDOUT.TXT\ry0\r"));
    ASSERT_GE(cover.size(), 9u);
    EXPECT_EQ(cover[1], "| WORK         720K, 1K free |");
    EXPECT_EQ(cover[4], "|                            |");  // the empty comment
    EXPECT_EQ(cover[5], "|                            |");
    EXPECT_EQ(cover[6], "| Second line                |");
    EXPECT_EQ(cover[8], "|   A        TXT             |");
}

// ---------------------------------------------------------------- pages

// Fifty files, every second one with a comment on a line of its own, in 2
// columns on pages of 10 lines: the title and the headings leave 8 lines a
// column, which hold 5 entries, so 10 a page and five pages.
class PagedListingTest : public ListingTest {
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        DbBuilder db;
        db.volume("WORK");
        for (int i = 0; i < 50; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, "FILE%02d", i);
            db.file(name, "TXT", 0, 0, 0, 0, 0, i % 2 ? "odd" : nullptr);
        }
        load(db);
        config.page_lines = 10;
        print_only({&config.print_comment});
        config.one_line = 0;
    }
};

TEST_F(PagedListingTest, PagesAndColumns)
{
    std::string text = print(LISTING_COLUMNS, 2, "\r\rDOUT.TXT\ry");
    // Four form feeds between five pages of ten lines, numbered 1 to 5.
    std::vector<std::string> pages;
    for (std::size_t at = 0, ff; at <= text.size(); at = ff + 1) {
        ff = text.find('\f', at);
        if (ff == std::string::npos)
            ff = text.size();
        pages.push_back(text.substr(at, ff - at));
    }
    // The sample definition's deinit string is a form feed too: a fifth, empty page.
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[5], "");
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        std::vector<std::string> l;
        std::stringstream s(pages[p]);
        for (std::string x; std::getline(s, x);)
            l.push_back(x);
        ASSERT_EQ(l.size(), 10u);
        EXPECT_EQ(l[0], title(p + 1));
        EXPECT_EQ(l[1].substr(0, 12), "  File name ");
    }
    // An entry and its comment line stay together: FILE05's comment would
    // be the ninth line of the first column, so FILE05 begins the second.
    std::vector<std::string> first = lines_of(pages[0]);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[8].substr(0, 13), "FILE04   TXT ");
    EXPECT_EQ(first[9], std::string(41, ' ') + "  odd");
    EXPECT_EQ(first[2].substr(41), "FILE05   TXT");
    EXPECT_EQ(first[3].substr(41), "  odd");
}

TEST_F(PagedListingTest, OnTheScreen)
{
    struct Case {
        const char* what;
        int page_pause, expert;
        std::size_t form_feeds;
        bool waits;
    };
    const Case cases[] = {
        {"form feeds between pages", 0, 0, 4, true},
        {"no form feeds when pausing", 1, 0, 0, true},
        {"expert mode does not wait", 0, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.page_pause = static_cast<uint16_t>(c.page_pause);
        config.expert_mode = static_cast<uint16_t>(c.expert);
        fake.clear_output();
        print_columns = 2;
        fake.type(c.waits ? "\r\rS " : "\r\rS");
        print_listing(LISTING_COLUMNS);
        EXPECT_EQ(fake.keys_left(), 0u);
        std::string out = fake.output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), static_cast<long>(c.form_feeds));
        EXPECT_NE(out.find("page 5"), std::string::npos);
        EXPECT_EQ(out.find("Ready printer"), std::string::npos);  // no pause on the screen
        EXPECT_EQ(out.find("Hit any key for main menu...") != std::string::npos, c.waits);
        EXPECT_EQ(out_file, host_stdout());
    }
}

// Ctrl-C during the print: Y stops after the current row, the last page is
// not printed, and the deinitialisation string is still sent; N goes on.
TEST_F(PagedListingTest, AbortAfterCtrlC)
{
    host_set_break_handler(console_break_handler);
    print_columns = 2;
    // After the dialogue, two Ctrl-C typed while the print runs: each is seen
    // at the next row's check.
    fake.type("\r\rDOUT.TXT\ry");
    fake.keys({KEY_CTRL_C, 'n', KEY_CTRL_C, 'y'});
    print_listing(LISTING_COLUMNS);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_EQ(print_aborted, 1);
    std::string text = text_of(fake.read_file("OUT.TXT"));
    // The first Ctrl-C is seen at the first row's check and answered N, the
    // second at the second row's and answered Y: two rows, then the deinit.
    EXPECT_EQ(text, title(1) + "\n  File name " + std::string(29, ' ') +
                        "  File name \nFILE00   TXT" + std::string(29, ' ') + "FILE05   TXT\n\f");
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains("Abort printing (Y/N)? Y")) << s.text();
    EXPECT_EQ(out_file, host_stdout());
    host_set_break_handler(nullptr);
}

// ---------------------------------------------------------------- layout and ends

TEST_F(ListingTest, LayoutThatLeavesNoColumn)
{
    DbBuilder db;
    db.volume("WORK").file("A", "TXT");
    load(db);
    struct Case {
        const char* what;
        int columns;
        uint16_t width, margin;
    };
    const Case cases[] = {
        {"no columns", 0, 80, 0},
        {"negative columns", -3, 80, 0},
        {"margin as wide as the printer", 2, 80, 80},
        {"columns of no width", 30, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        config.printer_width = c.width;
        config.left_margin = c.margin;
        print_columns = c.columns;
        fake.type(" ");
        print_listing(LISTING_COLUMNS);
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_TRUE(screen().contains("Page too narrow for " + std::to_string(c.columns) + " columns"));
    }
    // The most columns that fit: 27 of one character on 80 (27 x 3 - 2 = 79).
    config.printer_width = 80;
    config.left_margin = 0;
    print_only({});
    EXPECT_EQ(lines_of(print(LISTING_COLUMNS, 27, "\r\rDOUT.TXT\ry"))[2], "A");
}

// A page whose column cannot hold the titles, the headings and the tallest
// entry is refused before anything is printed; one line more prints every
// line of the entry.
TEST_F(ListingTest, PageTooShortForAnEntry)
{
    DbBuilder db;
    db.volume("ONE")
        .file("", "", 0, 0, 0, 0, 0, "Disk comment")
        .file("A", "TXT", 0, 0, 0, 0, 0, "Its comment", "Cat");
    load(db);
    print_only({&config.print_comment, &config.print_category});
    printer.cover_width = 30;
    printer.cover_margin = 0;
    struct Case {
        const char* what;
        int kind;
        int one_line, truncate;
        unsigned length;     // page_lines, or the cover length
        const char* typed;   // up to the headers answer
        const char* needed;  // the refusal, or "" when it prints
        const char* last;    // then how the entry's last line begins
    };
    const Case cases[] = {
        {"comment and category on lines of their own", LISTING_COLUMNS, 0, 0, 4, "\r\rDOUT.TXT\ry",
         "Page too short: 5 lines needed", ""},
        {"room for all of them", LISTING_COLUMNS, 0, 0, 5, "\r\rDOUT.TXT\ry", "", "  (Cat)"},
        {"without headers", LISTING_COLUMNS, 0, 0, 2, "\r\rDOUT.TXT\rn", "Page too short: 3 lines needed", ""},
        {"without headers, room", LISTING_COLUMNS, 0, 0, 3, "\r\rDOUT.TXT\rn", "", "  (Cat)"},
        {"a page of one line", LISTING_COLUMNS, 1, 1, 1, "\r\rDOUT.TXT\ry", "Page too short: 3 lines needed",
         ""},
        {"truncated lines stay on the entry's line", LISTING_COLUMNS, 1, 1, 3, "\r\rDOUT.TXT\ry", "",
         "A        TXT  Its comment  (Cat)"},
        {"backup report's second title", LISTING_BACKUPS, 0, 0, 5, "one\r\rDOUT.TXT\ry",
         "Page too short: 6 lines needed", ""},
        {"backup report, room", LISTING_BACKUPS, 0, 0, 6, "one\r\rDOUT.TXT\ry", "", "  (Cat)"},
        {"cover with the disk's comment", LISTING_COVERS, 0, 0, 9, "\r\rDOUT.TXT\ry",
         "Page too short: 10 lines needed", ""},
        {"cover, room", LISTING_COVERS, 0, 0, 10, "\r\rDOUT.TXT\ry0\r", "", "|   (Cat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.one_line = static_cast<uint16_t>(c.one_line);
        config.truncate_lines = static_cast<uint16_t>(c.truncate);
        config.page_lines = static_cast<uint16_t>(c.length);
        printer.cover_length = static_cast<uint8_t>(c.length);
        fake.clear_output();
        const bool refused = c.needed[0] != '\0';
        std::vector<std::string> lines =
            lines_of(print(c.kind, 1, std::string(c.typed) + (refused ? " " : "")));
        if (refused) {
            EXPECT_TRUE(screen().contains(c.needed)) << screen().text();
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_FALSE(screen().contains("Page too short"));
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&c](const std::string& l) { return l.rfind(c.last, 0) == 0; }),
                  lines.end())
            << ::testing::PrintToString(lines);
    }

    // What the entries hold decides, not what they might hold: entries
    // without a comment or category take one line each, and a page of the
    // title, the headings and one entry is enough.
    DbBuilder plain;
    plain.volume("ONE").file("A", "TXT").file("B", "TXT");
    load(plain);
    config.one_line = 0;
    config.page_lines = 3;
    fake.clear_output();
    std::vector<std::string> lines = lines_of(print(LISTING_COLUMNS, 1, "\r\rDOUT.TXT\ry"));
    EXPECT_FALSE(screen().contains("Page too short"));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("A ", 0) == 0; }),
              lines.end())
        << ::testing::PrintToString(lines);
}

// Unsorted listings never ask for blank lines; sorted ones ask with a
// default that depends on the first key, and write that many at a change.
TEST_F(ListingTest, BlankLinesAtGroupChanges)
{
    DbBuilder db;
    db.volume("ONE").volume("TWO").file("B", "TXT", 0, 0, 0, 1).file("A", "TXT", 0, 0, 0, 0)
        .file("C", "COM", 0, 0, 0, 1);
    load(db);
    print_only({});
    struct Case {
        const char* what;
        const char* typed;
        const char* asked;  // the blank-lines question with its default, or ""
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"unsorted", "\r\rDOUT.TXT\rn", "", {"B        TXT", "A        TXT", "C        COM"}},
        {"by disk: one blank line", "\r3\rDOUT.TXT\rn\r", ": 1", {"A        TXT", "", "B        TXT", "C        COM"}},
        {"by disk, three asked", "\r3\rDOUT.TXT\rn3\r", ": 1",
         {"A        TXT", "", "", "", "B        TXT", "C        COM"}},
        {"by name: none", "\r1\rDOUT.TXT\rn\r", ": 0", {"A        TXT", "B        TXT", "C        COM"}},
        {"by extension: only the first key counts", "\r2,-1\rDOUT.TXT\rn\r", ": 1",
         {"C        COM", "", "B        TXT", "A        TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        EXPECT_EQ(lines_of(print(LISTING_COLUMNS, 1, c.typed)), c.lines);
        std::string question = "How many blank lines do you want when first sort key changes? ";
        std::size_t at = fake.output().find(question);
        if (*c.asked)
            EXPECT_EQ(fake.output().substr(at + question.size(), 3), c.asked);
        else
            EXPECT_EQ(at, std::string::npos);
    }
}

// A full disk ends the print with "Output error (full disk?)" on the bottom
// line; the menu comes back whole.
TEST_F(ListingTest, FullDisk)
{
    load_sample();
    fake.type("1\r\r\rDOUT.TXT\ry");
    host_faults.write = 200;
    fake.type(" ");  // the message's key
    fake.type("\x11");
    try {
        main_menu();
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(fake.keys_left(), 0u);
    std::string out = fake.output();
    std::size_t error = out.find("Output error (full disk?)");
    ASSERT_NE(error, std::string::npos) << out;
    EXPECT_LT(out.rfind("\033[25;1H", error), error);  // on the bottom line
    std::size_t menu = out.find("Options: 1,2,...,9", error);
    EXPECT_NE(menu, std::string::npos);
    EXPECT_NE(out.find("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ", menu), std::string::npos);
    EXPECT_EQ(out_file, host_stdout());
    host_faults = {};

    // A close that fails is an output error too.
    fake.clear_output();
    host_faults.close = 2;  // the first close is the overwrite check's
    print_columns = 1;
    fake.type("\r\rDOUT.TXT\ryy ");
    print_listing(LISTING_COLUMNS);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_TRUE(screen().contains("Output error (full disk?) - hit any key"));
    EXPECT_EQ(out_file, host_stdout());
}

// To the printer: "Ready printer" first, then the initialisation string,
// the pages and the deinitialisation string.
TEST_F(ListingTest, ToThePrinter)
{
    DbBuilder db;
    db.volume("WORK").file("A", "TXT").file("B", "TXT");
    load(db);
    printer.listing_init = {};
    printer.listing_init.bytes[0] = 2;
    printer.listing_init.bytes[1] = 27;
    printer.listing_init.bytes[2] = 'E';
    print_only({});
    config.page_lines = 4;
    print_columns = 1;
    fake.type("\r\rP ");
    print_listing(LISTING_COLUMNS);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_TRUE(screen().contains("Output to Printer, Screen or Disk (P/S/D)? P"));
    EXPECT_NE(fake.output().find("Ready printer"), std::string::npos);
    EXPECT_EQ(text_of(fake.read_file("PRN.OUT")),
              "\x1b" "E" + title(1) + "\n  File name \nA        TXT\nB        TXT\n\f");
}

// A page that the entries fill exactly is the last page: no empty page
// follows it; one entry more begins a second page.
TEST_F(ListingTest, PageExactlyFull)
{
    print_only({});
    config.page_lines = 10;  // the title, the headings and 8 entries
    for (int count : {8, 9}) {
        SCOPED_TRACE(count);
        DbBuilder db;
        db.volume("WORK");
        for (int i = 0; i < count; ++i)
            db.file("F" + std::to_string(i), "TXT");
        load(db);
        std::string text = print(LISTING_COLUMNS, 1, "\r\rDOUT.TXT\ry");
        // Form feeds: one between pages, and the deinit string's at the end.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), count == 8 ? 1 : 2);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), count == 8 ? 10 : 20);
        const std::string end = count == 8 ? "F7       TXT\n\f" : "F8       TXT\n\n\n\n\n\n\n\n\f";
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
    }
}

// Nine columns on a narrow printer: columns of 2 characters, 4 apart, and a
// title cut to the 34 characters the columns fill.
TEST_F(ListingTest, NineColumnsOnANarrowPrinter)
{
    DbBuilder db;
    db.volume("WORK");
    for (int i = 0; i < 20; ++i)
        db.file("N" + std::to_string(i % 10), "TXT");
    load(db);
    print_only({});
    config.printer_width = 40;
    config.page_lines = 5;  // the title, the headings and 3 entries a column
    std::vector<std::string> lines = lines_of(print(LISTING_COLUMNS, 9, "\r\rDOUT.TXT\ry"));
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "TEST.DIR Listing  9:05  March 15, ");
    EXPECT_EQ(lines[1], std::string(26, ' '));  // seven headings "  "
    EXPECT_EQ(lines[2], "N0  N3  N6  N9  N2  N5  N8");
    EXPECT_EQ(lines[3], "N1  N4  N7  N0  N3  N6  N9");
    EXPECT_EQ(lines[4], "N2  N5  N8  N1  N4  N7");
    EXPECT_EQ(lines[5], "\f");  // the deinit string
}

// With page_pause the printer pauses for "Ready printer" before every page
// and no form feed is written between pages; covers pause the same way when
// their page advance is the single byte 00h, and send no advance.
TEST_F(ListingTest, PrinterPausesInsteadOfFormFeeds)
{
    DbBuilder db;
    db.volume("ONE").volume("TWO").file("A", "TXT", 0, 0, 1, 0).file("B", "TXT", 0, 0, 2, 0)
        .file("C", "TXT", 0, 0, 3, 0).file("D", "TXT", 0, 0, 4, 1);
    load(db);
    print_only({});
    printer.deinit = {};
    config.page_lines = 4;  // two entries a page
    config.page_pause = 1;
    print_columns = 1;
    fake.type("\r\rP  ");  // a key for each of the two pauses
    print_listing(LISTING_COLUMNS);
    EXPECT_EQ(fake.keys_left(), 0u);
    std::string out = fake.output();
    EXPECT_EQ(times_in(out, "Ready printer"), 2u);
    std::string printed = text_of(fake.read_file("PRN.OUT"));
    EXPECT_EQ(printed.find('\f'), std::string::npos) << printed;
    EXPECT_NE(printed.find("page 2"), std::string::npos);

    std::remove(fake.path("PRN.OUT").c_str());
    config.page_pause = 0;
    printer.cover_advance = {};
    printer.cover_advance.bytes[0] = 1;  // the single byte 00h
    printer.cover_length = 10;
    printer.cover_width = 30;
    fake.clear_output();
    fake.type("\r\rP\r  ");  // a pause before each of the two covers
    print_listing(LISTING_COVERS);
    EXPECT_EQ(fake.keys_left(), 0u);
    out = fake.output();
    EXPECT_EQ(times_in(out, "Ready printer"), 2u);
    printed = text_of(fake.read_file("PRN.OUT"));
    EXPECT_EQ(printed.find('\f'), std::string::npos);
    EXPECT_EQ(printed.find('\0'), std::string::npos);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 20);  // two covers of 10 lines
}

}  // namespace
