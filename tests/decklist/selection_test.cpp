// File and disk selection: the pattern matcher, the option line, each
// option's question and pass rule, the disk selection, and running out of
// memory in the list questions.
#include <new>
#include <vector>

#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "tests/decklist/decklist_fixture.h"

// Memory exhaustion for the list questions: when armed, the nth allocation
// through the non-throwing operator new from now fails (as GET_LIST's and
// get_zip's allocations would when the heap is full).
namespace {
// Countdown for the replaced non-throwing allocators below. Zero means disarmed. Setting it to n
// makes the nth such allocation from then on return null; setting it to 1 fails the very next one.
// TearDown puts it back to 0, so a failing test cannot leave it armed for the next.
int fail_nothrow_new_at = 0;
}

// Replaces the global non-throwing operator new for the whole test binary; throwing new is not
// counted. The counter is decremented only while it is positive and stops at zero, so each arming
// makes exactly one allocation fail and later ones succeed.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (fail_nothrow_new_at > 0 && --fail_nothrow_new_at == 0)
        return nullptr;
    // Forwards to the throwing allocator and turns any exception into a null return, as a noexcept
    // nothrow allocator must.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

// The array form shares the same counter, so "the nth allocation" counts single and array
// allocations together.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (fail_nothrow_new_at > 0 && --fail_nothrow_new_at == 0)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Kept apart from the 0 and 1 that select_files and select_disks return, so a dialogue that ran
// out of typed keys is told apart from one that finished.
const int WAITING = -1;  // the dialogue ended in a key wait after "What?"

// The cases show '*' matching any run (empty too), '?' matching one character or none, and case
// being ignored. A leading '*' makes the rest a literal substring search: "*AB*" matches "XAB*Y"
// but not "XABY". Any null argument gives 0.
TEST(MatchPattern, WildcardsAndCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"ABC", "ABC", 1},   {"ABC", "abc", 1},     {"ABC", "ABCD", 0},   {"ABC", "AB", 0},
        {"AB*", "ABXYZ", 1}, {"AB*", "AB", 1},      {"A*C", "AXYZ", 1},   {"AB?", "AB", 1},
        {"AB?", "ABX", 1},   {"AB?", "ABXY", 0},    {"?", "", 1},         {"", "", 1},
        {"", "A", 0},        {"*", "", 1},          {"*AB", "xxabyy", 1}, {"*AB", "", 0},
        {"*AB*", "XAB*Y", 1}, {"*AB*", "XABY", 0},  {"*A?", "AB", 0},     {"*A?", "XA?", 1},
        {nullptr, "A", 0},   {"A", nullptr, 0},     {nullptr, nullptr, 0},
        // Disk patterns are blank-padded to the 11 characters of a label.
        {"WORK       ", "WORK       ", 1}, {"WORK       ", "WORKSHOP   ", 0},
        {"WORK*      ", "WORKSHOP   ", 1},
    };
    for (const Case& c : cases) {
        // Null pointers are shown as "(none)", since building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.pattern ? c.pattern : "(none)") + " / " +
                     (c.text ? c.text : "(none)"));
        EXPECT_EQ(match_pattern(c.pattern, c.text), c.result);
    }
    // contains_text is a case-ignoring substring test; an empty text contains nothing, not even a
    // non-empty needle.
    EXPECT_EQ(contains_text("AB", "xaby"), 1);
    EXPECT_EQ(contains_text("ABC", "xab"), 0);
    EXPECT_EQ(contains_text("AB", ""), 0);
}

// Each test runs on the same three-volume catalogue and one configured exception, loaded fresh in
// SetUp.
class SelectionTest : public DecklistTest {
protected:
    void SetUp() override
    {
        DecklistTest::SetUp();
        DbBuilder db;
        // WORK and WORKSHOP share a prefix, so exact, prefix and anywhere disk patterns give
        // different answers. The three index dates (1990, 1995, 2001) straddle 2000 for the date
        // tests.
        db.volume("WORK", 1457664, 0, 0, 0, dos_date(1990, 5, 1))
            .volume("GAMES", 1457664, 0, 0, 0, dos_date(1995, 1, 1))
            .volume("WORKSHOP", 1457664, 0, 0, 0, dos_date(2001, 1, 1))
            .subdir(0, "\\UTIL")
            .subdir(0, "\\UTIL\\SUB")
            .subdir(1, "\\GAMES");
        // The trailing numbers are entry indexes. The expected selections below bear out that the
        // sixth argument is the volume index. For a library member the seventh is the index of its
        // library file (INNER.DOC points at PKG.ARC, entry 4). The sizes 999999, 1000000 and
        // 1000001 sit on the default size limit.
        db.file("", "", 0, 0, 0, 0, 0, "Work disk")                                        // 0
            .file("ABC", "", dos_date(1990, 1, 1), 0, 1000000, 0, 1, "Editor", "Tools")     // 1
            .file("ABC", "TXT", dos_date(1999, 12, 31), 0, 1000001, 0, 2)                 // 2
            .file("ABCD", "COM", dos_date(1989, 12, 31), 0, 999999, 0, 1, nullptr, "games")  // 3
            .file("PKG", "ARC", dos_date(1995, 6, 1), 0, 500, 0, 1)                       // 4
            .file("INNER", "DOC", dos_date(1995, 6, 1), 0, 100, LIBRARY_MEMBER | 0, 4)    // 5
            .file("DOOM", "EXE", dos_date(2005, 1, 1), 0, 700, 1, 3, "A game")            // 6
            .file("COMMAND", "COM", dos_date(1991, 1, 1), 0, 47845, 2, 0)                 // 7
            .file("NOTES", "LBR", dos_date(1996, 1, 1), 0, 800, 1, 3);                    // 8
        load(db);
        // Option 8 excludes COMMAND.COM through this list. It is allocated here and released in
        // TearDown.
        config.exceptions = new filespec{"COMMAND", "COM", nullptr};
    }

    void TearDown() override
    {
        // Freed and nulled after every test, since SetUp allocates a new list each time.
        free_list(config.exceptions);
        config.exceptions = nullptr;
        fail_nothrow_new_at = 0;
    }

    // Runs select_files on the keys typed; WAITING when it ended in "What?".
    int select(const std::string& typed)
    {
        // Starts from empty output so screen() shows only this dialogue.
        fake.clear_output();
        fake.type(typed);
        int result = WAITING;
        // KeysExhausted is thrown when the dialogue asks for a key after the typed ones are used
        // up, as after "What?". In that case result stays WAITING.
        try {
            result = select_files();
        } catch (const KeysExhausted&) {
        }
        // Every typed key must have been read, so a case with surplus keys fails here.
        EXPECT_EQ(fake.keys_left(), 0u);
        return result;
    }

    // Nothing of the dialogue is kept after it.
    static void expect_released()
    {
        // After select_files returns, every list and string built from the answers must have been
        // released and its pointer nulled, whether it selected, failed or was aborted.
        EXPECT_EQ(sel_specs, nullptr);
        EXPECT_EQ(rej_specs, nullptr);
        EXPECT_EQ(sel_search, nullptr);
        for (char* s : {sel_subdir, sel_disk, sel_comment, sel_category, rej_subdir, rej_disk,
                        rej_comment, rej_category})
            EXPECT_EQ(s, nullptr);
    }
};

// The leading space is the nameless entry 0, which prints as an empty name before the first
// separator.
const char* const ALL = " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC DOOM.EXE COMMAND.COM NOTES.LBR";

// Each case answers one option (or a few) and checks the files that pass. For example, "WORK*"
// keeps WORK's files plus COMMAND.COM on WORKSHOP, while "*SHOP" keeps only COMMAND.COM. The size
// defaults drop only ABC.TXT, whose 1000001 bytes exceed the 1000000 limit.
TEST_F(SelectionTest, EachOptionsQuestionAndPassRule)
{
    struct Case {
        const char* what;
        const char* typed;
        const char* selected;
        const char* shown;
    };
    const Case cases[] = {
        {"return selects every file", "\r", ALL, "9 files match selection criteria"},
        {"0 selects every file", "0\r", ALL, ""},
        {"name without extension", "1\rABC\r\r", "ABC", "Enter file selection specs (one per line):\nFilespec: "},
        {"name, any extension", "1\rABC.*\r\r", "ABC ABC.TXT", ""},
        {"name prefix, any extension", "1\rABC*\r\r", "ABC ABC.TXT ABCD.COM", ""},
        {"extension", "1\r*.TXT\r\r", "ABC.TXT", ""},
        {"empty spec list is asked again", "1\r\rABC\r\r", "ABC", ""},
        {"several specs", "1\rPKG.*\rDOOM.*\r\r", "PKG.ARC DOOM.EXE", ""},
        {"subdirectory and below; a member goes with its library file", "2\r\\UTIL*\r",
         "ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC", "Enter subdirectory name (with leading \\): \\UTIL*"},
        {"subdirectory only", "2\r\\UTIL\r", "ABC ABCD.COM PKG.ARC INNER.DOC", ""},
        {"disk name exactly", "3\rWORK\r", " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC", "Enter disk name: WORK"},
        {"disk name prefix", "3\rWORK*\r", " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC COMMAND.COM", ""},
        {"disk name anywhere", "3\r*SHOP\r", "COMMAND.COM", ""},
        {"no comment", "4\r\r", "ABC.TXT ABCD.COM PKG.ARC INNER.DOC COMMAND.COM NOTES.LBR",
         "Enter comment (* matches any, return matches none): "},
        {"any comment", "4\r*\r", " ABC DOOM.EXE", ""},
        {"comment pattern, any case", "4\ra*\r", "DOOM.EXE", ""},
        {"no category", "5\r\r", " ABC.TXT PKG.ARC INNER.DOC DOOM.EXE COMMAND.COM NOTES.LBR",
         "Enter category (* matches any, return matches none): "},
        {"category containing", "5\r*GAME\r", "ABCD.COM", ""},
        {"date range, both ends included", "6\r1/1/90\r12/31/99\r", "ABC ABC.TXT PKG.ARC INNER.DOC COMMAND.COM NOTES.LBR",
         "Enter earliest date (MM/DD/YY): 1/1/90\nEnter latest date (MM/DD/YY): 12/31/99"},
        {"a year below 80 is 20xx", "6\r1/1/05\r12/31/05\r", "DOOM.EXE", ""},
        // The question follows the message on its line.
        {"bad date asked again", "6\r1-1-90\r\r1/1/05\r1/1/05\r", "DOOM.EXE",
         "Enter earliest date (MM/DD/YY): 1-1-90\n\nInvalid date formatEnter earliest date (MM/DD/YY): \n"
         "Enter earliest date (MM/DD/YY): 1/1/05\nEnter latest date"},
        {"size defaults keep exactly 1000000", "7\r\r\r",
         " ABC ABCD.COM PKG.ARC INNER.DOC DOOM.EXE COMMAND.COM NOTES.LBR",
         "Enter minimum file size: : 0"},
        {"size range", "7\r999999\r1000000\r", "ABC ABCD.COM", ""},
        {"configured exceptions", "8\r", " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC DOOM.EXE NOTES.LBR",
         "Configured exceptions will be excluded"},
        {"no library members", "9\r", " ABC ABC.TXT ABCD.COM PKG.ARC DOOM.EXE COMMAND.COM NOTES.LBR",
         "Members of library files will be excluded"},
        {"only library files and members", "10\r", "PKG.ARC INNER.DOC NOTES.LBR",
         "Only library files and members will be included"},
        {"search in name, extension, comment, category", "11\rgame\r\r", "ABCD.COM DOOM.EXE",
         "Enter universal search strings (one per line, no * needed): \nSearch string: "},
        {"search in the extension", "11\rOC\rZZZ\r\r", "INNER.DOC", ""},
        {"reject specs", "-1\r*.COM\r\r", " ABC ABC.TXT PKG.ARC INNER.DOC DOOM.EXE NOTES.LBR",
         "Enter file rejection specs (one per line):"},
        {"reject subdirectory, members too", "-2\r\\UTIL*\r", " DOOM.EXE COMMAND.COM NOTES.LBR",
         "Enter subdirectory rejection name (with leading \\):\n\\UTIL*"},
        {"reject disk", "-3\rWORK\r", "DOOM.EXE COMMAND.COM NOTES.LBR", "Enter disk rejection name: "},
        {"reject any comment", "-4\r*\r", "ABC.TXT ABCD.COM PKG.ARC INNER.DOC COMMAND.COM NOTES.LBR",
         "Enter comment to reject (* matches any, return matches none):\n"},
        {"reject no comment: nothing rejected", "-4\r\r", ALL, ""},
        {"reject any category", "-5\r*\r", " ABC.TXT PKG.ARC INNER.DOC DOOM.EXE COMMAND.COM NOTES.LBR",
         "Enter category to reject (* matches any, return matches none):\n"},
        {"select and reject specs", "1 -1\rABC*\r\rABC.TXT\r\r", "ABC ABCD.COM", ""},
        {"every option must pass", "3,11\rWORK\rABC\r\r", "ABC ABC.TXT ABCD.COM", ""},
        {"3x is 3", "3x\rGAMES\r", "DOOM.EXE NOTES.LBR", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(select(c.typed), 0);
        EXPECT_EQ(selected(), c.selected);
        ScreenModel s = screen();
        // An empty expected text skips the screen check for cases that only test the selection.
        if (*c.shown) {
            EXPECT_TRUE(s.contains(c.shown)) << s.text();
        }
        expect_released();
    }
}

// Each error case ends with ESC at the menu shown again, so it returns 1 with the menu written
// twice. The restart case instead answers a good list the second time.
TEST_F(SelectionTest, OptionLineErrorsShowTheMenuAgain)
{
    struct Case {
        const char* what;
        const char* typed;
        int result;
        const char* shown;
        int menus;  // times the menu text was written
    };
    const Case cases[] = {
        {"illegal", "12\r\x1b", 1, "Illegal selection option 12", 2},
        {"illegal negative", "-6\r\x1b", 1, "Illegal selection option -6", 2},
        {"not a number", "x\r\x1b", 1, "Error, bad selection option X", 2},
        {"duplicate after the first one's specs", "1,1\rABC\r\r\x1b", 1, "Duplicate selection option 1", 2},
        {"too many", "0,1,2,3,4,5,6,7,8,9,10,11,-1,-2,-3,-4,-5,0,1\r\x1b", 1,
         "Too many selection options", 2},
        {"restart, then a good list", "x\r4\r*\r", 0, "3 files match selection criteria", 2},
        {"only separators", ", ,\r", WAITING, "What? - hit any key", 1},
        {"escape", "\x1b", 1, "*** Command aborted ***", 1},
        {"no file matches", "1\rNONE\r\r ", 1, "No files match selection criteria - hit any key", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(select(c.typed), c.result);
        std::string out = fake.output();
        int menus = 0;
        // Counts each occurrence by searching again from one past the previous hit.
        for (std::size_t at = 0; (at = out.find("Available selection options (-1", at)) != std::string::npos; ++at)
            ++menus;
        EXPECT_EQ(menus, c.menus);
        // The menu is written after one clear of the screen; a restart does not clear.
        EXPECT_EQ(out.rfind("\033[2J"), out.find("\033[2J"));
        ScreenModel s = screen();
        EXPECT_TRUE(s.contains(c.shown)) << s.text();
        expect_released();
    }
    // The screen still holds the last case, whose typed option line was "1", so the whole menu
    // layout is checked once here.
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains(
        "Available selection options (-1 through -5 are rejection options):\n"
        "   (-)1 - file names and extensions 7 - size range\n"
        "   (-)2 - subdirectory name         8 - exclude configured exceptions\n"
        "   (-)3 - disk name                 9 - exclude library file members\n"
        "   (-)4 - comment                  10 - only library files and members\n"
        "   (-)5 - category                 11 - name, comment or category\n"
        "      6 - date range\n"
        "Enter list of desired options, 0 or RETURN for all files, ESC to abort:\n"
        "1\n"));
}

// ESC is typed at each question in turn. The last sequence answers eleven options in the typed
// order and escapes at the final search string, after every other answer has been allocated.
TEST_F(SelectionTest, EscapeAtAnyQuestionAbandonsAndReleasesEverything)
{
    const char* const typed[] = {
        "1\rABC\r\x1b", "-1\r\x1b", "2\r\x1b", "-2\r\x1b", "3\r\x1b", "-3\r\x1b", "4\r\x1b",
        "-4\r\x1b", "5\r\x1b", "-5\r\x1b", "6\r\x1b", "6\r1/1/90\r\x1b", "7\r\x1b", "7\r5\r\x1b",
        "11\rA\r\x1b", "1,2,3,4,-4,5,-5,-1,-2,-3,11\rA\r\r\\X\rW\rC\rC\rC\rC\rB\r\r\\Y\rZ\rS\r\x1b",
    };
    for (const char* t : typed) {
        SCOPED_TRACE(t);
        // A sentinel: if select_files had selected anything, it would have overwritten this count.
        selection_count = 99;
        EXPECT_EQ(select(t), 1);
        EXPECT_EQ(selection_count, 99u);  // nothing selected
        EXPECT_TRUE(screen().contains("*** Command aborted ***"));
        expect_released();
    }
}

// With a backup check on disk 0, subdirectory selection filters only that disk. Files on volumes 1
// and 2 pass untested, and ABC.TXT, in \UTIL\SUB, is the only file of disk 0 dropped.
TEST_F(SelectionTest, BackupReportLimitsSubdirectorySelectionToTheCheckedDisk)
{
    backup_check = 1;
    checked_disk = 0;
    EXPECT_EQ(select("2\r\\UTIL\r"), 0);
    EXPECT_EQ(selected(), "ABC ABCD.COM PKG.ARC INNER.DOC DOOM.EXE COMMAND.COM NOTES.LBR");
    EXPECT_TRUE(screen().contains("Subdirectory selection will only be applied to disk being checked for "
                                  "backups\nEnter subdirectory name (with leading \\): "));
    // Rejection applies on every disk.
    EXPECT_EQ(select("-2\r\\GAMES\r"), 0);
    // Rejecting \GAMES drops DOOM.EXE and NOTES.LBR, both on volume 1, although disk 0 is the one
    // being checked.
    EXPECT_EQ(selected(), " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC COMMAND.COM");
}

TEST_F(SelectionTest, OutOfMemoryInAListLetsAnEmptyLineLeave)
{
    struct Case {
        const char* what;
        const char* option;
        const char* oom;
    };
    const Case cases[] = {
        {"file specs", "1\r", "Out of memory in GET_LIST"},
        {"rejection specs", "-1\r", "Out of memory in GET_LIST"},
        {"search strings", "11\r", "Out of memory in get_zip"},
    };
    // Each list question is run three ways: with no failure, with a failure and an empty answer,
    // and with a failure and then ESC or a list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Normally an empty list is asked again, until ESC.
        fake.clear_output();
        fake.type(c.option);
        // Three empty answers each ask the question again, and ESC then aborts. That gives four
        // askings in all.
        fake.type("\r\r\r\x1b");
        EXPECT_EQ(select_files(), 1);
        std::string out = fake.output();
        std::string option = c.option;
        std::string question = option == "1\r"    ? "Enter file selection specs"
                               : option == "-1\r" ? "Enter file rejection specs"
                                                   : "Enter universal search strings";
        int asked = 0;
        for (std::size_t at = 0; (at = out.find(question, at)) != std::string::npos; ++at)
            ++asked;
        EXPECT_EQ(asked, 4);

        // After the message (and its key), an empty answer leaves...
        fake.clear_output();
        fake.type(c.option);
        fake.type("ABC");
        // Armed just before the run, so the first non-throwing allocation inside select_files
        // fails.
        fail_nothrow_new_at = 1;
        fake.keys({KEY_ENTER});
        // The space dismisses the out-of-memory message's key wait; the return then answers the
        // question again with an empty list, which now ends the dialogue with 1 instead of asking
        // again.
        fake.type(" \r");  // the message's key, then an empty list
        selection_count = 99;
        EXPECT_EQ(select_files(), 1);
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_EQ(selection_count, 99u);
        EXPECT_TRUE(screen().contains(c.oom)) << screen().text();
        expect_released();

        // ...and so does ESC; a list typed after it is taken.
        fake.type(c.option);
        fail_nothrow_new_at = 1;
        fake.type("ABC\r \x1b");
        EXPECT_EQ(select_files(), 1);
        fake.type(c.option);
        fail_nothrow_new_at = 1;
        // After the message's key, the list "ABC" is accepted and the dialogue completes with 0.
        fake.type("ABC\r ABC\r\r");
        EXPECT_EQ(select_files(), 0);
        EXPECT_EQ(fake.keys_left(), 0u);
    }
}

// The same harness as select, but for the two-option disk dialogue.
class DiskSelection : public SelectionTest {
protected:
    int select_d(const std::string& typed)
    {
        fake.clear_output();
        fake.type(typed);
        int result = WAITING;
        try {
            result = select_disks();
        } catch (const KeysExhausted&) {
        }
        EXPECT_EQ(fake.keys_left(), 0u);
        return result;
    }
};

// Unlike the file list questions, an empty name or date here ends the dialogue with 1. Every case,
// error or not, must have shown the disk menu. Dates from 1/1/00 to 12/31/10 keep only WORKSHOP
// (2001), hence COMMAND.COM alone.
TEST_F(DiskSelection, OptionsAnswersAndMessages)
{
    const char* const WORK = " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC";
    struct Case {
        const char* what;
        const char* typed;
        int result;
        const char* selected;  // when the result is 0
        const char* shown;
    };
    const Case cases[] = {
        {"return: every disk", "\r", 0, ALL, "Selecting..."},
        {"0: every disk", "0\r", 0, ALL, ""},
        {"disk name", "1\rWORK\r", 0, WORK, "Enter disk name: "},
        {"disk name prefix", "1\rwork*\r", 0, " ABC ABC.TXT ABCD.COM PKG.ARC INNER.DOC COMMAND.COM", ""},
        {"name and dates", "1,2\rWORK*\r1/1/90\r12/31/99\r", 0, WORK,
         "Enter disk name: WORK*\nEnter earliest date (MM/DD/YY): 1/1/90\nEnter latest date (MM/DD/YY): 12/31/99"},
        {"dates, a year below 80 is 20xx", "2\r1/1/00\r12/31/10\r", 0, "COMMAND.COM", ""},
        {"a bad date is asked again", "2\rJAN 1\r1/1/95\r1/1/95\r", 0, "DOOM.EXE NOTES.LBR",
         "Enter earliest date (MM/DD/YY): JAN 1\n\nInvalid date formatEnter earliest date (MM/DD/YY): 1/1/95\n"},
        {"illegal", "3\r ", 1, "", "Illegal selection option 3 - hit any key"},
        {"too many", "1,2,1,2\r ", 1, "", "Too many selection options - hit any key"},
        {"not a number", "x\r ", 1, "", "Error, bad selection option X - hit any key"},
        {"only separators", ", \r", WAITING, "", "What? - hit any key"},
        {"escape", "\x1b", 1, "", "*** Command aborted ***"},
        {"escape at the name", "1\r\x1b", 1, "", ""},
        {"empty name", "1\r\r", 1, "", ""},
        {"empty date", "2\r\r", 1, "", ""},
        {"no disk matches", "1\rNONE\r ", 1, "", "No disks match selection criteria - hit any key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection_count = 99;
        EXPECT_EQ(select_d(c.typed), c.result);
        if (c.result == 0) {
            EXPECT_EQ(selected(), c.selected);
        }
        ScreenModel s = screen();
        EXPECT_TRUE(s.contains("Available selection options (* and ? wildcards allowed in names):\n"
                               "   1 - disk name\n   2 - date indexed\n"
                               "Enter list of desired options, 0 or RETURN for all disks, ESC to abort\n"))
            << s.text();
        if (*c.shown) {
            EXPECT_TRUE(s.contains(c.shown)) << s.text();
        }
    }
}

// Worked example for "16/1/91": the year field is 91-80 = 11, and month 16 shifted by 5 is 512 =
// 1<<9. OR-ing that into 11<<9 changes nothing, since bit 9 is already set, giving 11<<9|1. Adding
// gives 11*512+512+1 = 12<<9|1. For day -1 the file date keeps only its low 5 bits, 31, while the
// disk date subtracts 1.
TEST_F(DiskSelection, DatesAsTyped)
{
    // Neither selection checks month or day. The file selection combines the
    // fields bitwise, the disk selection adds them up: a month of 16 carries
    // into the year there, and a negative day counts back.
    struct Case {
        const char* typed;
        uint16_t files, disks;
    };
    const Case cases[] = {
        {"1/15/89", dos_date(1989, 1, 15), dos_date(1989, 1, 15)},
        {"12/31/79", dos_date(2079, 12, 31), dos_date(2079, 12, 31)},
        {"1/33/90", dos_date(1990, 1, 1), dos_date(1990, 1, 1)},
        {"16/1/91", 11 << 9 | 1, 12 << 9 | 1},
        {"1/-1/90", 10 << 9 | 1 << 5 | 31, 10 * 512 + 32 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The same date answers both the earliest and latest questions, so the check reads both
        // ends.
        std::string date = std::string(c.typed) + "\r";
        // Whether any file matches does not matter: a key wait after the
        // dialogue ends the run.
        select("6\r" + date + date);
        // The parsed bounds stay in these globals after the dialogue, which is what lets them be
        // read here.
        EXPECT_EQ(sel_from_date, c.files);
        EXPECT_EQ(sel_to_date, c.files);
        select_d("2\r" + date + date);
        EXPECT_EQ(sel_from_date, c.disks);
        EXPECT_EQ(sel_to_date, c.disks);
    }
}

TEST_F(DiskSelection, VolumeTestReadsTheDiskPatternAndDates)
{
    // Volume 0 (indexed 1 May 1990) lies inside the range; volume 1 (1995) lies outside it.
    EXPECT_EQ(select_d("2\r1/15/89\r5/1/90\r"), 0);
    EXPECT_EQ(sel_from_date, dos_date(1989, 1, 15));
    // volume_rejected returns 0 for a volume that passes and 1 for one that is rejected.
    EXPECT_EQ(volume_rejected(0), 0);  // indexed 1 May 1990, the last day included
    EXPECT_EQ(volume_rejected(1), 1);
    // With the option count cleared, no test is applied, so even volume 1 passes.
    sel_count = 0;  // no options: every volume passes
    EXPECT_EQ(volume_rejected(1), 0);
}

}  // namespace
