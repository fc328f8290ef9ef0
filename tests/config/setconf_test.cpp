// The configuration set-up and editor: start-up with and without a file, the
// display line for line, the change dialogue's rules, the limits check and
// the save and read paths.
#include <cstdlib>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/config_file.h"
#include "tests/config/config_fixture.h"
#include "tests/support/db_builder.h"
#include "tests/support/screen_model.h"

namespace {

// The keys of one pass through the change dialogue, question by question;
// Enter keeps the shown default, an empty string is a question that must not
// be asked.
struct Change {
    // Every answer defaults to Enter, which keeps the shown default. lib_comments is empty because
    // the comments question only follows an extraction choice other than None, and the default
    // answer is None.
    std::string drive1 = "\r", drive2 = "\r";
    std::string files = "\r", subdirs = "\r", disks = "\r";
    std::string extraction = "\r", lib_comments = "";
    std::string bak = "\r", width = "\r", lines = "\r", margin = "\r";
    std::string one_line = "\r", truncate = "\r", pause = "\r", dup = "\r", sizes = "\r";
    std::string dates = "\r", time = "\r", seconds = "\r";
    std::string volume = "\r", subdir = "\r", lib_name = "\r", comments = "\r", categories = "\r";
    std::string date_style = "\r", expert = "\r", pf = "\r";
    std::string exceptions = "\r";
    std::string screen = "\r", screen_more = "\r";  // raw mode for D, snow for C
    std::string colours = "\r";

    // The parts are joined in the order the dialogue asks its questions. If a field is moved, its
    // keys would answer the wrong question. An empty field adds nothing, so a question that is
    // skipped takes no key.
    std::string keys() const
    {
        return drive1 + drive2 + files + subdirs + disks + extraction + lib_comments + bak +
               width + lines + margin + one_line + truncate + pause + dup + sizes + dates + time +
               seconds + volume + subdir + lib_name + comments + categories + date_style + expert +
               pf + exceptions + screen + screen_more + colours;
    }
};

// setconf(CONF_EDIT): make changes, no file to read, the dialogue, no more
// changes, then `after` (the erase question, when asked) and no save.
std::string edit(const Change& c, const std::string& after = "")
{
    // With `after` left empty, the script assumes the erase question is not asked. If it is asked,
    // the last N answers it instead of the save question.
    return "YN" + c.keys() + "N" + after + "N";
}

// Each test starts with the tables allocated for the default limits, so the limits check has
// tables to compare against.
class SetconfTest : public ConfigTest {
protected:
    SetconfTest()
    {
        // A nonzero result is reported as a failure, but the test still runs.
        EXPECT_EQ(allocfdk(), 0);
    }

    // The whole script is queued before setconf runs, and setconf reads it as typed keys. A key
    // left over means the dialogue asked fewer questions than the script answers.
    void run_edit(const Change& c, const std::string& after = "")
    {
        fake.type(edit(c, after));
        setconf(CONF_EDIT);
        EXPECT_EQ(fake.keys_left(), 0u);
    }

    // What the dialogue showed between two texts.
    std::string between(const std::string& from, const std::string& to)
    {
        // The text is searched after the backspaces and escape sequences are resolved, so the
        // strings match what a person would see.
        std::string out = text();
        std::size_t a = out.find(from);
        if (a == std::string::npos)
            return "<" + from + " not shown>";
        // The end is searched only from the start text onward, so an earlier copy of `to` is
        // ignored. For example, between("  Library", "  .BAK") gives the library lines without the
        // .BAK line. If `to` is missing, the rest of the output is returned.
        std::size_t b = out.find(to, a);
        return out.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }

    // Builds and loads one volume, WORK, with two files. The output is then cleared, so text()
    // later holds only the dialogue.
    void load_database()
    {
        DbBuilder db;
        db.volume("WORK").file("A", "TXT").file("B", "TXT");
        fake.write_file("TEST.DIR", db.bytes());
        // The old name is freed before it is replaced.
        std::free(database_name);
        database_name = strdup(fake.path("TEST.DIR").c_str());
        name_given = 1;
        getfdk();
        // An ASSERT inside a helper returns only from the helper; the calling test keeps running.
        ASSERT_EQ(nv, 1u);
        ASSERT_EQ(nf, 2u);
        fake.clear_output();
    }
};

// This is the whole output of setconf for "NN" with the defaults: the display, then the change and
// save questions, each echoing the key typed. The colours line ends in a space, and each exception
// is followed by two spaces.
const char DEFAULT_DISPLAY[] =
    "Current configuration info:\n"
    "  Disks to be indexed will be read alternately from drive(s) A and A\n"
    "  Limit of   3000 files\n"
    "              600 subdirectories\n"
    "              300 disks\n"
    "  Library information extracted from: none\n"
    "  .BAK files will be created if necessary\n"
    "  Printer is 80 columns wide with 60 printable lines per page\n"
    "  Allow 0 columns for left margin\n"
    "  Screen I/O uses DOS calls\n"
    "  All information will be printed on one line if possible\n"
    "  Information printed for each file:\n"
    "    Name, size, date, time (with secs), volume, subdirectory\n"
    "    library file name, comment, category\n"
    "  Dates are printed as mm/dd/yy\n"
    "  Printing will not pause at page breaks\n"
    "  Menu display on (non-expert mode)\n"
    "  PF key layout matches IBM PC\n"
    "  Screen colors: Normal text  Highlights  Status \n"
    "  Exceptions list: COMMAND.COM  \n"
    "\nDo you want to make any changes or read in a configuration file? N\n"
    "\nDo you want to save configuration info? N\n";

TEST_F(SetconfTest, DisplayOfTheDefaults)
{
    // The first N declines changes and the second declines the save.
    fake.type("NN");
    setconf(CONF_EDIT);
    EXPECT_EQ(text(), DEFAULT_DISPLAY);
    EXPECT_EQ(fake.keys_left(), 0u);
}

// The other wording of every line, and the flags in their order.
TEST_F(SetconfTest, DisplayOfTheOtherSettings)
{
    // Changing only the drive letter is enough to change the display.
    config.drive_path[0][0] = 'B';
    config.drive_path[1][0] = 'C';
    config.make_bak = 0;
    config.raw_wanted = 1;
    config.one_line = 1;
    config.truncate_lines = 1;
    config.print_dup_flag = 1;
    config.print_size = 0;
    config.print_time = 0;
    config.print_seconds = 1;  // shown as it is, even without the time
    config.print_lib_name = 0;
    config.print_category = 0;
    config.date_style = 3;
    config.page_pause = 1;
    config.expert_mode = 1;
    config.pf_ibm_layout = 0;
    // The display prints a width above 32767 as it is, with no sign.
    config.printer_width = 40000;
    // An empty list shows "Exception list is empty" with no indent, in place of the "  Exceptions
    // list:" line.
    set_exceptions({});
    fake.type("NN");
    setconf(CONF_EDIT);
    EXPECT_EQ(between("Current", "\nDo you"),
              "Current configuration info:\n"
              "  Disks to be indexed will be read alternately from drive(s) B and C\n"
              "  Limit of   3000 files\n"
              "              600 subdirectories\n"
              "              300 disks\n"
              "  Library information extracted from: none\n"
              "  .BAK files will not be created\n"
              "  Printer is 40000 columns wide with 60 printable lines per page\n"
              "  Allow 0 columns for left margin\n"
              "  Screen I/O uses DOS calls (raw mode)\n"
              "  All information will be printed on one line if possible\n"
              "  Long lines will be truncated\n"
              "  Information printed for each file:\n"
              "    Name, dup. flag, date (with secs), volume, subdirectory, comment\n"
              "  Dates are printed as 01-Jan-87\n"
              "  Printing will pause at page breaks\n"
              "  Menu display off (expert mode)\n"
              "  Alternate PF key layout\n"
              "  Screen colors: Normal text  Highlights  Status \n"
              "Exception list is empty\n");

    // With one_line off, the separate-lines line appears and is followed directly by "
    // Information printed". So the truncation line is not shown, even though truncate_lines is
    // still 1.
    config.one_line = 0;
    fake.clear_output();
    fake.type("NN");
    setconf(CONF_EDIT);
    EXPECT_NE(text().find("  Comments and categories, if printed, will be on separate lines\n"
                          "  Information printed"),
              std::string::npos);
}

TEST_F(SetconfTest, DisplayOfTheLibraryTypes)
{
    // Bit i of mask sets lib_types[i], in the order the display lists them: ARC, ARK, PAK, PKA,
    // LBR, LZH, LZS, ZIP, ZOO.
    struct Case {
        const char* what;
        unsigned mask;  // bit i: type i extracts
        uint16_t comments;
        const char* shown;
    };
    // 0x1FF sets all nine bits and shows "(all)". 0x81 sets bits 0 and 7, which are ARC and ZIP.
    // With no types selected, the comments line is left out even though lib_comments is 1.
    const Case cases[] = {
        {"all", 0x1FF, 0,
         "  Library information extracted from: ARC ARK PAK PKA LBR LZH LZS ZIP ZOO (all)\n"
         "  Comments will not be extracted from library files\n"},
        {"none", 0, 1, "  Library information extracted from: none\n"},
        {"some", 0x81, 1,
         "  Library information extracted from: ARC ZIP \n"
         "  Comments will be extracted from library files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every flag is written on each pass, so an earlier case's mask cannot carry into the
        // next.
        for (int i = 0; i < LIB_TYPES; ++i)
            config.lib_types[i].extract = (c.mask >> i) & 1;
        config.lib_comments = c.comments;
        fake.clear_output();
        fake.type("NN");
        setconf(CONF_EDIT);
        // The text is taken from the library line up to the .BAK line, so the comments line is
        // included when it is shown.
        EXPECT_EQ(between("  Library", "  .BAK"), c.shown);
    }
}

TEST_F(SetconfTest, NineExceptionsStandInRowsOfFour)
{
    // With nine entries there are two full rows of four and one entry left over. Continuation rows
    // are indented 19 spaces, the length of "  Exceptions list: ", so the names line up.
    set_exceptions({{"A1", "X"}, {"A2", "X"}, {"A3", "X"}, {"A4", "X"}, {"A5", "X"},
                    {"A6", "X"}, {"A7", "X"}, {"A8", "X"}, {"*", "*"}});
    fake.type("NN");
    setconf(CONF_EDIT);
    EXPECT_EQ(between("  Exceptions", "\nDo you"),
              "  Exceptions list: A1.X  A2.X  A3.X  A4.X  \n"
              "                   A5.X  A6.X  A7.X  A8.X  \n"
              "                   *.*  \n");
}

// The sample line shows each colour item in its own attribute.
TEST_F(SetconfTest, ColourSampleUsesTheThreeAttributes)
{
    // The Status item has entries at offsets 0, 4 and 8 in the table. The expected attributes
    // below are checked as given.
    config.colour_table[COLOUR_STATUS] = 0;
    config.colour_table[4 + COLOUR_STATUS] = 4;  // blue on
    config.colour_table[8 + COLOUR_STATUS] = 3;  // yellow
    scr_colours(0);
    fake.type("NN");
    setconf(CONF_EDIT);
    std::string out = fake.output();
    ScreenModel screen;
    // Only the output before the change question is fed in, so the model holds the first display
    // and no later redraw.
    screen.feed(out.substr(0, out.find("Do you want to make")));
    int row = 0;
    // The display row is found by its text, so the test does not depend on its row number.
    while (row < screen.rows() && screen.row(row).find("Screen colors") == std::string::npos)
        ++row;
    ASSERT_LT(row, screen.rows());
    const std::string line = screen.row(row);
    EXPECT_EQ(screen.attr(static_cast<int>(line.find("Normal")), row), 0x07);
    EXPECT_EQ(screen.attr(static_cast<int>(line.find("Highlights")), row), 0x0F);
    EXPECT_EQ(screen.attr(static_cast<int>(line.find("Status")), row), 0x61);
    // The character after "Status" is the trailing space. It must also carry the status attribute,
    // so the coloured sample covers more than the word itself.
    EXPECT_EQ(screen.attr(static_cast<int>(line.find("Status")) + 6, row), 0x61);
}

// Every default kept: the sequence of questions, nothing changed.
TEST_F(SetconfTest, EnterThroughTheWholeDialogueChangesNothing)
{
    // Change{} answers Enter to every question asked.
    fake.type(edit(Change{}));
    setconf(CONF_EDIT);
    EXPECT_EQ(fake.keys_left(), 0u);
    const std::string out = text();
    const char* const questions[] = {
        "Enter first disk drive to be used for diskette indexing? A\n",
        "Enter second disk drive to be used for diskette indexing? A\n",
        "\nNote: this does not change the logged drive\n"
        "(the drive used for Get/Write if not explicitly specified).\n",
        "Enter max number of files: 3000",
        "Enter max number of subdirectories (at least 1): 600",
        "Enter max number of disks: 300",
        "Extract info from library files?  All, Selected, None: N\n",
        "Do you want to create .BAK files? Y\n",
        "Enter printer width (columns): 80",
        "Enter (printable) lines per page on printer: 60",
        "Enter number of spaces for left margin: 0",
        "Print all info on the same line if possible? Y\n",
        "Truncate long lines? N\n",
        "Pause at end of page? N\n",
        "Flag duplicate file names? N\n",
        "Print file sizes? Y\n",
        "Print file update dates? Y\n",
        "Include time? Y\n",
        "Include seconds? Y\n",
        "Print volume name? Y\n",
        "Print subdirectory names? Y\n",
        "Print library name for members of library file? Y\n",
        "Print comments? Y\n",
        "Print categories? Y\n",
        "Date style, 0=mm/dd/yy, 1=dd/mm/yy, 2=yy/mm/dd, 3=01-Jan-87: 0",
        "Start in expert mode (menu display off)? N\n",
        "PF key layout matching IBM PC? Y\n",
        "Do you want to change the exception list? N\n",
        "Screen I/O: D=Dos calls, M=Monochrome, C=Color graphics adaptor: D\n",
        "Want raw mode (faster screen I/O)? N\n",
        "Do you want to change the screen colors? N\n",
    };
    // Each question is searched from where the previous one was found, so the order is checked
    // too. A missing question leaves `at` unchanged, so the questions after it are still checked.
    std::size_t at = 0;
    for (const char* q : questions) {
        std::size_t found = out.find(q, at);
        EXPECT_NE(found, std::string::npos) << q;
        if (found != std::string::npos)
            at = found;
    }
    // No limits message appears, because the default limits are within range.
    EXPECT_EQ(out.find("Limited to"), std::string::npos);
    // The comments question is not asked, because extraction stays None.
    EXPECT_EQ(out.find("Extract comments"), std::string::npos);
    // The display comes back unchanged after the dialogue.
    EXPECT_NE(out.find(std::string(DEFAULT_DISPLAY).substr(0, 600), at), std::string::npos);
}

TEST_F(SetconfTest, ChangeDialogueRules)
{
    struct Case {
        const char* what;
        Change change;
        // prepare may be null. check is called on every case, so a case that checks nothing still
        // needs an empty lambda.
        void (*prepare)();
        void (*check)();
        const char* shown;      // must appear, or null
        const char* not_shown;  // must not appear, or null
    };
    auto files = [](const char* typed) {
        Change c;
        c.files = typed;
        return c;
    };
    Change subdirs_zero;
    // Zero subdirectories is accepted and raised to one, as the case below checks.
    subdirs_zero.subdirs = "0\r";
    Change big_limits;
    // Both values come out as 16379: 99999 is over the limit, and so is 16380 by one.
    big_limits.subdirs = "99999\r";
    big_limits.disks = "16380\r";
    Change all;
    all.extraction = "A";
    all.lib_comments = "Y";
    Change selected_none;
    selected_none.extraction = "S";
    selected_none.lib_comments = "";
    // Nine N keys answer one question per library type. The comments question is then skipped, so
    // lib_comments takes no key.
    for (int i = 0; i < 9; ++i)
        selected_none.extraction += "N";
    Change selected_two;
    // After S, the answers are Y for ARC, N for the six types from ARK to LZS, Y for ZIP, and
    // Enter for ZOO. That gives nine answers and the flags {1,0,0,0,0,0,0,1,1}.
    selected_two.extraction = "SYNNNNNNY\r";  // Enter keeps ZOO's current flag
    selected_two.lib_comments = "Y";
    Change bad_extraction;
    // Q and X are both refused and the question is asked again; N then ends it.
    bad_extraction.extraction = "QXN";
    Change style_four;
    // 4 is outside 0 to 3 and is asked again; 2 is then accepted.
    style_four.date_style = "4\r2\r";
    Change no_time;
    no_time.dates = "Y";
    no_time.time = "N";
    // The seconds question is not asked when the time is declined, so it takes no key.
    no_time.seconds = "";
    Change no_dates;
    no_dates.dates = "N";
    // With dates declined, neither the time question nor the seconds question is asked.
    no_dates.time = "";
    no_dates.seconds = "";
    Change not_one_line;
    not_one_line.one_line = "N";
    // With one_line declined, the truncation question is not asked.
    not_one_line.truncate = "";
    Change drives;
    // The drive answers are single keys with no Enter. A lowercase b is stored as B. For the
    // second drive, 1 is refused with "Must be a letter" and Z is then accepted.
    drives.drive1 = "b";
    drives.drive2 = "1Z";
    Change printer;
    // 65535 is refused and 132 is then accepted. A line count of 70000 keeps its low 16 bits:
    // 70000 − 65536 = 4464. A margin of x draws the "Must enter a number" message, and 7 is then
    // accepted.
    printer.width = "65535\r132\r";
    printer.lines = "70000\r";
    printer.margin = "x\r7\r";
    Change flags;
    flags.bak = "N";
    flags.pause = "Y";
    flags.dup = "Y";
    flags.sizes = "N";
    flags.volume = "N";
    flags.subdir = "N";
    flags.lib_name = "N";
    flags.comments = "N";
    flags.categories = "N";
    flags.expert = "Y";
    flags.pf = "N";

    const Case cases[] = {
        {"70000 files keeps the low 16 bits", files("70000\r"), nullptr,
         [] { EXPECT_EQ(config.max_files, 4464); }, nullptr, "Limited to"},
        {"20000 files is limited", files("20000\r"), nullptr,
         [] { EXPECT_EQ(config.max_files, 16379); }, "Enter max number of files: 20000\nLimited to 16379\n",
         nullptr},
        {"no subdirectories becomes one", subdirs_zero, nullptr,
         [] { EXPECT_EQ(config.max_subdirs, 1); }, nullptr, nullptr},
        {"subdirectories and disks are limited silently", big_limits, nullptr,
         [] {
             EXPECT_EQ(config.max_subdirs, 16379);
             EXPECT_EQ(config.max_volumes, 16379);
         },
         nullptr, "Limited to"},
        {"A selects all nine and asks about comments", all, nullptr,
         [] {
             for (const LibraryType& t : config.lib_types)
                 EXPECT_EQ(t.extract, 1) << t.ext;
             EXPECT_EQ(config.lib_comments, 1);
         },
         "Extract comments from library file? Y\n", nullptr},
        {"S with nine N selects none and skips comments", selected_none,
         [] {
             // One flag is set beforehand, so the result proves that S with nine N clears it.
             // lib_comments stays 1 because its question is skipped.
             config.lib_types[3].extract = 1;
             config.lib_comments = 1;
         },
         [] {
             for (const LibraryType& t : config.lib_types)
                 EXPECT_EQ(t.extract, 0) << t.ext;
             EXPECT_EQ(config.lib_comments, 1);
         },
         "Extract info from library files?  All, Selected, None: S\nExtract from ARC: N\n",
         "Extract comments"},
        {"S asks each type with its flag as default", selected_two,
         [] { config.lib_types[8].extract = 1; },
         [] {
             const uint16_t want[9] = {1, 0, 0, 0, 0, 0, 0, 1, 1};
             for (int i = 0; i < 9; ++i)
                 EXPECT_EQ(config.lib_types[i].extract, want[i]) << config.lib_types[i].ext;
             EXPECT_EQ(config.lib_comments, 1);
         },
         "Extract from ZOO: Y\n", nullptr},
        {"another letter asks the extraction again", bad_extraction, nullptr, [] {},
         "None: Q\nExtract info from library files?  All, Selected, None: X\n", nullptr},
        {"date style 4 asks again", style_four, nullptr,
         [] {
             EXPECT_EQ(config.date_style, 2);
             // date_first is expected to match the chosen style.
             EXPECT_EQ(date_first, 2);
         },
         "3=01-Jan-87: 4\nDate style, 0=mm/dd/yy, 1=dd/mm/yy, 2=yy/mm/dd, 3=01-Jan-87: 2\n",
         nullptr},
        {"dates without time clear the seconds", no_time, nullptr,
         [] {
             EXPECT_EQ(config.print_date, 1);
             EXPECT_EQ(config.print_time, 0);
             EXPECT_EQ(config.print_seconds, 0);
         },
         nullptr, "Include seconds"},
        {"no dates clear time and seconds", no_dates, nullptr,
         [] {
             EXPECT_EQ(config.print_date, 0);
             EXPECT_EQ(config.print_time, 0);
             EXPECT_EQ(config.print_seconds, 0);
         },
         nullptr, "Include time"},
        {"separate lines clear truncation", not_one_line,
         [] { config.truncate_lines = 1; },
         [] {
             EXPECT_EQ(config.one_line, 0);
             EXPECT_EQ(config.truncate_lines, 0);
         },
         nullptr, "Truncate long lines"},
        {"drives take letters only", drives, nullptr,
         [] {
             EXPECT_STREQ(config.drive_path[0], "B:\\");
             EXPECT_STREQ(config.drive_spec[0], "B:\\*.*");
             EXPECT_STREQ(config.drive_path[1], "Z:\\");
             EXPECT_STREQ(config.drive_spec[1], "Z:\\*.*");
         },
         "Enter second disk drive to be used for diskette indexing? 1\n\nMust be a letter\n"
         "Enter second disk drive to be used for diskette indexing? Z\n", nullptr},
        {"printer numbers are not range-checked", printer, nullptr,
         [] {
             EXPECT_EQ(config.printer_width, 132);  // FFFFh could not be read back
             EXPECT_EQ(config.page_lines, 4464);
             EXPECT_EQ(config.left_margin, 7);
         },
         "Must enter a number (or just hit return for default)", nullptr},
        {"yes and no flags", flags, nullptr,
         [] {
             EXPECT_EQ(config.make_bak, 0);
             EXPECT_EQ(config.page_pause, 1);
             EXPECT_EQ(config.print_dup_flag, 1);
             EXPECT_EQ(config.print_size, 0);
             EXPECT_EQ(config.print_volume, 0);
             EXPECT_EQ(config.print_subdir, 0);
             EXPECT_EQ(config.print_lib_name, 0);
             EXPECT_EQ(config.print_comment, 0);
             EXPECT_EQ(config.print_category, 0);
             EXPECT_EQ(config.expert_mode, 1);
             EXPECT_EQ(config.pf_ibm_layout, 0);
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the defaults and fresh tables, so one case's changes do not
        // affect the next.
        defconf();
        ASSERT_EQ(allocfdk(), 0);
        if (c.prepare)
            c.prepare();
        // The output is cleared, so the shown and not_shown checks search only this case's
        // dialogue.
        fake.clear_output();
        fake.type(edit(c.change));
        setconf(CONF_EDIT);
        EXPECT_EQ(fake.keys_left(), 0u);
        c.check();
        const std::string out = text();
        if (c.shown) {
            EXPECT_NE(out.find(c.shown), std::string::npos) << out;
        }
        if (c.not_shown) {
            EXPECT_EQ(out.find(c.not_shown), std::string::npos) << out;
        }
    }
}

TEST_F(SetconfTest, NewExceptionList)
{
    Change c;
    // Y opens the new list, two filespecs follow, and an empty line ends it. "core" is stored in
    // capitals with an empty extension, which list_of shows as "CORE.".
    c.exceptions = "Y*.BAK\rcore\r\r";
    run_edit(c);
    EXPECT_EQ(list_of(config.exceptions), (std::vector<std::string>{"*.BAK", "CORE."}));
    EXPECT_NE(text().find("Enter new exception list (one per line)\nFilespec: "), std::string::npos);

    // An empty first line leaves the list empty.
    c.exceptions = "Y\r";
    fake.clear_output();
    run_edit(c);
    // The empty list is stored as a null head.
    EXPECT_EQ(config.exceptions, nullptr);
    EXPECT_NE(text().find("Exception list is empty\n"), std::string::npos);
}

// ESC abandons the new list; the old one stays.
TEST_F(SetconfTest, EscapeAtTheExceptionListKeepsTheOldList)
{
    Change c;
    // ESC comes after one entry has been typed. That entry is dropped and the old list stays.
    c.exceptions = "Y*.BAK\r\x1b";
    run_edit(c);
    EXPECT_EQ(list_of(config.exceptions), (std::vector<std::string>{"COMMAND.COM"}));
    EXPECT_NE(text().find("*** Command aborted ***"), std::string::npos);
}

TEST_F(SetconfTest, ScreenModeSwitch)
{
    struct Case {
        const char* what;
        std::string keys;  // the screen question and what follows it
        uint16_t mode, seg, snow;
    };
    // After C, the Y answers the snow question: the segment becomes B800 and snow is 1. M asks
    // nothing more, sets the segment to B000 and clears snow. After Q is refused, D and then Enter
    // for raw mode leave the prepared segment 0x1234 and snow 1 as they were.
    const Case cases[] = {
        {"colour adaptor", "CY", SCREEN_COLOUR, 0xB800, 1},
        {"monochrome adaptor", "M", SCREEN_MONO, 0xB000, 0},
        {"another key asks again", "QD\r", SCREEN_DOS, 0x1234, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defconf();
        ASSERT_EQ(allocfdk(), 0);
        config.screen_mode = SCREEN_DOS;
        config.screen_seg = 0x1234;
        config.snow_check = 1;
        Change change;
        change.screen = c.keys;
        // The case's keys already answer the follow-up question, so screen_more is left empty.
        change.screen_more = "";
        fake.clear_output();
        run_edit(change);
        EXPECT_EQ(config.screen_mode, c.mode);
        EXPECT_EQ(config.screen_seg, c.seg);
        EXPECT_EQ(config.snow_check, c.snow);
        config.screen_mode = SCREEN_DOS;
    }
}

TEST_F(SetconfTest, ColourEditorRunsWhenAsked)
{
    Change c;
    c.colours = "YN\r";  // change colours; no colour; Enter leaves the editor
    run_edit(c);
    EXPECT_NE(text().find("Use + and - keys to cycle forward and backward through colors,"),
              std::string::npos);
}

// Changing the limits with a database loaded needs consent.
TEST_F(SetconfTest, LimitsChangeWithDatabaseInCore)
{
    const char question[] =
        "Size limits cannot be changed with a database in core.\nDo you want to erase data in core? ";
    Change c;
    c.files = "200\r";
    c.disks = "20\r";

    // A database in core makes any change to the limits ask the erase question.
    load_database();
    // Refusing leaves all three limits at their defaults and keeps the one volume and two files.
    run_edit(c, "N");
    EXPECT_NE(text().find(question), std::string::npos);
    EXPECT_EQ(config.max_files, 3000);
    EXPECT_EQ(config.max_volumes, 300);
    EXPECT_EQ(config.max_subdirs, 600);
    EXPECT_EQ(nv, 1u);
    EXPECT_EQ(nf, 2u);

    fake.clear_output();
    // Consenting applies the new limits and empties the data, leaving one subdirectory entry named
    // "Root".
    run_edit(c, "Y");
    EXPECT_NE(text().find(question), std::string::npos);
    EXPECT_EQ(config.max_files, 200);
    EXPECT_EQ(config.max_volumes, 20);
    EXPECT_EQ(nv, 0u);
    EXPECT_EQ(nf, 0u);
    EXPECT_EQ(ns, 1u);
    ASSERT_NE(subdir_name, nullptr);
    EXPECT_STREQ(subdir_name[0], "Root");
}

// Without a database the new limits take effect without a question; unchanged
// limits leave the tables alone.
TEST_F(SetconfTest, LimitsChangeWithoutDatabase)
{
    Change c;
    c.files = "50\r";
    // The table pointer is kept so the check below can show that a pass with no changes does not
    // reallocate.
    FileRecord* before = files;
    run_edit(Change{});
    EXPECT_EQ(files, before);
    // With no database loaded, a new limit takes effect without the erase question, and the tables
    // are made again with one subdirectory.
    run_edit(c);
    EXPECT_EQ(config.max_files, 50);
    EXPECT_EQ(text().find("Size limits"), std::string::npos);
    EXPECT_NE(files, nullptr);
    EXPECT_EQ(ns, 1u);
}

TEST_F(SetconfTest, SaveAndReadAConfigurationFile)
{
    // Save under the name in force.
    config.printer_width = 132;
    // N declines changes, Y accepts the save, and Enter takes the default file name.
    fake.type("NY\r");
    setconf(CONF_EDIT);
    EXPECT_EQ(fake.keys_left(), 0u);
    // The saved file must match, byte for byte, a builder that changes only the printer width.
    ConfigBuilder saved;
    saved.printer_width = 132;
    EXPECT_EQ(fake.read_file("FILEDECK.CNF"), saved.bytes());
    EXPECT_NE(text().find("\nDo you want to save configuration info? Y\n"
                          "Enter configuration file name (default is " + cnf() + "):\n"),
              std::string::npos);

    // Read another one: the typed name is completed from the old one.
    ConfigBuilder other;
    other.printer_width = 40;
    other.limits(100, 10, 20);
    fake.write_file("OTHER.CNF", other.bytes());
    fake.clear_output();
    // Y to changes, Y to reading a file, then "other" and Enter. After the read, two N answers
    // finish, with no walk through the question-by-question dialogue.
    fake.type("YYother\rNN");
    setconf(CONF_EDIT);
    EXPECT_EQ(fake.keys_left(), 0u);
    // The typed name is completed to a full path with the .CNF extension and becomes the name in
    // force.
    EXPECT_STREQ(config_name, fake.path("OTHER.CNF").c_str());
    EXPECT_EQ(config.printer_width, 40);
    EXPECT_EQ(config.max_files, 100);
    EXPECT_NE(text().find("Configuration initialized from file " + fake.path("OTHER.CNF")),
              std::string::npos);
    EXPECT_NE(text().find("Printer is 40 columns"), std::string::npos);
}

// ESC at the file name prompt neither reads nor writes, and keeps the name.
TEST_F(SetconfTest, EscapeAtTheFileNamePrompt)
{
    fake.write_file("FILEDECK.CNF", ConfigBuilder().limits(1, 2, 3).bytes());
    // ESC at the read prompt cancels the read. The following N and Y reach the save question, and
    // ESC at its name prompt cancels the write.
    fake.type("YYX\x1bNY\x1b");
    setconf(CONF_EDIT);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_STREQ(config_name, cnf().c_str());
    // max_files is still the default rather than the file's 1, which shows that nothing was read.
    EXPECT_EQ(config.max_files, 3000);
    EXPECT_EQ(fake.read_file("FILEDECK.CNF"), ConfigBuilder().limits(1, 2, 3).bytes());
    // Both prompts report the abort, once each.
    EXPECT_EQ(count_of(text(), "*** Command aborted ***"), 2);
}

TEST_F(SetconfTest, StartupReadsTheFileAndLoadsTheDatabase)
{
    // The tables are released first, so start-up begins without them.
    releasefdk();
    fake.write_file("FILEDECK.CNF", ConfigBuilder().limits(100, 10, 20).bytes());
    DbBuilder db;
    db.volume("WORK").file("A", "TXT");
    fake.write_file("FILEDECK.DIR", db.bytes());
    database_name = strdup(fake.path("FILEDECK.DIR").c_str());
    name_given = 1;
    // With the file present, start-up reads it and loads the database without any key or display.
    setconf(CONF_STARTUP);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_EQ(config.max_files, 100);
    EXPECT_EQ(nv, 1u);
    EXPECT_EQ(nf, 1u);
    EXPECT_EQ(name_given, 0);
    EXPECT_NE(text().find("Configuration initialized from file " + cnf()), std::string::npos);
    EXPECT_EQ(text().find("Current configuration info"), std::string::npos);
}

// No file at start-up: the message, the display with the defaults, and the
// save question instead of a load.
TEST_F(SetconfTest, StartupWithoutAFile)
{
    releasefdk();
    DbBuilder db;
    db.volume("WORK").file("A", "TXT");
    fake.write_file("FILEDECK.DIR", db.bytes());
    database_name = strdup(fake.path("FILEDECK.DIR").c_str());
    name_given = 1;
    // The leading space is the key taken after the not-found message; N N then decline changes and
    // the save.
    fake.type(" NN");
    setconf(CONF_STARTUP);
    EXPECT_EQ(fake.keys_left(), 0u);
    const std::string out = text();
    const std::size_t missing =
        out.find("Configuration file " + cnf() + " not found.\nConfiguration unchanged");
    const std::size_t display = out.find(DEFAULT_DISPLAY);
    EXPECT_NE(missing, std::string::npos) << out;
    EXPECT_NE(display, std::string::npos) << out;
    EXPECT_LT(missing, display);
    // Nothing is loaded, even though a database file exists.
    EXPECT_EQ(nv, 0u);
    EXPECT_EQ(nf, 0u);
    EXPECT_EQ(name_given, 0);
    EXPECT_EQ(out.find("Loading"), std::string::npos);
    ASSERT_NE(files, nullptr);  // the tables are there for a later load
    EXPECT_EQ(ns, 1u);
}

// The programs that load nothing: with a file no question at all; without one
// the dialogue and the save question.
TEST_F(SetconfTest, NoLoadMode)
{
    releasefdk();
    fake.write_file("FILEDECK.CNF", ConfigBuilder().limits(100, 10, 20).bytes());
    // With a file present, no key is read, the tables are made and no database is loaded.
    setconf(CONF_NOLOAD);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_EQ(config.max_files, 100);
    EXPECT_NE(files, nullptr);
    EXPECT_EQ(nv, 0u);

    std::remove(cnf().c_str());
    fake.clear_output();
    fake.type(" NN");
    setconf(CONF_NOLOAD);
    EXPECT_EQ(fake.keys_left(), 0u);
    // With the file gone, the limits are the defaults again, not the 100 read by the previous
    // call.
    EXPECT_EQ(config.max_files, 3000);
    EXPECT_NE(text().find("Do you want to save configuration info? N"), std::string::npos);
}

// A file that fails part way still shows the fields it supplied.
TEST_F(SetconfTest, StartupWithADamagedFileShowsWhatItSupplied)
{
    releasefdk();
    ConfigBuilder b;
    b.printer_width = 132;
    // This word makes the read fail part way through, after the printer width has been read.
    b.reserved_words[0] = 0xFFFF;
    fake.write_file("FILEDECK.CNF", b.bytes());
    fake.type(" NN");
    setconf(CONF_STARTUP);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_NE(text().find("Printer is 132 columns"), std::string::npos);
}

// Tables that could not be made must be made at the next check, even when
// the limits equal what was remembered.
TEST_F(SetconfTest, MissingTablesAreAllocatedWhateverTheLimits)
{
    // The limits equal the ones remembered, but the tables are absent, so the plain NN edit must
    // still allocate them.
    releasefdk();
    fake.type("NN");
    setconf(CONF_EDIT);
    EXPECT_NE(files, nullptr);
    EXPECT_NE(volumes, nullptr);
    EXPECT_EQ(ns, 1u);
}

TEST(Macros, SetUpWithTheFourBuiltInTexts)
{
    // The fake host is created before macro_setup, so the setup runs against it.
    FakeHost fake;
    macro_setup();
    for (int i = 0; i < MACROS; ++i) {
        const char* want = i == 'B' - 'A'   ? "Business"
                           : i == 'G' - 'A' ? "Games"
                           : i == 'U' - 'A' ? "Utilities"
                           : i == 'W' - 'A' ? "Word Processing"
                                            : "";
        // Every macro slot has a buffer, even the empty ones.
        ASSERT_NE(config.macro_text[i], nullptr);
        EXPECT_STREQ(config.macro_text[i], want) << char('A' + i);
        // The whole buffer is zero beyond the text.
        for (std::size_t k = std::strlen(want); k < MACRO_SIZE; ++k)
            EXPECT_EQ(config.macro_text[i][k], 0);
    }
}

// The macros in force type at a prompt; an empty one from the file only beeps.
TEST_F(ConfigTest, MacrosFromSetUpAndFromTheFile)
{
    // Alt-B types the macro text into the prompt. A second argument of 1 returns the text in
    // capitals.
    fake.keys({alt_key('B'), '\r'});
    char* typed = getname(65, 0);
    EXPECT_STREQ(typed, "Business");
    // The caller frees the returned string.
    std::free(typed);
    fake.keys({alt_key('B'), '\r'});
    typed = getname(65, 1);
    EXPECT_STREQ(typed, "BUSINESS");
    std::free(typed);

    ConfigBuilder b;
    // The file gives G an empty text. getconf returns 0, so the read succeeded.
    b.macro('G', "");
    fake.write_file("FILEDECK.CNF", b.bytes());
    ASSERT_EQ(getconf(cnf().c_str()), 0);
    fake.clear_output();
    fake.keys({alt_key('G'), '\r'});
    // Alt-G with an empty macro types nothing and beeps once. An Enter on the empty line then
    // makes getname return null.
    EXPECT_EQ(getname(65, 0), nullptr);
    EXPECT_EQ(count_of(fake.output(), "\a"), 1);
}

}  // namespace
