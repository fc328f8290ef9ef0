// The volume listing: the sample catalogue and small catalogues written to
// disk files and compared with their expected printouts, the export file
// read back by Python's csv module, the sort orders, and the screen paged
// with PgDn, PgUp, Home and Q.
#include <algorithm>
#include <cstdio>

#include "common/console/console.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/vollist.h"
#include "tests/decklist/printout.h"
#include "tests/support/state.h"

namespace {

class VollistTest : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        config.printer_width = 80;
        config.page_lines = 60;
        config.left_margin = 0;
        config.page_pause = 0;
        config.date_style = 0;
        set_date_order();
        start_date = fake.today;
        start_time = fake.now;
    }

    // Seven disks: two with the same free space, a label holding a double
    // quote, comment entries with a comment and a category, a category alone,
    // quotes and the separator in comments, a comment too long for the
    // volume's line, and a disk comment replaced by a later entry.
    void load_seven_disks()
    {
        DbBuilder db;
        db.volume("WORK", 1457664, 204800, 12, 2, dos_date(1990, 3, 1))
            .volume("GAMES", 730112, 204800, 5, 1, dos_date(1989, 11, 20))
            .volume("SYSTEM", 362496, 10240, 20, 0, dos_date(1991, 1, 15), 'Y')
            .volume("ARCHIVE \"A\"", 1457664, 0, 310, 4, dos_date(1988, 5, 5))
            .volume("PHOTOS", 1457664, 1000000, 7, 0, dos_date(1992, 12, 31))
            .volume("EMPTY", 362496, 362496, 0, 0, dos_date(1989, 1, 1))
            .volume("MUSIC", 730112, 5000, 9, 1, dos_date(1990, 7, 7))
            .subdir(0, "\\LETTERS");
        db.file("", "", 0, 0, 0, 0, 0, "Old comment, replaced")
            .file("README", "TXT", dos_date(1990, 2, 2), 0, 1000, 0, 0)
            .file("", "", 0, 0, 0, 0, 1, "A subdirectory comment, not the disk's")
            .file("", "", 0, 0, 0, 0, 0, "Current projects, letters", "Work")
            .file("", "", 0, 0, 0, 1, 0, nullptr, "Fun")
            .file("", "", 0, 0, 0, 2, 0, "The \"boot\" disk")
            .file("", "", 0, 0, 0, 4, 0,
                  "Holidays 1985 to 1992: Brittany, the Alps, Tuscany, Scotland and home");
        load(db);
    }

    // Fifty disks, DISK 01 to DISK 50, three screen pages.
    void load_fifty_disks()
    {
        ASSERT_EQ(tables_at_limits(10, 5, 60), 0);
        DbBuilder db;
        for (int i = 1; i <= 50; ++i) {
            char label[12];
            std::snprintf(label, sizeof label, "DISK %02d", i);
            db.volume(label);
        }
        db.file("A", "TXT");
        load(db);
    }

    // V with the sort key and the comments answer, to the disk file NAME.
    // after: keys for what the listing asks on its way (a message's wait).
    void list_to_file(const std::string& keys, const std::string& name, const std::string& after = "")
    {
        fake.type(keys + "D" + name + "\r" + (fake.exists(name) ? "y" : "") + "y" +
                  (config.left_margin > 0 ? "y" : "") + after);
        vollist(0);
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_EQ(out_file, host_stdout());
    }

    // The screen pages drawn, each as the screen showed it just before the
    // next page cleared it.
    std::vector<ScreenModel> pages()
    {
        std::vector<ScreenModel> result;
        const std::string out = fake.output();
        const std::string clear = "\033[2J";
        std::size_t at = out.find(clear);
        while (at != std::string::npos) {
            std::size_t next = out.find(clear, at + clear.size());
            ScreenModel s;
            s.feed(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
            result.push_back(s);
            at = next;
        }
        return result;
    }

    static std::string trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }
    static std::string first_label(const ScreenModel& s) { return s.row(2).substr(0, 11); }
    // The labels of the volume lines on the screen, in order.
    static std::string labels_shown(const ScreenModel& s)
    {
        std::string labels;
        for (int r = 2; r < 24; ++r) {
            std::string row = s.row(r);
            if (row.size() > 71 && row[0] != ' ' && (row[71] == 'N' || row[71] == 'Y'))
                labels += (labels.empty() ? "" : ",") + row.substr(0, row.find_last_not_of(' ', 10) + 1);
        }
        return labels;
    }
};

// The sample catalogue by volume name with its comments, as a disk file with
// headers: one page with its title, then the form feed that ends the print.
TEST_F(VollistTest, SampleCatalogue)
{
    start_sample();
    list_to_file("0y", "VOLUMES.TXT");
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains("Enter option 0,1,2,U, ESC to abort: 0")) << s.text();
    EXPECT_TRUE(s.contains("Print comments? (Y/N): Y")) << s.text();
    expect_printout("vollist_sample.txt", fake.read_file("VOLUMES.TXT"));
}

// Pages of six lines with a margin on an 80-column printer: the comments go
// on lines of their own when the printer's width less the margin has no room
// for them (a category can follow its comment), every page after the first
// begins with a form feed, and the dates are in date style 3.
TEST_F(VollistTest, PagesMarginAndDateStyle3)
{
    load_seven_disks();
    config.page_lines = 6;
    config.left_margin = 4;
    config.date_style = 3;
    set_date_order();
    list_to_file("1y", "PAGES.TXT");
    expect_printout("vollist_pages.txt", fake.read_file("PAGES.TXT"));

    // A wide printer has room for the comments on the volume's line; with
    // page_pause there are no form feeds, and a disk file without headers
    // has no titles at all.
    config.printer_width = 132;
    config.page_pause = 1;
    list_to_file("1y", "PAGES.TXT");
    const std::string wide = fake.read_file("PAGES.TXT");
    EXPECT_EQ(wide.find('\f'), std::string::npos);
    EXPECT_NE(wide.find("     N  Current projects, letters  (Work)\r\n"), std::string::npos) << wide;
    fake.type("1yDPAGES.TXT\rynn");  // replace it, no headers, no margin
    vollist(0);
    EXPECT_EQ(fake.read_file("PAGES.TXT").find("Volume Listing"), std::string::npos);
}

// To the printer: "Ready printer" before the first page, form feeds between
// pages and "\f\r" at the end; with page_pause a pause before every page
// instead of the form feeds.
TEST_F(VollistTest, ToThePrinter)
{
    load_seven_disks();
    config.page_lines = 6;  // the title and four volume lines
    struct Case {
        int page_pause;
        const char* keys;  // a key for each pause
        std::size_t pauses, form_feeds;
    };
    const Case cases[] = {{0, " ", 1, 2}, {1, "  ", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page_pause);
        std::remove(fake.path("PRN.OUT").c_str());
        fake.clear_output();
        config.page_pause = static_cast<uint16_t>(c.page_pause);
        fake.type(std::string("0nP") + c.keys);
        vollist(0);
        EXPECT_EQ(fake.keys_left(), 0u);
        const std::string out = fake.output();
        std::size_t pauses = 0;
        for (std::size_t at = out.find("Ready printer"); at != std::string::npos;
             at = out.find("Ready printer", at + 1))
            ++pauses;
        EXPECT_EQ(pauses, c.pauses);
        const std::string printed = fake.read_file("PRN.OUT");
        EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\f')), c.form_feeds);
        EXPECT_NE(printed.find("page 2"), std::string::npos);
        EXPECT_EQ(printed.substr(printed.size() - 2) == "\f\r", c.page_pause == 0);
    }
}

// The export file: one line per volume, the label always quoted, the date as
// three numbers, the comment and category fields always there; Python's csv
// module reads it back with the same fields on every row.
TEST_F(VollistTest, ExportReadsBackAsCsv)
{
    load_seven_disks();
    config.date_style = 3;  // still numbers in the export
    set_date_order();
    fake.type("UyE,nVOLUMES.CSV\r");
    vollist(0);
    EXPECT_EQ(fake.keys_left(), 0u);
    const std::string csv = fake.read_file("VOLUMES.CSV");
    expect_printout("vollist_export.csv", csv);

    FILE* p = popen(("python3 -c 'import csv,sys\n"
                     "rows = list(csv.reader(open(sys.argv[1], newline=\"\")))\n"
                     "print(len(rows), sorted(set(len(r) for r in rows)))\n"
                     "for r in rows: print(\"|\".join(r))' " +
                     fake.path("VOLUMES.CSV"))
                        .c_str(),
                    "r");
    ASSERT_NE(p, nullptr);
    std::string read_back;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        read_back += buf;
    ASSERT_EQ(pclose(p), 0) << read_back;
    EXPECT_EQ(read_back,
              "7 [11]\n"
              "WORK       |204800|1457664|12|2|1|3|90|N|Current projects, letters|Work\n"
              "GAMES      |204800|730112|5|1|20|11|89|N||Fun\n"
              "SYSTEM     |10240|362496|20|0|15|1|91|Y|The \"boot\" disk|\n"
              "ARCHIVE \"A\"|0|1457664|310|4|5|5|88|N||\n"
              "PHOTOS     |1000000|1457664|7|0|31|12|92|N|Holidays 1985 to 1992: Brittany, the Alps, "
              "Tuscany, Scotland and home|\n"
              "EMPTY      |362496|362496|0|0|1|1|89|N||\n"
              "MUSIC      |5000|730112|9|1|7|7|90|N||\n");
}

// The sort question: each order, 'u' as 'U', ties broken by the label, an
// invalid key asked again, ESC back to the menu.
TEST_F(VollistTest, SortOrders)
{
    load_seven_disks();
    struct Case {
        const char* keys;
        int order;
        const char* labels;
    };
    const Case cases[] = {
        {"0", 0, "ARCHIVE \"A\",EMPTY,GAMES,MUSIC,PHOTOS,SYSTEM,WORK"},
        {"1", 1, "PHOTOS,EMPTY,GAMES,WORK,SYSTEM,MUSIC,ARCHIVE \"A\""},
        {"2", 2, "PHOTOS,SYSTEM,MUSIC,WORK,GAMES,EMPTY,ARCHIVE \"A\""},
        {"u", 37, "WORK,GAMES,SYSTEM,ARCHIVE \"A\",PHOTOS,EMPTY,MUSIC"},
        {"x2", 2, "PHOTOS,SYSTEM,MUSIC,WORK,GAMES,EMPTY,ARCHIVE \"A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fake.clear_output();
        vol_order = 0;
        fake.type(std::string(c.keys) + "nS ");
        vollist(0);
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_EQ(vol_order, c.order);
        std::vector<ScreenModel> p = pages();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(labels_shown(p[0]), c.labels) << p[0].text();
        if (c.keys[0] == 'x') {
            EXPECT_NE(fake.output().find("Invalid sort option"), std::string::npos);
        }
    }
    fake.clear_output();
    fake.type("\x1b");
    vollist(0);
    EXPECT_EQ(vol_order, 2);  // kept
    EXPECT_EQ(fake.output().find("Print comments?"), std::string::npos);
}

// On the screen: the title and headings, the comments on lines of their own
// where the screen has no room, and one page ends with the wait for a key.
TEST_F(VollistTest, OnePageOnTheScreen)
{
    load_seven_disks();
    fake.type("0yS ");
    vollist(0);
    ScreenModel s = screen();
    EXPECT_EQ(trimmed(s.row(0)), "        TEST.DIR Volume Listing 10:00  December 12, 2026          page 1");
    EXPECT_EQ(trimmed(s.row(1)), "  Volume     bytes free   bytes total   files   subdirs   indexed   bootable");
    EXPECT_EQ(trimmed(s.row(11)), "WORK            204800      1457664       12        2     3/ 1/90      N");
    EXPECT_EQ(trimmed(s.row(12)), "     Current projects, letters  (Work)");
    EXPECT_EQ(trimmed(s.row(13)), "Hit any key for main menu...");
    EXPECT_EQ(fake.keys_left(), 0u);
}

// The quick form from the menu: newest first, no questions, the screen.
TEST_F(VollistTest, QuickFormFromTheMenu)
{
    load_seven_disks();
    vol_order = 0;
    fake.type(std::string(1, '\x16') + " ");
    try {
        main_menu();
    } catch (const KeysExhausted&) {
    }
    EXPECT_EQ(vol_order, 2);
    const std::string out = fake.output();
    EXPECT_EQ(out.find("Available sorting options"), std::string::npos);
    EXPECT_EQ(out.find("Print comments?"), std::string::npos);
    EXPECT_EQ(out.find("Output to"), std::string::npos);
    std::vector<ScreenModel> p = pages();
    ASSERT_EQ(p.size(), 3u);  // the menu, the listing, the menu drawn again
    EXPECT_EQ(labels_shown(p[1]), "PHOTOS,SYSTEM,MUSIC,WORK,GAMES,EMPTY,ARCHIVE \"A\"");
    EXPECT_TRUE(p[1].contains("Hit any key for main menu...")) << p[1].text();
    EXPECT_TRUE(p.back().contains("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: "));
}

// Fifty disks on 22-line screen pages: PgUp on the first page is ignored,
// PgDn and PgUp move a page, the End prompt's PgUp shows the page before with
// its number, Home starts again, and Q at a page's question leaves.
TEST_F(VollistTest, ScreenPaging)
{
    load_fifty_disks();
    fake.type("Un");
    fake.type("S");
    fake.keys({KEY_PGUP, 'x', KEY_PGDN, KEY_PGUP, KEY_PGDN, KEY_PGDN, KEY_END, KEY_PGUP, KEY_PGDN, KEY_HOME,
               'q'});
    vollist(0);
    EXPECT_EQ(fake.keys_left(), 0u);
    struct Shown {
        const char* page;
        const char* first;
        const char* prompt;
    };
    const Shown shown[] = {
        {"page 1", "DISK 01", "---Top, PgDn or Q for main menu---"},
        {"page 2", "DISK 23", "---PgUp/PgDn or Q for main menu---"},
        {"page 1", "DISK 01", "---Top, PgDn or Q for main menu---"},
        {"page 2", "DISK 23", "---PgUp/PgDn or Q for main menu---"},
        {"page 3", "DISK 45", "---End, PgUp or Q for main menu---"},
        {"page 2", "DISK 23", "---PgUp/PgDn or Q for main menu---"},
        {"page 3", "DISK 45", "---End, PgUp or Q for main menu---"},
        {"page 1", "DISK 01", "---Top, PgDn or Q for main menu---"},
    };
    std::vector<ScreenModel> p = pages();
    ASSERT_EQ(p.size(), std::size(shown));
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(p[i].row(0).find(shown[i].page), std::string::npos) << p[i].text();
        EXPECT_EQ(first_label(p[i]), std::string(shown[i].first) + "    ");
        const int last_row = shown[i].page[5] == '3' ? 8 : 24;
        EXPECT_EQ(p[i].row(last_row).substr(0, std::strlen(shown[i].prompt)), shown[i].prompt);
    }
    EXPECT_EQ(p[0].row(23).substr(0, 7), "DISK 22");
}

// Ctrl-C offers "Abort printing (Y/N)? " on the current line; Y ends the
// listing at once, N goes on. (A Ctrl-C typed before the listing begins is
// forgotten when the output is ready, so these come after a page.)
TEST_F(VollistTest, StopAsked)
{
    CtrlBreakHandler ctrl_break;
    load_fifty_disks();
    fake.type("UnS");
    fake.keys({KEY_PGDN, KEY_CTRL_C, 'y'});
    vollist(0);
    EXPECT_EQ(fake.keys_left(), 0u);
    ScreenModel s = screen();
    EXPECT_NE(s.row(0).find("page 2"), std::string::npos);
    EXPECT_EQ(trimmed(s.row(2)), "Abort printing (Y/N)? Y");
    EXPECT_FALSE(s.contains("---End")) << s.text();

    fake.clear_output();
    fake.type("UnS");
    fake.keys({KEY_PGDN, KEY_CTRL_C, 'n', KEY_PGDN, 'q'});
    vollist(0);
    EXPECT_EQ(fake.keys_left(), 0u);
    std::vector<ScreenModel> p = pages();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(p[1].contains("Abort printing (Y/N)? N\nDISK 23")) << p[1].text();
    EXPECT_TRUE(p[2].contains("---End, PgUp or Q for main menu---")) << p[2].text();
}

// A failing write or close: "Output error (full disk?)" with a bell and a
// wait, the output back to standard output.
TEST_F(VollistTest, WriteErrors)
{
    load_seven_disks();
    struct Case {
        const char* what;
        HostFaults faults;
    };
    const Case cases[] = {
        {"the title", {.write = 1}},
        {"a volume line", {.write = 12}},
        {"the close", {.close = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        host_faults = c.faults;
        list_to_file("0y", "OUT.TXT", " ");
        host_faults = {};
        EXPECT_EQ(out_file, host_stdout());
        ScreenModel s = screen();
        EXPECT_TRUE(s.contains("Output error (full disk?) - hit any key")) << s.text();
        EXPECT_EQ(s.bells, 1);
    }
}

// More disks than the file table has entries: every disk still has its place
// in the comment map, and the last disk's comment is printed.
TEST_F(VollistTest, CommentMapCoversEveryDisk)
{
    ASSERT_EQ(tables_at_limits(3, 5, 12), 0);
    DbBuilder db;
    for (int i = 0; i < 10; ++i)
        db.volume("DISK " + std::to_string(i));
    db.file("A", "TXT").file("", "", 0, 0, 0, 9, 0, "The last disk");
    load(db);
    fake.type("Uy");
    fake.type("E\tnMAP.TXT\r");
    vollist(0);
    const std::string out = fake.read_file("MAP.TXT");
    EXPECT_NE(out.find("\"DISK 0     \"\t0\t1457664\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\tN\t\t\r\n\"DISK 9     \""), std::string::npos) << out;
    EXPECT_NE(out.find("\tN\tThe last disk\t\r\n"), std::string::npos) << out;
}

}  // namespace
