// The screen colour editor, driven by scripted keys: cursor movement over the
// grid, value cycling, the border row of the colour adapter, the layout of
// the sample, and values that only a foreign configuration file brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/config/colour_editor.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/host/video_adapter.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"

namespace {

using Table = std::array<uint16_t, 12>;

// Indices into colour_table.
constexpr int STYLE = 0, FG = 4, BG = 8;
// Row offsets within each column, so an item's slot is its column start plus its row; for example,
// FG + BORDER is 4 + 3 = 7.
constexpr int NORMAL = 0, HILITE = 1, STATUS = 2, BORDER = 3;

// The table holds four styles, then four foregrounds, then four backgrounds. The layout tests show
// that these defaults display as none/bold/none/none for the styles, white/white/black/black for
// the foregrounds and black/black/white/black for the backgrounds.
const Table default_table = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};

class ColourEditorTest : public ::testing::Test {
protected:
    // Sets up a 25-row screen for the given mode. Only the monochrome and colour adapters get a
    // video segment; DOS mode gets 0, and its screen is read from the host's output instead.
    void use_mode(int mode)
    {
        // The editor decides from screen_mode whether to ask the colour question and whether to
        // show the border row.
        config.screen_mode = static_cast<uint16_t>(mode);
        config.screen_seg = static_cast<uint16_t>(mode == SCREEN_MONO     ? unsigned{VIDEO_MONO_SEG}
                                                  : mode == SCREEN_COLOUR ? unsigned{VIDEO_COLOUR_SEG}
                                                                          : 0u);
        config.screen_rows = 25;
        // Puts the cursor at the start of the last row: 24 rows × 160 bytes (80 cells of character
        // plus attribute) = 3840.
        cursor_offset = 24 * 160;
    }

    // Copies the table into the configuration, then calls scr_colours(0) so that the attributes
    // derived from it match before the editor starts.
    void set_table(const Table& t)
    {
        std::copy(t.begin(), t.end(), config.colour_table);
        scr_colours(0);
    }

    Table table() const
    {
        Table t;
        // The table has twelve entries: four items in each of the three columns.
        std::copy(config.colour_table, config.colour_table + 12, t.begin());
        return t;
    }

    // Queues each key as a separate entry. The editor reads them one at a time, and FakeHost
    // throws KeysExhausted once none are left.
    void keys(const std::vector<int>& ks)
    {
        for (int k : ks)
            host.keys({k});
    }

    // Takes every even byte of a 160-byte row, which holds the characters, and skips the attribute
    // bytes between them.
    std::string video_row(int row)
    {
        const unsigned char* m = host_video_memory(config.screen_seg) + row * 160;
        std::string s;
        for (int c = 0; c < 80; ++c)
            s += static_cast<char>(m[2 * c]);
        return s;
    }

    unsigned char video_attr(int col, int row)
    {
        // The attribute byte is the second byte of each two-byte cell.
        return host_video_memory(config.screen_seg)[row * 160 + col * 2 + 1];
    }

    FakeHost host;
};

struct EditorCase {
    const char* name;
    int mode;
    std::vector<std::pair<int, uint16_t>> start;   // changes to the default table
    std::vector<int> keys;                         // everything typed, Enter last
    std::vector<std::pair<int, uint16_t>> result;  // expected changes to the start table
    // The number of bell characters expected in the output, one for each rejected key.
    int bells;
};

// Makes gtest print a failing case by its name rather than dumping the structure's bytes.
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class ColourEditorKeysTest : public ColourEditorTest, public ::testing::WithParamInterface<EditorCase> {};

// Applies the start changes to the default table, types the keys, and runs the editor until Enter.
// Every slot not listed in result must be left unchanged.
TEST_P(ColourEditorKeysTest, EditsTheTable)
{
    const EditorCase& k = GetParam();
    use_mode(k.mode);
    Table start = default_table;
    // Unlisted slots keep their default values.
    for (auto [i, v] : k.start)
        start[static_cast<std::size_t>(i)] = v;
    set_table(start);
    keys(k.keys);

    colour_editor();

    Table want = start;
    for (auto [i, v] : k.result)
        want[static_cast<std::size_t>(i)] = v;
    EXPECT_EQ(table(), want);
    // No keys may be left over, which shows that Enter was the last key read and that the editor
    // stopped on it.
    EXPECT_EQ(host.keys_left(), 0u);
    ScreenModel screen;
    screen.feed(host.output());
    // Bells are counted from the output stream, so DOS and adapter modes are checked the same way.
    EXPECT_EQ(screen.bells, k.bells);
}

const int N = 'n';  // answer to "Do you want color? "

// Each case is named by its name field. For example, in DownFromStatusBackground the colour screen
// goes Left from normal style, which wraps to normal background, then Down to highlight and status
// background. The next Down skips the border's missing background cell and wraps to normal
// background, so '+' turns 0 into 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourEditorKeysTest,
    ::testing::Values(
        // Monochrome: no colour question, no border row.
        EditorCase{"MonoDownFromStatusWrapsToNormal", SCREEN_MONO, {},
                   {KEY_DOWN, KEY_DOWN, KEY_DOWN, '+', KEY_ENTER}, {{STYLE + NORMAL, 1}}, 0},
        EditorCase{"MonoUpFromNormalWrapsToStatus", SCREEN_MONO, {},
                   {KEY_UP, '+', KEY_ENTER}, {{STYLE + STATUS, 1}}, 0},
        EditorCase{"DosCallsHaveNoBorderRow", SCREEN_DOS, {},
                   {N, KEY_UP, '+', KEY_ENTER}, {{STYLE + STATUS, 1}}, 0},
        // The border's missing background cell is passed over.
        EditorCase{"RightFromBorderForegroundLandsOnBorderStyle", SCREEN_COLOUR, {},
                   {N, KEY_UP, KEY_RIGHT, KEY_RIGHT, '+', KEY_ENTER}, {{STYLE + BORDER, 1}}, 0},
        EditorCase{"LeftFromBorderStyleLandsOnBorderForeground", SCREEN_COLOUR, {},
                   {N, KEY_UP, KEY_LEFT, '+', KEY_ENTER}, {{FG + BORDER, 1}}, 0},
        EditorCase{"DownFromStatusBackgroundLandsOnNormalBackground", SCREEN_COLOUR, {},
                   {N, KEY_LEFT, KEY_DOWN, KEY_DOWN, KEY_DOWN, '+', KEY_ENTER}, {{BG + NORMAL, 1}}, 0},
        EditorCase{"UpFromNormalBackgroundLandsOnStatusBackground", SCREEN_COLOUR, {},
                   {N, KEY_LEFT, KEY_UP, '+', KEY_ENTER}, {{BG + STATUS, 0}}, 0},
        EditorCase{"ColourDownFromStatusReachesTheBorder", SCREEN_COLOUR, {},
                   {N, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT, '+', KEY_ENTER}, {{FG + BORDER, 1}}, 0},
        // Values cycle within their column's range.
        EditorCase{"PlusOnBoldBlinkGivesNone", SCREEN_DOS, {{STYLE + NORMAL, 3}},
                   {N, '+', KEY_ENTER}, {{STYLE + NORMAL, 0}}, 0},
        EditorCase{"MinusOnBlackGivesWhite", SCREEN_DOS, {},
                   {N, KEY_DOWN, KEY_DOWN, KEY_RIGHT, '-', KEY_ENTER}, {{FG + STATUS, 7}}, 0},
        EditorCase{"PlusOnWhiteGivesBlack", SCREEN_MONO, {},
                   {KEY_RIGHT, '+', KEY_ENTER}, {{FG + NORMAL, 0}}, 0},
        EditorCase{"MinusOnNoneGivesBoldBlink", SCREEN_MONO, {},
                   {'-', KEY_ENTER}, {{STYLE + NORMAL, 3}}, 0},
        // The border knows only none and bold.
        EditorCase{"PlusOnBorderBoldFoldsToNone", SCREEN_COLOUR, {{STYLE + BORDER, 1}},
                   {N, KEY_UP, '+', KEY_ENTER}, {{STYLE + BORDER, 0}}, 0},
        EditorCase{"MinusOnBorderNoneFoldsToBold", SCREEN_COLOUR, {},
                   {N, KEY_UP, '-', KEY_ENTER}, {{STYLE + BORDER, 1}}, 0},
        EditorCase{"BorderBoldBlinkShowsAsBold", SCREEN_COLOUR, {{STYLE + BORDER, 3}},
                   {N, KEY_ENTER}, {{STYLE + BORDER, 1}}, 0},
        EditorCase{"BorderBlinkShowsAsNone", SCREEN_COLOUR, {{STYLE + BORDER, 2}},
                   {N, KEY_ENTER}, {{STYLE + BORDER, 0}}, 0},
        EditorCase{"BorderStyleOnlyFoldsOnTheColourAdapter", SCREEN_DOS, {{STYLE + BORDER, 3}},
                   {N, KEY_ENTER}, {}, 0},
        // Other keys sound the bell and change nothing.
        EditorCase{"LetterKeyBeeps", SCREEN_MONO, {}, {'x', 'a', KEY_ENTER}, {}, 2},
        EditorCase{"FunctionKeyBeeps", SCREEN_MONO, {}, {KEY_F1, KEY_ENTER}, {}, 1},
        EditorCase{"HomeGoesToNormalStyle", SCREEN_MONO, {},
                   {KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_HOME, '+', KEY_ENTER}, {{STYLE + NORMAL, 1}}, 0},
        // Values no name table covers (only a foreign file brings them):
        // + starts the column again at 0, - at its largest value.
        EditorCase{"PlusOnUnknownStyleGivesNone", SCREEN_MONO, {{STYLE + HILITE, 9}},
                   {KEY_DOWN, '+', KEY_ENTER}, {{STYLE + HILITE, 0}}, 0},
        EditorCase{"MinusOnUnknownStyleGivesBoldBlink", SCREEN_MONO, {{STYLE + HILITE, 9}},
                   {KEY_DOWN, '-', KEY_ENTER}, {{STYLE + HILITE, 3}}, 0},
        EditorCase{"MinusOnUnknownColourGivesWhite", SCREEN_DOS, {{BG + STATUS, 0xFFFF}},
                   {N, KEY_UP, KEY_LEFT, '-', KEY_ENTER}, {{BG + STATUS, 7}}, 0},
        EditorCase{"PlusOnUnknownColourGivesBlack", SCREEN_COLOUR, {{FG + BORDER, 200}},
                   {N, KEY_UP, KEY_RIGHT, '+', KEY_ENTER}, {{FG + BORDER, 0}}, 0},
        EditorCase{"UnknownValuesStayUntilChanged", SCREEN_DOS,
                   {{STYLE + NORMAL, 4}, {FG + HILITE, 8}, {BG + STATUS, 0xFFFF}},
                   {N, KEY_ENTER}, {}, 0}),
    [](const ::testing::TestParamInfo<EditorCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- questions and layout

TEST_F(ColourEditorTest, ColourAdapterAsksForColourAndSwitchesTheMode)
{
    // Answering 'y' on the colour adapter stores the choice and changes the mode-control value.
    // The value the editor keeps and the value the host received must agree.
    use_mode(SCREEN_COLOUR);
    set_table(default_table);
    config.colour_wanted = 0;
    keys({'y', KEY_ENTER});
    colour_editor();
    EXPECT_EQ(config.colour_wanted, 1);
    // The editor's own copy of the mode-control byte.
    EXPECT_EQ(display_on_value, 0x29);
    EXPECT_EQ(host_mode_control(), 0x29);
}

TEST_F(ColourEditorTest, EnterAtTheColourQuestionKeepsTheSetting)
{
    // DOS mode still asks the question, but it sends an ANSI escape to set colour text mode
    // instead of writing to the port.
    use_mode(SCREEN_DOS);
    set_table(default_table);
    config.colour_wanted = 1;
    // The first Enter answers the question, and the second ends the editor.
    keys({KEY_ENTER, KEY_ENTER});
    colour_editor();
    EXPECT_EQ(config.colour_wanted, 1);
    EXPECT_NE(host.output().find("Do you want color? "), std::string::npos);
    EXPECT_NE(host.output().find("\033[=3h"), std::string::npos) << "colour text mode set";
}

// The monochrome adapter skips the question, so the instructions start straight away on row 0.
TEST_F(ColourEditorTest, MonochromeDoesNotAskForColour)
{
    use_mode(SCREEN_MONO);
    set_table(default_table);
    config.colour_wanted = 1;
    keys({KEY_ENTER});
    colour_editor();
    EXPECT_EQ(config.colour_wanted, 1);
    EXPECT_EQ(video_row(0).find("Do you want color?"), std::string::npos);
    EXPECT_EQ(video_row(0).substr(0, 20), "Use + and - keys to ");
}

// Sets highlight style 3, status foreground 5 and normal background 4, which the sample shows as
// bold+blink, magenta and blue. It moves the cursor without changing anything, so the whole layout
// can be checked in the DOS output.
TEST_F(ColourEditorTest, DosCallLayout)
{
    use_mode(SCREEN_DOS);
    Table t = default_table;
    t[STYLE + HILITE] = 3;
    t[FG + STATUS] = 5;
    t[BG + NORMAL] = 4;
    set_table(t);
    keys({N, KEY_DOWN, KEY_RIGHT, KEY_ENTER});
    colour_editor();

    ScreenModel screen;
    screen.feed(host.output());
    // The three instruction rows are padded with blanks to the full 80 columns.
    const std::string instructions[3] = {
        "Use + and - keys to cycle forward and backward through colors,",
        "cursor arrow keys to select which item is to be changed, and ENTER",
        "when done.  On a monochrome system, blue on black will give underline."};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(screen.row(r), instructions[r] + std::string(80 - instructions[r].size(), ' '));
    // The header starts at column 19, above the style column. The foreground column starts at 31
    // and the background column at 43.
    EXPECT_EQ(screen.row(5).substr(0, 53), std::string(19, ' ') + "Attribute   Foreground  Background");
    EXPECT_EQ(screen.row(7).substr(0, 50), "  Normal text      none        white       blue   ");
    EXPECT_EQ(screen.row(8).substr(0, 50), "  Highlights       bold+blink  white       black  ");
    EXPECT_EQ(screen.row(9).substr(0, 50), "  Status info      none        magenta     white  ");
    // DOS mode has no border row, so row 10 stays blank.
    EXPECT_EQ(screen.row(10), std::string(80, ' '));
    // Each label in its own item's colours, the cells in the normal ones.
    EXPECT_EQ(screen.attr(2, 7), 0x17);  // white on blue
    EXPECT_EQ(screen.attr(2, 8), 0x8F);  // bright blinking white
    EXPECT_EQ(screen.attr(2, 9), 0x75);  // magenta on white
    // A value cell (column 19) uses the normal colours, not its row's colours.
    EXPECT_EQ(screen.attr(19, 8), 0x17);
    // Enter leaves the cursor at the start of row 12.
    EXPECT_EQ(screen.cursor_row(), 12);
    EXPECT_EQ(screen.cursor_col(), 0);
}

TEST_F(ColourEditorTest, ColourAdapterLayoutAndLiveBorder)
{
    // Row 10 holds the border sample. Only the colour adapter shows it.
    use_mode(SCREEN_COLOUR);
    set_table(default_table);
    // The port log is cleared so that the colour-select value read afterwards comes from this
    // editing session.
    host_port_log_clear();
    // To the border's foreground; + makes it red; the sample shows it at once.
    keys({N, KEY_UP, KEY_RIGHT, '+'});
    try {
        colour_editor();
    } catch (const KeysExhausted&) {
        // The editor is waiting for the next key: look at the screen now.
    }
    EXPECT_EQ(video_row(7).substr(0, 50), "  Normal text      none        white       black  ");
    EXPECT_EQ(video_row(8).substr(0, 50), "  Highlights       bold        white       black  ");
    EXPECT_EQ(video_row(9).substr(0, 50), "  Status info      none        black       white  ");
    EXPECT_EQ(video_row(10).substr(0, 50), "  Border color     none        red                ");
    EXPECT_EQ(video_attr(2, 7), 0x07);
    EXPECT_EQ(video_attr(2, 8), 0x0F);
    EXPECT_EQ(video_attr(2, 9), 0x70);
    // The border label uses normal colours, since the border has no text colours of its own.
    EXPECT_EQ(video_attr(2, 10), 0x07);
    EXPECT_EQ(video_attr(19, 9), 0x07);
    // Border red: attribute 04h, colour select 34h.
    EXPECT_EQ(host_colour_select(), 0x34);
    // The cursor stands on the border's foreground cell.
    EXPECT_EQ(host_crtc_cursor(PORT_COLOUR_INDEX), 10u * 80 + 31);
}

// Mono keys: Right goes to normal foreground, and seven '-' step 7 down to 0, which is black. Down
// goes to highlight foreground and Right to its background. Two '-' step 0 back through 7 to 6,
// which is cyan.
TEST_F(ColourEditorTest, ChangesApplyToTheSampleAtOnce)
{
    use_mode(SCREEN_MONO);
    set_table(default_table);
    // Normal text foreground to black, then background of highlights to cyan.
    keys({KEY_RIGHT, '-', '-', '-', '-', '-', '-', '-', KEY_DOWN, KEY_RIGHT, '-', '-'});
    try {
        // The keys run out before Enter, so the checks see the state while editing is still in
        // progress.
        colour_editor();
    } catch (const KeysExhausted&) {
    }
    EXPECT_EQ(config.colour_table[FG + NORMAL], 0);
    EXPECT_EQ(config.colour_table[BG + HILITE], 6);
    EXPECT_EQ(video_attr(2, 7), 0x00);  // black on black
    EXPECT_EQ(video_attr(2, 8), 0x3F);  // bright white on cyan
    // The global attributes are recomputed after each change, not only when the editor exits.
    EXPECT_EQ(normal_attr, 0x00);
    EXPECT_EQ(hilite_attr, 0x3F);
    // The value cells show the new names at once.
    EXPECT_EQ(video_row(7).substr(19, 30), "none        black       black ");
}

TEST_F(ColourEditorTest, UnknownValuesShowAsQuestionMarks)
{
    // Every value here is outside the name tables, including one in the border row, which only the
    // colour adapter shows.
    use_mode(SCREEN_COLOUR);
    Table t = default_table;
    t[STYLE + NORMAL] = 4;
    t[FG + HILITE] = 8;
    t[BG + STATUS] = 0xFFFF;
    t[FG + BORDER] = 0x1234;
    set_table(t);
    keys({N});
    try {
        colour_editor();
    } catch (const KeysExhausted&) {
    }
    // An unknown value is shown as a single '?', padded to the width of its column.
    EXPECT_EQ(video_row(7).substr(19, 31), "?           white       black  ");
    EXPECT_EQ(video_row(8).substr(19, 31), "bold        ?           black  ");
    EXPECT_EQ(video_row(9).substr(19, 31), "none        black       ?      ");
    EXPECT_EQ(video_row(10).substr(19, 24), "none        ?           ");
    // The attributes are made from the values folded into range.
    EXPECT_EQ(video_attr(2, 8), 0x08);
}

}  // namespace
