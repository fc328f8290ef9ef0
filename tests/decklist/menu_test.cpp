// DECKLIST's main menu driven by scripted keys, read back as the screen a
// person would see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/sort.h"
#include "tests/decklist/decklist_fixture.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"
#include "tests/support/screen_model.h"

namespace {

class MenuTest : public ::testing::Test {
protected:
    FakeHost fake;
    // Declared after fake, because members are built in declaration order and this one reads
    // fake.cwd.
    InDirectory here{fake.cwd};  // names typed without a directory land there

    void SetUp() override
    {
        // The tables are sized to 100 files, 10 subdirectories and 10 disks, the limits the
        // statistics screen later prints as "(100 max)" and "(10 max)"; a nonzero result stops the
        // test here.
        ASSERT_EQ(tables_at_limits(100, 10, 10), 0);
        // strdup gives database_name its own copy of the path, which the statistics screen prints
        // and a later "g" command replaces.
        database_name = strdup(fake.path("FILEDECK.DIR").c_str());
        // The page of the configuration's defaults, whatever an earlier test
        // left.
        config.printer_width = 80;
        config.page_lines = 60;
        config.left_margin = 0;
        config.page_pause = 0;
        // Every print_ flag is cleared, so a listing's columns never depend on what an earlier
        // test switched on.
        for (uint16_t* flag : {&config.print_dup_flag, &config.print_size, &config.print_date,
                               &config.print_time, &config.print_seconds, &config.print_volume,
                               &config.print_subdir, &config.print_lib_name, &config.print_comment,
                               &config.print_category})
            *flag = 0;
    }

    void load_sample()
    {
        // Two disks, WORK and GAMES, a subdirectory \UTIL and two files. B's trailing arguments
        // differ from A's defaults, and the listing check at the end of the print test expects B
        // and A on separate disks.
        DbBuilder db;
        db.volume("WORK").volume("GAMES").subdir(0, "\\UTIL").file("A", "TXT").file("B", "COM", 0, 0,
                                                                                    0, 1, 0);
        fake.write_file("FILEDECK.DIR", db.bytes());
        // name_given is set before getfdk reads the catalogue; the load must leave nf, the file
        // count, at 2, or the test stops.
        name_given = 1;
        getfdk();
        ASSERT_EQ(nf, 2u);
    }

    // Runs the menu on the keys typed, ending with ^Q; returns the screen.
    ScreenModel run(const std::string& typed)
    {
        // The appended ^Q ends the menu by itself, so every test using run finishes at the quit.
        fake.type(typed + "\x11");
        // status stays -1 unless a ProgramExit is caught, so a menu that returned any other way
        // fails the check below.
        int status = -1;
        try {
            main_menu();
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 0);
        // No keys left means the ^Q was read last and no typed key went unread.
        EXPECT_EQ(fake.keys_left(), 0u);
        ScreenModel s;
        s.feed(fake.output());
        return s;
    }

    // The screen as it stood just before the closing ^Q.
    ScreenModel before_quit(const std::string& typed)
    {
        // Without a ^Q the menu runs until the FakeHost runs out of keys and throws KeysExhausted,
        // so the screen is the one left waiting at that point.
        fake.type(typed);
        try {
            main_menu();
        } catch (const KeysExhausted&) {
        }
        // ScreenModel replays all output since the last clear_output, so it shows only what is
        // still visible, not text drawn and later erased.
        ScreenModel s;
        s.feed(fake.output());
        return s;
    }
};

TEST_F(MenuTest, ShowsTheMenuAndThePrompt)
{
    // With no keys typed, the menu draws itself and stops at its prompt.
    ScreenModel s = before_quit("");
    EXPECT_EQ(s.row(0).rfind("Options: 1,2,...,9 - 1-9 column printing    O - change cOnfiguration info", 0), 0u);
    EXPECT_EQ(s.row(5).rfind("         L - Disk Labels                    X - toggle eXpert mode", 0), 0u);
    // The prompt is 40 characters long, so the cursor waits at column 40 of row 7, just after it.
    EXPECT_EQ(s.row(7).substr(0, 40), "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ");
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(s.cursor_col(), 40);
    // The key letters are highlighted.
    EXPECT_EQ(s.attr(21, 0), 0x0F);
    EXPECT_EQ(s.attr(20, 0), 0x07);
}

TEST_F(MenuTest, StatisticsStayUnderThePromptUntilTheNextKey)
{
    load_sample();
    fake.clear_output();
    // fake.memory is the free-memory figure the statistics screen prints.
    fake.memory = 123456;
    ScreenModel s = before_quit("d");
    std::string text = s.text();
    EXPECT_NE(text.find("         2  files          (100 max)"), std::string::npos) << text;
    EXPECT_NE(text.find("         2  subdirectories (10 max)"), std::string::npos);
    EXPECT_NE(text.find("         2  disks          (10 max)"), std::string::npos);
    EXPECT_NE(text.find("    123456  bytes of (contiguous) memory remaining."), std::string::npos);
    EXPECT_NE(text.find("Current database name: " + fake.path("FILEDECK.DIR")), std::string::npos);

    // The output is not cleared, so the raw output still holds the statistics. The ScreenModel
    // only shows them gone because the "?" redraw erased them before printing "What?".
    ScreenModel after = before_quit("?");
    EXPECT_EQ(after.text().find("bytes of (contiguous)"), std::string::npos);
    EXPECT_NE(after.text().find("What?"), std::string::npos);
}

TEST_F(MenuTest, CommandsCheckTheCatalogueFirst)
{
    // No catalogue is loaded in this test, so each key meets an empty database and must be refused
    // with its message and exactly one bell.
    struct Case { std::string key; const char* refusal; };
    const Case cases[] = {
        {"5", "No files in database!"}, {"b", "No files in database!"},
        {"l", "No disks in database!"}, {"v", "No disks in database!"},
        {"\x16", "No disks in database!"},
    };
    for (const Case& c : cases) {
        // Clearing per case keeps one key's message and bell out of the next key's count.
        fake.clear_output();
        ScreenModel s = before_quit(c.key);
        EXPECT_NE(s.text().find(c.refusal), std::string::npos) << c.key << "\n" << s.text();
        EXPECT_EQ(s.bells, 1);
    }
}

TEST_F(MenuTest, ExpertModeHidesTheMenuAndPutsThePromptOnRowZero)
{
    // One "x" switches expert mode on, and the prompt then moves up to row 0.
    ScreenModel s = before_quit("x");
    EXPECT_EQ(s.row(0).substr(0, 40), "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ");
    EXPECT_EQ(s.text().find("Options:"), std::string::npos);
    EXPECT_EQ(config.expert_mode, 1);
}

TEST_F(MenuTest, QuitAsksAndQuickQuitDoesNot)
{
    // "n" declines the quit question, so the menu keeps running until run's ^Q ends it with status
    // 0.
    fake.type("qn");
    run("");  // ^Q then clears the screen on its way out
    EXPECT_NE(fake.output().find("Return to DOS (Y/N)? "), std::string::npos);

    fake.type("q\r");  // Enter takes the default, Y
    // The Enter answer quits, so status is set only if a ProgramExit arrives carrying 0.
    int status = -1;
    try {
        main_menu();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
}

TEST_F(MenuTest, GetLoadsATypedNameWhateverItsCase)
{
    DbBuilder db;
    // The catalogue is saved under a lower-case name, while database_name is expected upper-cased
    // with .DIR added, so the load must find the file whatever its case.
    db.volume("ONE").file("A", "TXT").file("B", "TXT").file("C", "TXT");
    fake.write_file("other.dir", db.bytes());
    ScreenModel s = before_quit("gother\r");
    EXPECT_EQ(nf, 3u);
    EXPECT_EQ(std::string(database_name), fake.path("OTHER.DIR"));
    EXPECT_NE(s.text().find("Ready"), std::string::npos);
}

TEST_F(MenuTest, PushToDosRunsTheShellAndReportsAFailure)
{
    before_quit("s");
    EXPECT_EQ(fake.shell_runs, 1);
    EXPECT_NE(fake.output().find("Loading secondary copy of COMMAND.COM, type EXIT to return to DECKLIST"),
              std::string::npos);
    // While the shell runs, PROMPT is set so the nested shell shows how to come back.
    EXPECT_EQ(std::string(fake.getenv("PROMPT")), "EXIT to return>");

    // A shell result of -1 makes the second run fail, and the menu must then print its failure
    // message.
    fake.shell_result = -1;
    fake.clear_output();
    before_quit("s ");
    EXPECT_EQ(fake.shell_runs, 2);
    EXPECT_NE(fake.output().find("Unable to load COMMAND.COM"), std::string::npos);
}

// The print commands run their dialogues in order (printer definition,
// selection, sort, destination) and then print (listings, backup report and
// covers to the screen end with the wait for a key); ESC at any step returns
// to the menu with nothing open.
TEST_F(MenuTest, PrintCommandsRunTheirDialoguesInOrder)
{
    // The definition is a comment, the dashes, then 22 description and value pairs in the order
    // DefFile uses in printdef_test. The name is "Test printer", and the label id and the four
    // init and deinit strings are empty.
    load_sample();
    fake.write_file("FDKPRINT.DEF",
                    "comment\n----\nname\nTest printer\nid\n\n"
                    "d\n\nd\n\nd\n\nd\n\\F\nd\n1\nd\n3\nd\n24\nd\n3\nd\n6\nd\n5\nd\n5\nd\n70\nd\n60\n"
                    "d\n\\F\nd\n|\nd\n-\nd\n+\nd\n+\nd\n+\nd\n+\n");
    // FDKPRINT makes this file the default the printer question offers, so a bare Enter loads it.
    fake.env["FDKPRINT"] = fake.path("FDKPRINT.DEF");
    struct Case {
        const char* what;
        const char* typed;
        std::vector<const char*> steps;  // on the screen, in this order
    };
    const char* const PRINTDEF = "Name of printer configuration file (default ";
    const char* const SELECT = "Enter list of desired options, 0 or RETURN for all files, ESC to abort:";
    const char* const DISKS = "Enter list of desired options, 0 or RETURN for all disks, ESC to abort";
    const char* const SORT = "Enter list of options separated by commas, RETURN for unsorted, ESC to abort:";
    const char* const DEST = "Output to Printer, Screen or Disk (P/S/D)? ";
    // Reading the first case: "3" chooses three-column printing, the first Enter takes the offered
    // definition file, the second selects all files, the third leaves the list unsorted, "S" sends
    // it to the screen, and the space answers "Hit any key". Each ESC case cuts this sequence one
    // step further along.
    const Case cases[] = {
        {"listing to the screen", "3\r\r\rS ",
         {PRINTDEF, "Configured for Test printer", SELECT, "2 files match selection criteria", SORT, DEST,
          "Listing", "Hit any key for main menu..."}},
        {"listing, ESC at the printer definition", "3\x1b", {PRINTDEF, "*** Command aborted ***"}},
        {"listing, ESC at the selection", "3\r\x1b", {PRINTDEF, SELECT, "*** Command aborted ***"}},
        {"listing, ESC at the sort", "3\r\r\x1b", {SELECT, SORT, "*** Command aborted ***"}},
        {"listing, ESC at the destination", "3\r\r\r\x1b", {SORT, DEST}},
        {"listing, ESC at the file name", "3\r\r\rD\x1b", {DEST, "Enter disk file name: ", "*** Command aborted ***"}},
        {"backup report", "b\rwork\r\rS ",
         {"How many columns? : 2", "Enter name (no wildcards) of disk to check for backups: ", SELECT,
          DEST, "Files on WORK        without current backups", "Hit any key for main menu..."}},
        {"backup report, unknown disk", "b3\rNONE\r ", {"Disk not found in database"}},
        {"backup report, ESC at the disk name", "b\r\x1b",
         {"Enter name (no wildcards) of disk to check for backups: ", "*** Command aborted ***"}},
        // ESC at the blank-lines question takes its default, and the print goes on.
        {"listing, ESC at the blank lines", "3\r\r3\rDOUT.TXT\ry\x1b",
         {SORT, DEST, "How many blank lines do you want when first sort key changes? : 1",
          "*** Command aborted ***"}},
        {"covers", "c\r\r\r\rS ",
         {PRINTDEF, "How many columns for disk covers? : 2", DISKS, SORT, "3,4,", "Sorting...", DEST,
          "+-----", "WORK", "Hit any key for main menu..."}},
        {"covers, ESC at the columns", "c\r\x1b", {"How many columns for disk covers? ", "*** Command aborted ***"}},
        {"covers, ESC at the disks", "c\r\r\x1b", {DISKS, "*** Command aborted ***"}},
        {"labels", "l\r\rSn ", {PRINTDEF, DISKS, DEST, "Do you want to print an alignment record? ",
                                  "Hit any key for main menu..."}},
        {"labels, ESC at the destination", "l\r\r\x1b", {DISKS, DEST}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing printer_loaded makes every case read the definition again, so PRINTDEF is where
        // it appears in a case's steps.
        printer_loaded = 0;
        fake.clear_output();
        ScreenModel s = before_quit(c.typed);
        EXPECT_EQ(fake.keys_left(), 0u);
        std::string out = fake.output();
        // at moves to each step found, so later steps must come after earlier ones. A missing step
        // leaves at where it was, so the steps after it are still checked.
        std::size_t at = 0;
        for (const char* step : c.steps) {
            std::size_t found = out.find(step, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << out;
            if (found != std::string::npos)
                at = found;
        }
        // Back at the menu's prompt (drawn again, or under the dialogue's last
        // words when the printer definition was not read), with standard
        // output as the output.
        std::size_t drawn = out.rfind("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ");
        // The ANSI cursor move to row 8, column 41 counted from one is the spot after the prompt
        // (row 7, column 40 from zero). It is found when the menu puts the cursor back without
        // redrawing.
        std::size_t kept = out.rfind("\033[8;41H");
        EXPECT_TRUE((drawn != std::string::npos && drawn > at) || (kept != std::string::npos && kept > at))
            << out;
        // Whether a command finished or was aborted, out_file must be standard output again, so no
        // destination is left open.
        EXPECT_EQ(out_file, host_stdout());
    }
    // No case chose P, so the printer output file must never have been made.
    EXPECT_FALSE(fake.exists("PRN.OUT"));
    // The listing whose blank-lines question was left with ESC: one blank
    // line between the two disks.
    EXPECT_NE(fake.read_file("OUT.TXT").find("\nB        COM\r\n\r\nA        TXT\r\n"), std::string::npos)
        << fake.read_file("OUT.TXT");
}

TEST_F(MenuTest, PrinterDefinitionOnceThenOnlyAfterR)
{
    load_sample();
    // FDKPRINT names a file that does not exist, and each "\r" below takes that name as the
    // default.
    fake.env["FDKPRINT"] = fake.path("MISSING.DEF");
    // A definition that cannot be read leaves its message under the prompt,
    // for every command that reads it.
    ScreenModel s;
    for (const char* key : {"1", "c", "l"}) {
        SCOPED_TRACE(key);
        fake.clear_output();
        s = before_quit(std::string(key) + "\r");
        EXPECT_TRUE(s.contains("File " + fake.path("MISSING.DEF") + " not found")) << s.text();
        // A failed read leaves printer_loaded at 0, so the next command asks for the file again.
        EXPECT_EQ(printer_loaded, 0);
    }

    // After the empty id value comes a single line of 20 d's and then the end of the file. That
    // line is read as the first init field's description, and its value line is missing.
    fake.write_file("MISSING.DEF", "c\n----\nname\nReread\nid\n\n" + std::string(20, 'd') + "\n");
    fake.clear_output();
    // "r" rereads the definition even though a read was already tried; Enter takes the same name.
    s = before_quit("r\r");
    EXPECT_TRUE(s.contains("Error reading printer 1,2,... init field from printer config file"));

    // Twenty d/1 pairs after the name and id make the full 22 fields, each with value 1.
    fake.write_file("MISSING.DEF",
                    "c\n----\nname\nReread\nid\n\n" + [] {
                        std::string v;
                        for (int i = 0; i < 20; ++i)
                            v += "d\n1\n";
                        return v;
                    }());
    fake.clear_output();
    s = before_quit("r\r");
    EXPECT_TRUE(s.contains("Configured for Reread")) << s.text();
    EXPECT_EQ(printer_loaded, 1);
    // Loaded: a listing does not ask again.
    fake.clear_output();
    // With the definition loaded, "1" goes straight past the file question, and ESC then leaves
    // the command.
    before_quit("1\x1b");
    EXPECT_EQ(fake.output().find("Name of printer configuration file"), std::string::npos);
}

}  // namespace
