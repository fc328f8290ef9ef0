// The configuration file: byte-exact writing, reading every field back, the
// damaged files and what they leave in the record, and saves that fail.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "common/config/config_file.h"
#include "tests/config/config_fixture.h"
#include "tests/support/db_builder.h"
#include "tests/support/ordinary_user.h"

namespace {

// Every stored field of the record as text, so two records compare in one go
// and a difference shows by name.
std::string describe()
{
    // Each numeric field goes on its own name=value line, so a failing comparison points straight
    // at the field.
    std::string s;
    auto add = [&s](const char* name, unsigned v) {
        s += name;
        s += '=';
        s += std::to_string(v);
        s += '\n';
    };
    // Only drive 0 is written in full; drive 1 contributes its path and its spec.
    s += std::string("drives=") + config.drive_path[0] + " " + config.drive_spec[0] + " " +
         config.drive_path[1] + " " + config.drive_spec[1] + "\n";
    for (int i = 0; i < MACROS; ++i)
        s += std::string("macro ") + char('A' + i) + "=" + config.macro_text[i] + "\n";
    add("snow_check", config.snow_check);
    add("raw_wanted", config.raw_wanted);
    add("expert_mode", config.expert_mode);
    add("make_bak", config.make_bak);
    add("lib_comments", config.lib_comments);
    add("pf_ibm_layout", config.pf_ibm_layout);
    add("colour_wanted", config.colour_wanted);
    add("truncate_lines", config.truncate_lines);
    add("one_line", config.one_line);
    add("page_pause", config.page_pause);
    add("print_dup_flag", config.print_dup_flag);
    add("print_size", config.print_size);
    add("print_date", config.print_date);
    add("print_time", config.print_time);
    add("print_seconds", config.print_seconds);
    add("print_volume", config.print_volume);
    add("print_subdir", config.print_subdir);
    add("print_lib_name", config.print_lib_name);
    add("print_comment", config.print_comment);
    add("print_category", config.print_category);
    // Extraction flags are labelled by their library extension.
    for (const LibraryType& t : config.lib_types)
        add(t.ext, t.extract);
    add("max_files", config.max_files);
    add("max_volumes", config.max_volumes);
    add("max_subdirs", config.max_subdirs);
    add("printer_width", config.printer_width);
    add("page_lines", config.page_lines);
    add("date_style", config.date_style);
    add("left_margin", config.left_margin);
    add("screen_seg", config.screen_seg);
    add("screen_mode", config.screen_mode);
    add("screen_rows", config.screen_rows);
    add("screen_cols", config.screen_cols);
    for (int i = 0; i < 12; ++i)
        add("colour", config.colour_table[i]);
    // Exceptions are listed in stored order, one line per entry.
    for (const std::string& e : list_of(config.exceptions))
        s += "exception " + e + "\n";
    return s;
}

// Puts the values of a builder into the record, as a dialogue would have.
void set_record(const ConfigBuilder& b)
{
    // Only the first character, the drive letter, is replaced, and the rest of each path and spec
    // string stays as it was.
    for (int d = 0; d < 2; ++d) {
        config.drive_path[d][0] = b.drive[d];
        config.drive_spec[d][0] = b.drive[d];
    }
    for (int i = 0; i < MACROS; ++i) {
        // Zeroing first and copying at most MACRO_SIZE - 1 bytes keeps every macro terminated,
        // with clean bytes after its text.
        std::memset(config.macro_text[i], 0, MACRO_SIZE);
        std::strncpy(config.macro_text[i], b.macro_text[i].c_str(), MACRO_SIZE - 1);
    }
    // The pointers and the values below follow the same 20-field order, and the loop pairs them by
    // index.
    uint16_t* const flags[] = {
        &config.snow_check,    &config.raw_wanted,     &config.expert_mode,   &config.make_bak,
        &config.lib_comments,  &config.pf_ibm_layout,  &config.colour_wanted, &config.truncate_lines,
        &config.one_line,      &config.page_pause,     &config.print_dup_flag, &config.print_size,
        &config.print_date,    &config.print_time,     &config.print_seconds, &config.print_volume,
        &config.print_subdir,  &config.print_lib_name, &config.print_comment, &config.print_category};
    const uint16_t values[] = {
        b.snow_check,   b.raw_wanted,   b.expert_mode,   b.make_bak,       b.lib_comments,
        b.pf_ibm_layout, b.colour_wanted, b.truncate_lines, b.one_line,     b.page_pause,
        b.print_dup_flag, b.print_size, b.print_date,    b.print_time,     b.print_seconds,
        b.print_volume, b.print_subdir, b.print_lib_name, b.print_comment, b.print_category};
    for (int i = 0; i < 20; ++i)
        *flags[i] = values[i];
    for (int i = 0; i < LIB_TYPES; ++i)
        config.lib_types[i].extract = b.extract[i];
    config.max_files = b.max_files;
    config.max_volumes = b.max_volumes;
    config.max_subdirs = b.max_subdirs;
    config.printer_width = b.printer_width;
    config.page_lines = b.page_lines;
    config.date_style = b.date_style;
    config.left_margin = b.left_margin;
    config.screen_seg = b.screen_seg;
    config.screen_mode = b.screen_mode;
    config.screen_rows = b.screen_rows;
    config.screen_cols = b.screen_cols;
    std::memcpy(config.colour_table, b.colour_table, sizeof config.colour_table);
    // set_exceptions is given name/extension pairs, copied from the builder's list.
    std::vector<std::pair<std::string, std::string>> list(b.exceptions.begin(), b.exceptions.end());
    set_exceptions(list);
}

// A record far from the defaults in every field. Raw mode stays off: reading
// it back would switch the test's own terminal.
ConfigBuilder busy_record()
{
    // Every macro starts empty, so only the three set below reach the file.
    ConfigBuilder b;
    b.drive[0] = 'B';
    b.drive[1] = 'C';
    for (int i = 0; i < MACROS; ++i)
        b.macro_text[i] = "";
    // A is 22 characters, the longest macro that survives a read and a save.
    b.macro('A', "ABCDEFGHIJKLMNOPQRSTUV").macro('M', "mixed Case 123").macro('Z', "z");
    b.snow_check = 1;
    b.expert_mode = 1;
    b.make_bak = 0;
    b.lib_comments = 1;
    b.pf_ibm_layout = 0;
    b.colour_wanted = 1;
    b.truncate_lines = 1;
    b.page_pause = 1;
    b.print_dup_flag = 1;
    b.print_time = 0;
    b.print_seconds = 0;
    b.print_subdir = 0;
    b.print_category = 0;
    // Sets the extraction flags at indices 0, 2, 4, 6 and 8.
    for (int i = 0; i < 9; i += 2)
        b.extract[i] = 1;
    // Sets max_files, max_volumes and max_subdirs to 1234, 56 and 789, in that order, as the
    // damaged-file cases show for max_files.
    b.limits(1234, 56, 789);
    b.printer_width = 132;
    b.page_lines = 66;
    b.date_style = 3;
    b.left_margin = 5;
    b.screen_seg = 0xB800;
    b.screen_rows = 43;
    b.screen_cols = 132;
    // The values 0xFFFF and 0x1234 are outside any name table, and they must still round-trip
    // unchanged.
    b.colour(0, 3, 2, 1).colour(1, 0, 6, 4).colour(2, 2, 0xFFFF, 5).colour(3, 1, 3, 0x1234);
    // Covers entries with an empty name, an empty extension, both parts given, and wildcards.
    b.no_exceptions().exception("*", "BAK").exception("", "TMP").exception("CORE", "").exception(
        "A?C*", "*");
    return b;
}

// Two records: a busy one, and one with no macros and no exceptions, whose
// file ends in the two line feeds right after the colours.
TEST_F(ConfigTest, SaveWritesTheFileByteForByteAndReadGivesEveryFieldBack)
{
    // The empty record is the busy one with its macros and its exception list taken out.
    ConfigBuilder empty = busy_record();
    for (std::string& m : empty.macro_text)
        m.clear();
    empty.no_exceptions();
    // Both records go through the same save, reset and read cycle.
    for (const ConfigBuilder& b : {busy_record(), empty}) {
        SCOPED_TRACE(b.exceptions.empty() ? "empty" : "busy");
        set_record(b);
        const std::string written = describe();
        // putconf writes the live record, which set_record has just filled.
        putconf(cnf().c_str());
        ASSERT_TRUE(fake.exists("FILEDECK.CNF"));
        // builder.bytes() is the expected file image, so any change in the layout shows up here.
        EXPECT_EQ(fake.read_file("FILEDECK.CNF"), b.bytes());
        if (b.exceptions.empty()) {
            EXPECT_EQ(fake.read_file("FILEDECK.CNF").substr(b.exceptions_offset()), "\n\n");
        }

        // The record is reset to the defaults before reading. The next check ensures that the
        // reset really changed something, so the final equality proves it was restored by the
        // read.
        defconf();
        macro_setup();
        EXPECT_NE(describe(), written);
        fake.clear_output();
        EXPECT_EQ(getconf(cnf().c_str()), 0);
        EXPECT_EQ(describe(), written);
        EXPECT_EQ(text(), "Configuration initialized from file " + cnf() + "\n");
        // After date style 3 is read, the day-first order is set up.
        EXPECT_EQ(date_first, 1);  // style 3 prints the day first
        EXPECT_EQ(date_second, 0);
        EXPECT_EQ(date_third, 2);
    }
}

TEST_F(ConfigTest, ReadingTheDefaultsFileChangesNothing)
{
    const std::string before = describe();
    // A file built from an untouched builder matches the default record field for field.
    fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
    EXPECT_EQ(getconf(cnf().c_str()), 0);
    EXPECT_EQ(describe(), before);  // FakeHost has memory for 3000/300/600
}

// Only the first eight characters of the magic are compared.
TEST_F(ConfigTest, MagicIsCheckedOnItsFirstEightCharacters)
{
    // A failed read returns 1 and waits for a key, so a space is typed for each failing case.
    struct Case {
        const char* magic;
        int result;
    };
    // "FDKconfiX" and "FDKconfi" match on their first eight characters. A change at the ninth
    // character is still rejected because it falls in the same line.
    const Case cases[] = {{"FDKconfiX", 0}, {"FDKconfi", 0}, {"FDKconfXg", 1}, {"fdkconfig", 1},
                          {"FDK", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        ConfigBuilder b;
        b.magic = c.magic;
        b.printer_width = 100;
        fake.write_file("FILEDECK.CNF", b.bytes());
        config.printer_width = 80;
        if (c.result)
            fake.type(" ");
        EXPECT_EQ(getconf(cnf().c_str()), c.result);
        // A rejected file leaves printer_width at 80. An accepted one loads 100.
        EXPECT_EQ(config.printer_width, c.result ? 80 : 100);
        EXPECT_EQ(fake.keys_left(), 0u);
    }
}

TEST_F(ConfigTest, DateStyleAboveThreeReadsAsZero)
{
    struct Case {
        uint16_t style, stored;
        int first, second, third;
    };
    // Styles 4 and 7 are stored as 0 and take the same order as style 0. Style 3 gives the same
    // order as style 1.
    const Case cases[] = {{0, 0, 0, 1, 2}, {1, 1, 1, 0, 2}, {2, 2, 2, 0, 1},
                          {3, 3, 1, 0, 2}, {7, 0, 0, 1, 2}, {4, 0, 0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ConfigBuilder b;
        b.date_style = c.style;
        fake.write_file("FILEDECK.CNF", b.bytes());
        ASSERT_EQ(getconf(cnf().c_str()), 0);
        EXPECT_EQ(config.date_style, c.stored);
        EXPECT_EQ(date_first, c.first);
        EXPECT_EQ(date_second, c.second);
        EXPECT_EQ(date_third, c.third);
    }
}

TEST_F(ConfigTest, MissingFileLeavesTheRecordAlone)
{
    const std::string before = describe();
    // The "hit any key" prompt takes the typed space.
    fake.type(" ");
    EXPECT_EQ(getconf(cnf().c_str()), 1);
    EXPECT_EQ(describe(), before);
    EXPECT_EQ(text(), "\nConfiguration file " + cnf() +
                          " not found.\nConfiguration unchanged - hit any key\n");
    EXPECT_EQ(fake.keys_left(), 0u);
}

// The base of the damaged files: a file that differs from the defaults in
// every section, so each case can show how far the reader got.
ConfigBuilder damaged_base()
{
    // Each field differs from its default, so a damaged case shows exactly which fields were read.
    ConfigBuilder b;
    b.drive[0] = 'B';
    b.drive[1] = 'C';
    b.macro('A', "Alpha").macro('B', "Bravo");
    b.expert_mode = 1;
    b.make_bak = 0;
    b.extract[0] = 1;
    b.limits(500, 50, 100);
    b.printer_width = 132;
    b.page_lines = 66;
    b.date_style = 2;
    b.left_margin = 4;
    b.screen_seg = 0xB800;
    b.screen_mode = 2;
    b.colour(0, 1, 2, 3).colour(1, 2, 3, 4);
    b.no_exceptions().exception("ONE", "TXT").exception("TWO", "DOC");
    return b;
}

// Keeps the first n bytes, giving a file that stops early.
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

// Each damaged file beside the fields it leaves: what was read before the end
// keeps its new value, the rest keeps the old one.
TEST_F(ConfigTest, DamagedFilesKeepWhatWasReadBeforeTheEnd)
{
    // Each case gives the expected value of each checked field after the failed read.
    struct Case {
        const char* what;
        std::string bytes;
        char drive0, drive1;
        const char* macro_a;
        const char* macro_b;
        uint16_t expert_mode, make_bak, arc, max_files, page_lines, date_style, left_margin;
        uint16_t colour0;
        std::vector<std::string> exceptions;
    };
    const ConfigBuilder base = damaged_base();
    const std::string full = base.bytes();
    ConfigBuilder drive_ff = base;
    drive_ff.drive[1] = '\xFF';
    ConfigBuilder flag_ff = base;
    flag_ff.make_bak = 0xFF;
    ConfigBuilder number_ffff = base;
    number_ffff.page_lines = 0xFFFF;
    ConfigBuilder reserved_ffff = base;
    reserved_ffff.reserved_words[3] = 0xFFFF;
    // The magic line "FDKconfig\n" is 10 bytes, followed by the 2 drive bytes and "Alpha\n" (6
    // bytes), so B's line starts at 18.
    const std::size_t macro_b = 10 + 2 + 6;  // after "Alpha\n"
    // Where the exception lines begin, just after the colours.
    const std::size_t list = base.exceptions_offset();
    const std::vector<std::string> old_list = {"COMMAND.COM"};
    const std::vector<std::string> new_list = {"ONE.TXT", "TWO.DOC"};
    // A read keeps each field it finished before the bad byte or the early end. For example, with
    // page_lines set to FFFFh, max_files has already become 500 but page_lines keeps its default
    // of 60. With FFh as the second drive, drive 0 becomes B while drive 1 stays A.
    const Case cases[] = {
        {"empty file", "", 'A', 'A', "", "Business", 0, 1, 0, 3000, 60, 0, 0, 0, old_list},
        {"wrong magic", "FDKconfXg\n" + full.substr(10), 'A', 'A', "", "Business", 0, 1, 0, 3000,
         60, 0, 0, 0, old_list},
        {"ends after the magic", cut(full, 10), 'A', 'A', "", "Business", 0, 1, 0, 3000, 60, 0, 0,
         0, old_list},
        {"ends after the drives", cut(full, 12), 'B', 'C', "", "Business", 0, 1, 0, 3000, 60, 0,
         0, 0, old_list},
        {"drive byte FFh", drive_ff.bytes(), 'B', 'A', "", "Business", 0, 1, 0, 3000, 60, 0, 0, 0,
         old_list},
        {"ends inside a macro line", cut(full, macro_b + 3), 'B', 'C', "Alpha", "Bra", 0, 1, 0,
         3000, 60, 0, 0, 0, old_list},
        {"flag byte FFh", flag_ff.bytes(), 'B', 'C', "Alpha", "Bravo", 1, 1, 0, 3000, 60, 0, 0, 0,
         old_list},
        {"ends inside the extraction flags", cut(full, base.flags_offset() + 21), 'B', 'C',
         "Alpha", "Bravo", 1, 0, 1, 3000, 60, 0, 0, 0, old_list},
        {"number FFFFh", number_ffff.bytes(), 'B', 'C', "Alpha", "Bravo", 1, 0, 1, 500, 60, 0, 0,
         0, old_list},
        {"reserved word FFFFh", reserved_ffff.bytes(), 'B', 'C', "Alpha", "Bravo", 1, 0, 1, 500,
         66, 2, 4, 0, old_list},
        {"ends inside the colours", cut(full, base.colours_offset() + 5), 'B', 'C', "Alpha",
         "Bravo", 1, 0, 1, 500, 66, 2, 4, 1, old_list},
        {"ends inside the exception list", cut(full, list + 12), 'B', 'C', "Alpha", "Bravo", 1, 0,
         1, 500, 66, 2, 4, 1, {"ONE.TXT"}},
        {"no end of list", cut(full, full.size() - 2), 'B', 'C', "Alpha", "Bravo", 1, 0, 1, 500,
         66, 2, 4, 1, new_list},
        {"last line without its line feed", cut(full, full.size() - 1), 'B', 'C', "Alpha",
         "Bravo", 1, 0, 1, 500, 66, 2, 4, 1, new_list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the default record and macros.
        defconf();
        macro_setup();
        fake.write_file("FILEDECK.CNF", c.bytes);
        fake.clear_output();
        // Answers the error prompt.
        fake.type(" ");
        EXPECT_EQ(getconf(cnf().c_str()), 1);
        EXPECT_EQ(fake.keys_left(), 0u);
        const std::string out = text();
        EXPECT_NE(out.find("\nError reading configuration file " + cnf() +
                           "\npossibly created by a previous version of FILEDECK? - hit any key\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(count_of(fake.output(), "\a"), 1);  // the first beeps, the second does not
        // Each drive letter rebuilds both its path "X:\" and its spec "X:\*.*".
        EXPECT_EQ(config.drive_path[0], std::string(1, c.drive0) + ":\\");
        EXPECT_EQ(config.drive_spec[0], std::string(1, c.drive0) + ":\\*.*");
        EXPECT_EQ(config.drive_path[1], std::string(1, c.drive1) + ":\\");
        EXPECT_STREQ(config.macro_text[0], c.macro_a);
        EXPECT_STREQ(config.macro_text[1], c.macro_b);
        EXPECT_EQ(config.expert_mode, c.expert_mode);
        EXPECT_EQ(config.make_bak, c.make_bak);
        EXPECT_EQ(config.lib_types[0].extract, c.arc);
        EXPECT_EQ(config.max_files, c.max_files);
        EXPECT_EQ(config.page_lines, c.page_lines);
        EXPECT_EQ(config.date_style, c.date_style);
        EXPECT_EQ(config.left_margin, c.left_margin);
        EXPECT_EQ(config.colour_table[0], c.colour0);
        EXPECT_EQ(list_of(config.exceptions), c.exceptions);
        // The screen falls back to the start-up mode whatever the file said.
        EXPECT_EQ(config.screen_mode, start_mode);
        EXPECT_EQ(config.screen_seg, start_seg);
    }
}

// The colour words are one block: two words arrive whole before the end,
// the third only half.
TEST_F(ConfigTest, ColoursReadBeforeTheEndKeepTheirValues)
{
    // Cuts the file after the colour offset plus 5 bytes, which is two whole words and half of the
    // third.
    ConfigBuilder b = damaged_base();
    fake.write_file("FILEDECK.CNF", cut(b.bytes(), b.colours_offset() + 5));
    fake.type(" ");
    EXPECT_EQ(getconf(cnf().c_str()), 1);
    EXPECT_EQ(config.colour_table[0], 1);
    EXPECT_EQ(config.colour_table[1], 2);
    EXPECT_EQ(config.colour_table[2], 0);  // the default, untouched
}

TEST_F(ConfigTest, EndOfFileRestoresTheStartModeNotTheModeInForce)
{
    // Makes the start-up mode differ from the mode in force, so the check shows which one is
    // restored.
    start_mode = SCREEN_DOS;
    start_seg = 0;
    config.screen_mode = SCREEN_MONO;
    config.screen_seg = 0xB000;
    // A file that holds only the magic ends right after it.
    fake.write_file("FILEDECK.CNF", "FDKconfig\n");
    fake.type(" ");
    EXPECT_EQ(getconf(cnf().c_str()), 1);
    EXPECT_EQ(config.screen_mode, SCREEN_DOS);
    EXPECT_EQ(config.screen_seg, 0);
    EXPECT_NE(text().find("Error reading configuration file"), std::string::npos);
}

// 25 characters: the first 22 stay, the 23rd is lost and the last two are
// read as the next macro, which puts every later item one line out.
TEST_F(ConfigTest, OverlongMacroLineDesynchronisesTheRest)
{
    ConfigBuilder b;
    // Writes 25 characters into A's line.
    b.macro('A', "ABCDEFGHIJKLMNOPQRSTUVWXY");
    fake.write_file("FILEDECK.CNF", b.bytes());
    fake.type(" ");
    getconf(cnf().c_str());
    EXPECT_STREQ(config.macro_text[0], "ABCDEFGHIJKLMNOPQRSTUV");
    EXPECT_STREQ(config.macro_text[1], "XY");
    EXPECT_STREQ(config.macro_text[2], "Business");  // B's line
    // Each later macro is read from the line of the letter before it, so G's line ends up in slot
    // 7.
    EXPECT_STREQ(config.macro_text[7], "Games");     // G's line
}

TEST_F(ConfigTest, MacroOf22CharactersSurvivesReadAndSave)
{
    ConfigBuilder b;
    // A line of exactly 22 characters fits with no loss and no shift.
    b.macro('Q', "1234567890123456789012");
    fake.write_file("FILEDECK.CNF", b.bytes());
    ASSERT_EQ(getconf(cnf().c_str()), 0);
    EXPECT_STREQ(config.macro_text['Q' - 'A'], "1234567890123456789012");
    // Saving to a second name must reproduce the same bytes.
    putconf(fake.path("COPY.CNF").c_str());
    EXPECT_EQ(fake.read_file("COPY.CNF"), b.bytes());
}

// Only an entry with both parts empty ends the list.
TEST_F(ConfigTest, ExceptionWithOneEmptyPartIsAnEntry)
{
    ConfigBuilder b;
    b.no_exceptions().exception("", "BAK").exception("TEMP", "").exception("X", "Y");
    fake.write_file("FILEDECK.CNF", b.bytes());
    ASSERT_EQ(getconf(cnf().c_str()), 0);
    // An empty name or an empty extension still appears in the list with its dot.
    EXPECT_EQ(list_of(config.exceptions), (std::vector<std::string>{".BAK", "TEMP.", "X.Y"}));
}

// An entry with both parts empty cannot be stored: written, it would end the
// list and lose every entry after it. The save leaves it out.
TEST_F(ConfigTest, SaveLeavesOutAnEntryThatWouldEndTheList)
{
    // The middle entry, with both parts empty, is dropped by the save.
    set_exceptions({{"A", "B"}, {"", ""}, {"C", "D"}});
    putconf(cnf().c_str());
    // Clearing the list first ensures that the entries checked afterwards came from the file.
    set_exceptions({});
    ASSERT_EQ(getconf(cnf().c_str()), 0);
    EXPECT_EQ(list_of(config.exceptions), (std::vector<std::string>{"A.B", "C.D"}));
}

// A save that fails never harms the configuration saved before, and says so.
TEST_F(ConfigTest, FailedSaveKeepsThePreviousFile)
{
    struct Case {
        const char* what;
        HostFaults faults;
        const char* message;
        bool read_only = false;  // the file is one the user may not write
    };
    const Case cases[] = {
        {"open", {.open = 1}, "Unable to open %s, configuration info not saved"},
        {"read-only file", {}, "Unable to open %s, configuration info not saved", true},
        {"first write", {.write = 1}, "Error writing configuration file"},
        {"a later write", {.write = 30}, "Error writing configuration file"},
        {"rename into place", {.rename = 1}, "Error writing configuration file"},
        {"close", {.close = 1}, "Error writing configuration file"},
    };
    // Distinctive limits mark the old file, so any overwrite would show up.
    const std::string old = ConfigBuilder().limits(10, 20, 30).bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.write_file("FILEDECK.CNF", old);
        // This value is not in the old file, so a save that touched the record would show up.
        config.printer_width = 132;
        fake.clear_output();
        fake.type(" ");
        // Takes effect only for this save, and is cleared right after it.
        host_faults = c.faults;
        // The read-only case removes write permission, and every other case puts it back.
        chmod(cnf().c_str(), c.read_only ? 0444 : 0644);
        {
            // Only the read-only case saves inside an AsOrdinaryUser scope, and that scope ends
            // before the checks.
            std::optional<AsOrdinaryUser> user;
            if (c.read_only)
                user.emplace(fake.cwd);
            putconf(cnf().c_str());
        }
        // Faults are cleared before the file is read back, so reading back is not affected.
        host_faults = HostFaults{};
        EXPECT_EQ(fake.keys_left(), 0u);
        char expected[600];
        // Only the open messages contain %s; the write messages have no format arguments.
        std::snprintf(expected, sizeof expected, c.message, cnf().c_str());
        EXPECT_EQ(text(), std::string("\n") + expected + " - hit any key\n");
        EXPECT_EQ(fake.read_file("FILEDECK.CNF"), old);
        // No temporary is left beside it.
        int entries = 0;
        // Exactly one entry, the original file, must remain in the working directory.
        for (const auto& e : std::filesystem::directory_iterator(fake.cwd)) {
            (void)e;
            ++entries;
        }
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(config.printer_width, 132);  // the record is not touched
    }
}

TEST_F(ConfigTest, SaveRefusesANameWithABlank)
{
    // The refusal message waits for a key.
    fake.type(" ");
    putconf(fake.path("MY FILE.CNF").c_str());
    EXPECT_FALSE(fake.exists("MY FILE.CNF"));
    EXPECT_NE(text().find("You don't really want a blank in the middle\nof the file name do you?"),
              std::string::npos);
}

TEST_F(ConfigTest, InvalidDriveIsReportedByTheDriveCheck)
{
    // Two keys are typed, one for each of the two refusals that follow.
    fake.type("  ");
    EXPECT_EQ(getconf("Q:\\FILEDECK.CNF"), 1);
    putconf("Q:\\FILEDECK.CNF");
    // Both the read and the save report the bad drive before trying the file.
    EXPECT_EQ(count_of(text(), "Invalid drive mode letter Q:"), 2);
    // The drive check stops the read before it reports a missing file.
    EXPECT_EQ(text().find("not found"), std::string::npos);
}

}  // namespace
