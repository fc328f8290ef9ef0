// The line editor, number and list entry, and the file-name services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"

namespace {

// Turns a returned heap string into a std::string and frees it. A null result reads as "<null>",
// so "no line" can be expected like any other text.
std::string take(char* s)
{
    std::string r = s ? s : "<null>";
    std::free(s);
    return r;
}

// Installs the built-in macros for the tests that expand them.
struct Macros {
    // One zeroed buffer per macro slot, so every slot except B holds an empty string.
    char buffers[MACROS][MACRO_SIZE] = {};
    // Points each config.macro_text entry into this object and puts "Business" in slot 'B' - 'A',
    // so Alt+B expands to it.
    Macros()
    {
        for (int i = 0; i < MACROS; ++i)
            config.macro_text[i] = buffers[i];
        std::strcpy(buffers['B' - 'A'], "Business");
    }
    // Sets every slot back to null, so config keeps no pointers into a destroyed Macros.
    ~Macros()
    {
        for (int i = 0; i < MACROS; ++i)
            config.macro_text[i] = nullptr;
    }
};

TEST(Getname, EditsAndReturnsTheLine)
{
    struct Case {
        const char* what;
        int size, upper;
        std::initializer_list<int> keys;
        const char* result;
        bool aborted;
        int bells;
    };
    // The line holds at most size - 1 characters, so at size 9 the ninth key rings the bell. Enter
    // alone returns null, backspace on an empty line does nothing, and Escape returns null with
    // input_aborted set. Ctrl-A, F1 and Up each ring once. A macro is cut to the room left: at
    // size 6 after "AB" only "BUS" fits. An empty macro rings once.
    const Case cases[] = {
        {"upper", 9, 1, {'a', 'b', 'c', '\r'}, "ABC", false, 0},
        {"as typed", 9, 0, {'a', 'b', 'c', '\r'}, "abc", false, 0},
        {"ninth key", 9, 1, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '\r'}, "12345678", false, 1},
        {"empty", 9, 1, {'\r'}, "<null>", false, 0},
        {"backspace", 9, 1, {'a', 'b', 8, 'c', '\r'}, "AC", false, 0},
        {"backspace on empty", 9, 1, {8, 'x', '\r'}, "X", false, 0},
        {"escape", 9, 1, {'a', 'b', 27}, "<null>", true, 0},
        {"control and function keys", 9, 1, {1, KEY_F1, KEY_UP, 'q', '\r'}, "Q", false, 3},
        {"macro", 20, 0, {'x', alt_key('B'), '\r'}, "xBusiness", false, 0},
        {"macro in upper case", 20, 1, {alt_key('B'), '\r'}, "BUSINESS", false, 0},
        {"macro cut to the room left", 6, 1, {'a', 'b', alt_key('B'), '\r'}, "ABBUS", false, 0},
        {"empty macro", 9, 0, {alt_key('Q'), '\r'}, "<null>", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost fake;
        // Declared inside the loop, so each case gets fresh macros, and it outlives the getname
        // call that reads config.macro_text.
        Macros macros;
        fake.keys(c.keys);
        EXPECT_EQ(take(getname(c.size, c.upper)), c.result);
        EXPECT_EQ(input_aborted, c.aborted ? 1 : 0);
        ScreenModel s;
        s.feed(fake.output());
        EXPECT_EQ(s.bells, c.bells);
    }
}

TEST(Getname, EscapeSaysSoOnTheSameLine)
{
    FakeHost fake;
    fake.type("ab\x1b");
    EXPECT_EQ(getname(9, 1), nullptr);
    ScreenModel s;
    s.feed(fake.output());
    // The abort notice follows the echoed "AB" on the same row rather than starting a new line.
    EXPECT_EQ(s.row(0).substr(0, 25), "AB*** Command aborted ***");
}

TEST(Getname, FirstKeyErasesTheDefaultShownUnderTheCursor)
{
    FakeHost fake;
    out_text("Name: OLD");
    // Moving back three cells leaves "OLD" under the cursor as a shown default. The first typed
    // key blanks all of it, so only "N" and blanks remain.
    out_blanks(-3);
    fake.type("n\r");
    EXPECT_EQ(take(getname(9, 1)), "N");
    ScreenModel s;
    s.feed(fake.output());
    EXPECT_EQ(s.row(0).substr(0, 10), "Name: N   ");
}

TEST(GetNumber, TakesTheNumberOrTheDefault)
{
    struct Case { const char* typed; long result; bool error; bool aborted; };
    // Enter alone returns the default, shown as ": 1000" until the first key. Digits stop at the
    // first non-digit, so "12x" gives 12, and a leading blank and minus are accepted. 70000 comes
    // back whole. A line with no number prints the error and asks again, and Escape returns the
    // default with input_aborted set.
    const Case cases[] = {
        {"\r", 1000, false, false},
        {"12x\r", 12, false, false},
        {" -7\r", -7, false, false},
        {"70000\r", 70000, false, false},
        {"x\r5\r", 5, true, false},
        {"\x1b", 1000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeHost fake;
        fake.type(c.typed);
        EXPECT_EQ(get_number(1000), c.result);
        EXPECT_EQ(input_aborted, c.aborted ? 1 : 0);
        ScreenModel s;
        s.feed(fake.output());
        EXPECT_EQ(s.text().find("Must enter a number (or just hit return for default)") !=
                      std::string::npos,
                  c.error);
        if (c.typed[0] == '\r') {  // the default shows until the first key
            EXPECT_EQ(s.row(0).substr(0, 6), ": 1000");
        }
    }
}

TEST(GetList, ReadsSpecificationsUntilAnEmptyLine)
{
    FakeHost fake;
    // Lines are upper-cased and split at the first dot. A name with no dot that ends in '*' gets
    // extension "*", and "x.y.z" becomes "X" and "Y.Z". The empty line ends input, and the list
    // keeps the order typed.
    fake.type("*.com\rread*\rx.y.z\r\r");
    filespec* list = GET_LIST();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    ASSERT_NE(list->next->next, nullptr);
    EXPECT_EQ(list->next->next->next, nullptr);
    EXPECT_STREQ(list->name, "*");
    EXPECT_STREQ(list->ext, "COM");
    EXPECT_STREQ(list->next->name, "READ*");
    EXPECT_STREQ(list->next->ext, "*");
    EXPECT_STREQ(list->next->next->name, "X");
    EXPECT_STREQ(list->next->next->ext, "Y.Z");
    free_list(list);

    // Escape after one line returns null with input_aborted set. An empty first line also returns
    // null, but input_aborted stays 0.
    fake.type("a\r\x1b");
    EXPECT_EQ(GET_LIST(), nullptr);
    EXPECT_EQ(input_aborted, 1);
    fake.type("\r");
    EXPECT_EQ(GET_LIST(), nullptr);
    EXPECT_EQ(input_aborted, 0);
}

TEST(SplitSpec, NameAndExtensionPatterns)
{
    struct Case { const char* text; const char* name; const char* ext; };
    // The buffers hold 8 and 3 characters plus the terminator. Longer parts are cut, so
    // "LONGFILENAME" gives "LONGFILE" and "ABCD" gives "ABC". A bare '*' or a name ending in '*'
    // without a dot gets extension "*", while a plain name or a trailing dot gets an empty one.
    const Case cases[] = {
        {"*", "*", "*"},           {"AB*", "AB*", "*"},  {"ABC", "ABC", ""},
        {"ABC.", "ABC", ""},       {".TXT", "", "TXT"},  {"LONGFILENAME.TXT", "LONGFILE", "TXT"},
        {"A*B.C", "A*B", "C"},     {"*.", "*", ""},      {"X.ABCD", "X", "ABC"},
    };
    for (const Case& c : cases) {
        char name[9], ext[4];
        split_spec(c.text, name, ext);
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_STREQ(ext, c.ext) << c.text;
    }
}

TEST(Paths, CompletionTakesEachMissingPartFromTheDefaults)
{
    struct Case { const char* primary; const char* secondary; const char* fallback; const char* result; };
    // Each part the primary lacks is taken from the secondary, then from the fallback. "B:" keeps
    // its drive, takes "\DATA\" from the secondary and the name and extension from the fallback. A
    // trailing dot counts as a given empty extension. A null primary yields the secondary whole.
    const Case cases[] = {
        {nullptr, nullptr, "A:\\X.DIR", "A:\\X.DIR"},
        {"B:", "C:\\DATA\\", "FILEDECK.DIR", "B:\\DATA\\FILEDECK.DIR"},
        {"MYDISKS", "/home/u/", ".DIR", "/home/u/MYDISKS.DIR"},
        {"MYDISKS.", "/home/u/", ".DIR", "/home/u/MYDISKS."},
        {".DIR", "/cfg/MY.CNF", "", "/cfg/MY.DIR"},
        {nullptr, "/cfg/MY.CNF", "X.Y", "/cfg/MY.CNF"},
        {"sub/new", "/data/OLD.DIR", "", "sub/new.DIR"},
        {"/a/very-long-directory-name/and.a.long.file", "/x/", "", "/a/very-long-directory-name/and.a.long.file"},
    };
    for (const Case& c : cases) {
        char* p = c.primary ? strdup(c.primary) : nullptr;
        char* s = c.secondary ? strdup(c.secondary) : nullptr;
        char* r = complete_name(p, s, c.fallback, 1, 1);
        EXPECT_EQ(take(r), c.result) << (c.primary ? c.primary : "null");
    }
}

TEST(Paths, SplitKeepsHostLengths)
{
    PathParts parts;
    // No 8.3 limits apply here. The name keeps all of "file-name", the extension starts at the
    // first dot of the file name, and the directory keeps both kinds of separator.
    split_path("C:\\LONGDIRECTORY\\sub/file-name.tar.gz", &parts);
    EXPECT_EQ(parts.drive, "C:");
    EXPECT_EQ(parts.dir, "\\LONGDIRECTORY\\sub/");
    EXPECT_EQ(parts.name, "file-name");
    EXPECT_EQ(parts.ext, ".tar.gz");
}

TEST(FileNames, BlanksDrivesAndOverwrites)
{
    FakeHost fake;
    fake.keys({' '});
    // A blank inside the name prints a warning, waits for one key and refuses with 1. A name that
    // does not exist yet returns 0 without asking.
    EXPECT_EQ(confirm_overwrite("MY FILE.DIR"), 1);
    EXPECT_NE(fake.output().find("You don't really want a blank in the middle"), std::string::npos);

    EXPECT_EQ(confirm_overwrite(fake.path("NEW.DIR").c_str()), 0);

    fake.write_file("old.dir", "x");
    fake.type("n");
    EXPECT_EQ(confirm_overwrite(fake.path("OLD.DIR").c_str()), 1);
    EXPECT_NE(fake.output().find("OLD.DIR already exists, OK to overwrite it (Y/N)? "),
              std::string::npos);
    // Enter is not taken as an answer. The following 'y' allows the overwrite, and the file is
    // left untouched because the call only asks.
    fake.type("\ry");
    EXPECT_EQ(confirm_overwrite(fake.path("OLD.DIR").c_str()), 0);
    EXPECT_EQ(fake.read_file("old.dir"), "x");

    fake.keys({' '});
    fake.clear_output();
    // "A:X" is refused with a message and a key wait, while a path on the host is accepted with 0.
    EXPECT_EQ(check_drive("A:X"), 1);
    EXPECT_NE(fake.output().find("Invalid drive mode letter A:"), std::string::npos);
    EXPECT_EQ(check_drive(fake.path("X").c_str()), 0);
}

}  // namespace

namespace {

TEST(FileNames, AskFileNameCompletesFromTheOldNameAndKeepsItOnEscape)
{
    struct Case { const char* what; const char* typed; const char* result; int aborted; };
    // Input is upper-cased and completed from the old name. A bare name keeps the old directory
    // and extension, and a bare extension keeps the directory and name. Escape keeps the old name,
    // returns 1 and sets input_aborted.
    const Case cases[] = {
        {"empty keeps", "\r", "/data/OLD.DIR", 0},
        {"name only", "new\r", "/data/NEW.DIR", 0},
        {"extension only", ".bak\r", "/data/OLD.BAK", 0},
        {"escape", "x\x1b", "/data/OLD.DIR", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost fake;
        // A heap copy, since the call edits the name through the pointer. take frees whatever
        // string it ends up holding.
        char* name = strdup("/data/OLD.DIR");
        fake.type(c.typed);
        EXPECT_EQ(ask_file_name(&name, 60), c.aborted);
        EXPECT_EQ(input_aborted, c.aborted);
        EXPECT_EQ(take(name), c.result);
    }
}

}  // namespace
