// The screen model that dialogue tests read the screen through: what each
// byte and sequence does to the characters, the cursor and the attributes.
#include "tests/support/screen_model.h"

#include <gtest/gtest.h>

namespace {

// One screen case: the bytes fed, the expected text() and the cursor row and column afterwards.
struct TextCase {
    const char* name;
    std::string input;
    std::string text;
    int row, col;
};

// Builds n newline-terminated lines "line0", "line1" and so on, used to run past the 25 rows.
std::string rows_of(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "line" + std::to_string(i) + "\n";
    return s;
}

// Makes gtest print the case name instead of the raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ScreenText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScreenText, ShowsTextAndCursor)
{
    const TextCase& c = GetParam();
    ScreenModel s;
    s.feed(c.input);
    EXPECT_EQ(s.text(), c.text);
    EXPECT_EQ(s.cursor_row(), c.row);
    EXPECT_EQ(s.cursor_col(), c.col);
}

// The cases show the rules of the model. A line feed also returns to column 0, and goto is 1-based
// and clamped to the 25 by 80 screen. Clearing keeps the cursor, and text() drops trailing blanks
// and trailing empty rows. The 80th character leaves the cursor waiting in column 79, and only an
// 81st character wraps.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ScreenText,
    ::testing::Values(
        TextCase{"Empty", "", "", 0, 0},
        TextCase{"Plain", "hello", "hello", 0, 5},
        TextCase{"LineFeedReturnsToColumnZero", "ab\ncd", "ab\ncd", 1, 2},
        TextCase{"CarriageReturnOverwrites", "hello\rJ", "Jello", 0, 1},
        TextCase{"CrLfIsOneNewline", "a\r\nb", "a\nb", 1, 1},
        TextCase{"BackspaceMovesLeft", "abc\b\bX", "aXc", 0, 2},
        TextCase{"BackspaceStopsAtColumnZero", "\b\bX", "X", 0, 1},
        TextCase{"BellPrintsNothing", "a\ab", "ab", 0, 2},
        TextCase{"GotoRowAndColumn", "\x1b[3;5Hx", "\n\n    x", 2, 5},
        TextCase{"GotoWithoutParametersIsHome", "abc\x1b[Hz", "zbc", 0, 1},
        TextCase{"GotoIsClampedToTheScreen", "\x1b[99;99H", "", 24, 79},
        TextCase{"ClearScreenKeepsCursor", "abc\ndef\x1b[2J", "", 1, 3},
        TextCase{"HomeThenClear", "abc\x1b[H\x1b[2Jx", "x", 0, 1},
        TextCase{"ClearToEndOfLine", "abcdef\x1b[1;3H\x1b[Kx", "abx", 0, 3},
        TextCase{"ClearToEndOfScreen", "ab\ncd\nef\x1b[2;2H\x1b[J", "ab\nc", 1, 1},
        TextCase{"SetModeIgnored", "\x1b[=3hok", "ok", 0, 2},
        TextCase{"PrivateModeIgnored", "\x1b[?25lok\x1b[?25h", "ok", 0, 2},
        TextCase{"ColoursPrintNothing", "\x1b[0;1;37;40ma\x1b[mb", "ab", 0, 2},
        TextCase{"UnknownSequenceSwallowed", "a\x1b[5Zb\x1b" "7c", "abc", 0, 3},
        TextCase{"EightyColumnsThenNewlineLeavesNoBlankRow",
                 std::string(80, 'x') + "\ny", std::string(80, 'x') + "\ny", 1, 1},
        TextCase{"EightyFirstCharacterWraps", std::string(80, 'x') + "y",
                 std::string(80, 'x') + "\ny", 1, 1},
        TextCase{"CursorWaitsAtLastColumn", std::string(80, 'x'), std::string(80, 'x'), 0, 79},
        TextCase{"InnerBlanksKeptTrailingTrimmed", "a  b   \n\n", "a  b", 2, 0},
        TextCase{"ScrollsAtBottom", rows_of(26),
                 [] {
                     // 26 newline-terminated lines scroll twice, leaving line2 to line25 on rows 0
                     // to 23 and the cursor at the start of blank row 24.
                     std::string t;
                     for (int i = 2; i < 26; ++i)
                         t += (i > 2 ? "\n" : "") + std::string("line") + std::to_string(i);
                     return t;
                 }(),
                 24, 0},
        TextCase{"WrapOnLastRowScrolls",
                 "\x1b[25;1H" + std::string(80, 'a') + "b", std::string(23, '\n') +
                     std::string(80, 'a') + "\nb", 24, 1}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(ScreenModel, RowKeepsTrailingBlanks)
{
    ScreenModel s;
    s.feed("ab\n\x1b[3;78Hxyz");
    // Unlike text(), row() returns all 80 cells, blanks included. "3;78H" places "xyz" from index
    // 77 of row index 2, and a row past 24 gives an empty string.
    EXPECT_EQ(s.row(0), "ab" + std::string(78, ' '));
    EXPECT_EQ(s.row(1), std::string(80, ' '));
    EXPECT_EQ(s.row(2), std::string(77, ' ') + "xyz");
    EXPECT_EQ(s.row(25), "");
}

TEST(ScreenModel, CountsBells)
{
    ScreenModel s;
    s.feed("\a");
    s.feed("x\a\a");
    // The count keeps adding across separate feed calls: 1 + 2 = 3.
    EXPECT_EQ(s.bells, 3);
}

TEST(ScreenModel, SequenceSplitAcrossFeeds)
{
    ScreenModel s;
    s.feed("ab\x1b");
    s.feed("[1;");
    s.feed("2HZ");
    // Parser state carries across feeds, so the split "1;2H" still moves to column index 1 of row
    // 0, and "Z" replaces "b".
    EXPECT_EQ(s.text(), "aZ");
}

struct FindCase {
    const char* name;
    std::string needle;
    bool found;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class ScreenContains : public ::testing::TestWithParam<FindCase> {};

// The screen searched by every case:
//   row 0 "Enter option: " (the cursor after the blank)
//   row 1 "  one"
//   row 2 "two"
//   row 3 "three  four"
TEST_P(ScreenContains, FindsTextAsShown)
{
    ScreenModel s;
    s.feed("\n  one\ntwo\nthree  four\x1b[1;1HEnter option: ");
    // Matching is against cells, so blanks past the text are blank cells. A needle spanning rows
    // must end its first part at the end of a row, ignoring trailing blanks, and match every
    // middle row whole. It must also use consecutive rows, and a needle over 80 cells never
    // matches.
    EXPECT_EQ(s.contains(GetParam().needle), GetParam().found) << s.text();
}

INSTANTIATE_TEST_SUITE_P(
    Needles, ScreenContains,
    ::testing::Values(
        FindCase{"Plain", "option", true},
        FindCase{"TrailingBlankOfAPrompt", "Enter option: ", true},
        FindCase{"BlanksPastTheTextAreBlankCells", "four   ", true},
        FindCase{"InnerBlanksMustMatch", "three four", false},
        FindCase{"Absent", "five", false},
        FindCase{"AcrossRows", "one\ntwo\nthree", true},
        FindCase{"AcrossRowsFirstLineMustEndItsRow", "on\ntwo", false},
        FindCase{"AcrossRowsMiddleMustBeWholeRow", "one\ntw\nthree", false},
        FindCase{"AcrossRowsTrailingBlanksIgnored", "option: \n  one", true},
        FindCase{"RowsOutOfOrder", "two\none", false},
        FindCase{"LongerThanARow", std::string(81, ' '), false}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

struct AttrCase {
    const char* name;
    std::string input;  // the attribute in force when 'x' is written at column 0
    unsigned char attr;
};

void PrintTo(const AttrCase& c, std::ostream* os) { *os << c.name; }

class ScreenAttr : public ::testing::TestWithParam<AttrCase> {};

TEST_P(ScreenAttr, AttributeOfWrittenCell)
{
    const AttrCase& c = GetParam();
    ScreenModel s;
    s.feed(c.input + "x");
    // attr takes column then row.
    EXPECT_EQ(s.attr(0, 0), c.attr) << "attribute " << std::hex << int(s.attr(0, 0));
}

// Attribute bytes keep the foreground in the low three bits, bold in 0x08, the background in 0x70
// and blink in 0x80. BlinkBoldRedOnBlue is therefore 0x80 + 0x10 + 0x08 + 0x04 = 0x9C. A colour
// parameter changes only its own bits, and a 0 inside a list resets only what came before it, so
// "1;31;0;34" gives 0x01.
INSTANTIATE_TEST_SUITE_P(
    Sgr, ScreenAttr,
    ::testing::Values(
        AttrCase{"Default", "", 0x07},
        // The console's own sequences: style parameters, then colours.
        AttrCase{"NormalItem", "\x1b[0;0;0;37;40m", 0x07},
        AttrCase{"BoldWhiteOnBlack", "\x1b[0;1;1;37;40m", 0x0F},
        AttrCase{"BlackOnWhite", "\x1b[0;0;0;30;47m", 0x70},
        AttrCase{"BlinkBoldRedOnBlue", "\x1b[0;1;5;31;44m", 0x9C},
        // ANSI order to PC order: red 1 -> 4, yellow 3 -> 6, blue 4 -> 1, cyan 6 -> 3.
        AttrCase{"RedForeground", "\x1b[31m", 0x04},
        AttrCase{"YellowForeground", "\x1b[33m", 0x06},
        AttrCase{"BlueForeground", "\x1b[34m", 0x01},
        AttrCase{"CyanBackground", "\x1b[46m", 0x37},
        AttrCase{"MagentaOnGreen", "\x1b[35;42m", 0x25},
        AttrCase{"ForegroundKeepsBold", "\x1b[1m\x1b[32m", 0x0A},
        AttrCase{"BackgroundKeepsBlink", "\x1b[5m\x1b[41m", 0xC7},
        AttrCase{"ResetByZero", "\x1b[1;5;31;44m\x1b[0m", 0x07},
        AttrCase{"ResetByEmpty", "\x1b[1;31m\x1b[m", 0x07},
        AttrCase{"ZeroInsideResetsOnlyWhatCameBefore", "\x1b[1;31;0;34m", 0x01}),
    [](const ::testing::TestParamInfo<AttrCase>& info) { return std::string(info.param.name); });

TEST(ScreenModel, ClearingUsesCurrentAttribute)
{
    ScreenModel s;
    // Erasing fills cells with the attribute in force, so after black on white the whole screen
    // becomes 0x70.
    s.feed("\x1b[0;0;0;30;47m\x1b[2J");
    EXPECT_EQ(s.attr(0, 0), 0x70);
    EXPECT_EQ(s.attr(79, 24), 0x70);
    // After the reset, ESC[K at 1-based row 5, column 10 rewrites columns from index 9 onward with
    // 0x07, and index 8 keeps 0x70.
    s.feed("\x1b[0m\x1b[5;10H\x1b[K");
    EXPECT_EQ(s.attr(8, 4), 0x70);
    EXPECT_EQ(s.attr(9, 4), 0x07);
    EXPECT_EQ(s.attr(79, 4), 0x07);
}

TEST(ScreenModel, AttributesStayWithTheirCells)
{
    ScreenModel s;
    // Each cell keeps the attribute that was in force when it was written, even after a later
    // reset.
    s.feed("a\x1b[1mb\x1b[0mc");
    EXPECT_EQ(s.attr(0, 0), 0x07);
    EXPECT_EQ(s.attr(1, 0), 0x0F);
    EXPECT_EQ(s.attr(2, 0), 0x07);
    EXPECT_EQ(s.attr(80, 0), 0);  // outside the screen
}

}  // namespace
