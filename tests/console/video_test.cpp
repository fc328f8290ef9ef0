// The direct video driver on the emulated adapters: cells, the logical and
// hardware cursor, scrolling, the register writes of the snow protocols, and
// the renderer that shows video memory on the terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/video.h"
#include "common/host/video_adapter.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"

namespace {

// Fixture for the direct video tests; config, the attributes, blank_cell, cursor_offset and the
// port log are globals shared by every test, so SetUp puts each one back to a colour 25-row screen
// with snow checking off before a test runs, and a mode set by one test cannot leak into the next.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.screen_mode = SCREEN_COLOUR;
        config.screen_seg = VIDEO_COLOUR_SEG;
        config.screen_rows = 25;
        config.snow_check = 0;
        cur_attr = normal_attr = 0x07;
        hilite_attr = 0x0F;
        status_attr = 0x70;
        // A cell is attribute times 256 plus character, so 0720h is a space in attribute 07h, the
        // same blank the adapter memory starts with.
        blank_cell = 0x0720;
        cursor_offset = 0;
        // Without this, events from earlier calls would stay in the log and break the counts and
        // orders the tests check.
        host_port_log_clear();
    }

    // Follows config.screen_seg, so a test that switches to the monochrome segment reads the
    // memory the driver is writing.
    unsigned char* mem() { return host_video_memory(config.screen_seg); }

    // Rows are 160 bytes, 80 cells of character then attribute, so (79, 24) is at byte 24*160+158
    // = 3998; the result is attribute*256+character, matching the constants the tests compare
    // with.
    unsigned cell(int col, int row)
    {
        const unsigned char* m = mem() + row * 160 + col * 2;
        return m[1] * 256u + m[0];
    }

    // Only the low byte of each of the 80 cells, so attributes are ignored when rows are compared
    // as text.
    std::string row_text(int row)
    {
        std::string s;
        for (int c = 0; c < 80; ++c)
            s += static_cast<char>(cell(c, row) & 0xFF);
        return s;
    }

    // Every row r holds 80 copies of the letter 'A' + r, in attribute 1Eh,
    // so a scroll shows as letters moving up.
    void fill_rows()
    {
        // The letter cycles modulo 26, so screens taller than 26 rows still hold letters.
        for (int r = 0; r < config.screen_rows; ++r)
            for (int c = 0; c < 80; ++c) {
                mem()[r * 160 + c * 2] = static_cast<unsigned char>('A' + r % 26);
                mem()[r * 160 + c * 2 + 1] = 0x1E;
            }
    }

    // The text of row r right after fill_rows; after one scroll, row r should hold letters(r + 1).
    static std::string letters(int row) { return std::string(80, static_cast<char>('A' + row % 26)); }

    // Keeps only OUT events and drops the IN, CLI and STI entries, so tests can count and order
    // register writes.
    std::vector<PortEvent> writes()
    {
        std::vector<PortEvent> out;
        for (const PortEvent& e : host_port_log())
            if (e.kind == PortEventKind::OUT)
                out.push_back(e);
        return out;
    }

    // The bool comparison adds 0 or 1, so this counts reads of the status port only.
    int status_reads()
    {
        int n = 0;
        for (const PortEvent& e : host_port_log())
            n += e.kind == PortEventKind::IN && e.port == PORT_STATUS;
        return n;
    }

    // Built with the fixture; the renderer tests read what was drawn to the terminal through
    // host.output().
    FakeHost host;
};

// ---------------------------------------------------------------- scrolling

TEST_F(VideoTest, CharacterInTheLastCellScrollsFirst)
{
    // Row r holds 'A'+r, so the bottom row is 'Y' and row 23 is 'X' before the write.
    fill_rows();
    // Set beforehand so the test can see the scroll clear it.
    menu_intact = 1;
    // The bottom-right cell: writing there scrolls first, so 'X' lands at (79, 23) and the cursor
    // moves to 23*160+158+2 = 24*160, the start of the now blank bottom row.
    scr_goto(79, 24);
    out_char('X');

    // The screen moved up one row; the character landed above the bottom row.
    for (int r = 0; r < 23; ++r)
        EXPECT_EQ(row_text(r), letters(r + 1)) << "row " << r;
    EXPECT_EQ(row_text(23).substr(0, 79), letters(24).substr(0, 79));
    // 0758h is 'X' (58h) in the current attribute 07h.
    EXPECT_EQ(cell(79, 23), 0x0758u);
    for (int c = 0; c < 80; ++c)
        ASSERT_EQ(cell(c, 24), 0x0720u) << "column " << c;
    EXPECT_EQ(cursor_offset, 24u * 160);
    EXPECT_EQ(menu_intact, 0);
    // The hardware cursor was set after the scroll, before the write.
    EXPECT_EQ(host_crtc_cursor(PORT_COLOUR_INDEX), 23u * 80 + 79);
}

TEST_F(VideoTest, EightyCharactersFromTheLastRowScrollOnce)
{
    // Traced: the first 79 characters fill columns 0 to 78 of row 24; the 80th would go into the
    // last cell, so the screen scrolls, those 79 move to row 23 and the 80th lands at (79, 23),
    // leaving one scroll in total.
    fill_rows();
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<";
    ASSERT_EQ(text.size(), 80u);
    scr_goto(0, 24);
    out_text(text.c_str());

    for (int r = 0; r < 23; ++r)
        EXPECT_EQ(row_text(r), letters(r + 1)) << "row " << r;
    EXPECT_EQ(row_text(23), text);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(cursor_offset, 24u * 160);
}

TEST_F(VideoTest, NewlineOnTheLastRowScrollsAndStaysOnIt)
{
    fill_rows();
    menu_intact = 1;
    // Column 5 is irrelevant to the outcome; a newline on the last row scrolls and returns to
    // column 0 of row 24, offset 3840, with the hardware cursor at 24*80 = 1920.
    scr_goto(5, 24);
    out_newline();

    EXPECT_EQ(row_text(0), letters(1));
    EXPECT_EQ(row_text(23), letters(24));
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(cursor_offset, 24u * 160);
    EXPECT_EQ(menu_intact, 0);
    EXPECT_EQ(host_crtc_cursor(PORT_COLOUR_INDEX), 24u * 80);
}

TEST_F(VideoTest, NewlineAboveTheLastRowDoesNotScroll)
{
    fill_rows();
    menu_intact = 1;
    // From row 10 the newline only moves to row 11, offset 11*160 = 1760; nothing scrolls, so
    // menu_intact stays set.
    scr_goto(5, 10);
    out_newline();
    EXPECT_EQ(row_text(0), letters(0));
    EXPECT_EQ(cursor_offset, 11u * 160);
    EXPECT_EQ(menu_intact, 1);
}

TEST_F(VideoTest, ScrollUsesTheCurrentBlank)
{
    fill_rows();
    // The new bottom row takes blank_cell as it is when the scroll happens, not the 0720h set up
    // by SetUp.
    blank_cell = 0x4E20;
    scr_goto(0, 24);
    out_newline();
    for (int c = 0; c < 80; ++c)
        ASSERT_EQ(cell(c, 24), 0x4E20u) << "column " << c;
}

// ---------------------------------------------------------------- clearing

struct ClreolCase {
    // Column where scr_goto places the cursor on row 7.
    int col;
    // Number of cells expected blank afterwards, always 80 minus col.
    int cleared;
};

// Gives each instance a readable name in failure messages; googletest finds PrintTo by
// argument-dependent lookup.
void PrintTo(const ClreolCase& c, std::ostream* os) { *os << "column " << c.col; }

class ClreolTest : public VideoTest, public ::testing::WithParamInterface<ClreolCase> {};

TEST_P(ClreolTest, ClearsFromTheCursorToTheEndOfItsRow)
{
    const ClreolCase& k = GetParam();
    fill_rows();
    scr_goto(k.col, 7);
    // Clears the log after scr_goto, so the emptiness check below covers scr_clreol alone.
    host_port_log_clear();
    scr_clreol();

    // For col 40: 40 copies of 'H' (row 7 is 'A'+7) followed by 40 spaces.
    const std::string expected =
        letters(7).substr(0, static_cast<std::size_t>(80 - k.cleared)) + std::string(static_cast<std::size_t>(k.cleared), ' ');
    EXPECT_EQ(row_text(7), expected);
    EXPECT_EQ(cell(79, 7), 0x0720u);
    EXPECT_EQ(row_text(6), letters(6));
    EXPECT_EQ(row_text(8), letters(8));
    // The cursor stays where it was, e.g. 7*160+79*2 = 1278 for column 79.
    EXPECT_EQ(cursor_offset, 7u * 160 + static_cast<unsigned>(k.col) * 2);
    EXPECT_TRUE(host_port_log().empty()) << "the hardware cursor does not move";
}

// The whole row, only the last cell, and the right half.
INSTANTIATE_TEST_SUITE_P(Columns, ClreolTest,
                         ::testing::Values(ClreolCase{0, 80}, ClreolCase{79, 1}, ClreolCase{40, 40}));

TEST_F(VideoTest, ClearAfterStatusAttributeMakesItTheBlank)
{
    fill_rows();
    // Both set beforehand so the test sees scr_clear reset them.
    menu_intact = below_used = 1;
    scr_goto(10, 10);
    host_port_log_clear();
    // The status attribute is 70h, so the cleared screen and the new blank_cell are 7020h.
    scr_attr(COLOUR_STATUS);
    scr_clear();

    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(cell(c, r), 0x7020u) << "row " << r << " column " << c;
    EXPECT_EQ(blank_cell, 0x7020u);
    EXPECT_EQ(cursor_offset, 0u);
    EXPECT_EQ(menu_intact, 0);
    EXPECT_EQ(below_used, 0);
    EXPECT_TRUE(host_port_log().empty()) << "the hardware cursor does not move";

    // Later blanks and clears use it, with normal text around them ...
    scr_attr(COLOUR_NORMAL);
    // "ab" fills columns 0 and 1 in 07h, the two blanks take columns 2 and 3 in 70h, and "c" goes
    // to column 4 in 07h.
    out_text("ab");
    out_blanks(2);
    out_text("c");
    EXPECT_EQ(cell(0, 0), 0x0761u);
    EXPECT_EQ(cell(2, 0), 0x7020u);
    EXPECT_EQ(cell(3, 0), 0x7020u);
    EXPECT_EQ(cell(4, 0), 0x0763u);
    scr_goto(0, 3);
    out_text("xyz");
    scr_goto(1, 3);
    scr_clreol();
    EXPECT_EQ(cell(1, 3), 0x7020u);

    // ... until scr_colours puts the normal blank back.
    scr_colours(0);
    EXPECT_EQ(blank_cell, normal_attr * 256u + 0x20);
    scr_goto(0, 5);
    out_blanks(1);
    EXPECT_EQ(cell(0, 5), normal_attr * 256u + 0x20);
}

// ---------------------------------------------------------------- writing

TEST_F(VideoTest, NegativeBlanksThenCharacterOverwritesThirdCellBack)
{
    // Six characters leave the cursor at byte 12; backing off three cells gives 12-6 = 6, column
    // 3, with the cells left as they were.
    out_text("abcdef");
    host_port_log_clear();
    out_blanks(-3);
    EXPECT_EQ(cursor_offset, 6u);
    EXPECT_TRUE(host_port_log().empty()) << "moving back writes no register";
    EXPECT_EQ(row_text(0).substr(0, 7), "abcdef ");
    // Overwrites 'd' at column 3 and advances one cell to byte 8.
    out_char('X');
    EXPECT_EQ(row_text(0).substr(0, 7), "abcXef ");
    EXPECT_EQ(cursor_offset, 8u);
}

TEST_F(VideoTest, NegativeBlanksStopAtTheFirstCell)
{
    // From byte 4, five cells back would be byte -6; the move stops at 0 instead, so 'Z' replaces
    // 'a'.
    out_text("ab");
    out_blanks(-5);
    EXPECT_EQ(cursor_offset, 0u);
    out_char('Z');
    EXPECT_EQ(row_text(0).substr(0, 2), "Zb");
}

TEST_F(VideoTest, TextMarkersSwitchTheAttributeForThisCallOnly)
{
    // Here \f switches to the highlight attribute 0Fh, \t back to 07h, and \n moves to the start
    // of the next row; none of them takes a cell, so 'd' is at (0, 1) and column 3 of row 0 stays
    // blank.
    out_text("a\fb\tc\nd");
    EXPECT_EQ(cell(0, 0), 0x0761u);
    EXPECT_EQ(cell(1, 0), 0x0F62u);
    EXPECT_EQ(cell(2, 0), 0x0763u);
    EXPECT_EQ(cell(3, 0), 0x0720u) << "markers are not displayed";
    EXPECT_EQ(cell(0, 1), 0x0764u);
    EXPECT_EQ(cur_attr, 0x07);
    // 'e' goes to (1, 1) in 0Fh, then out_char('f') to (2, 1) in 07h, showing the switch ended
    // with the call.
    out_text("\fe");
    out_char('f');
    EXPECT_EQ(cell(1, 1), 0x0F65u);
    EXPECT_EQ(cell(2, 1), 0x0766u) << "cur_attr itself is unchanged";
}

TEST_F(VideoTest, CharacterHasNoSpecialMeaning)
{
    // out_char stores control codes as glyphs: 0Ah and 0Ch each take one cell, leaving the cursor
    // at byte 4.
    out_char('\n');
    out_char('\f');
    EXPECT_EQ(cell(0, 0), 0x070Au);
    EXPECT_EQ(cell(1, 0), 0x070Cu);
    EXPECT_EQ(cursor_offset, 4u);
}

TEST_F(VideoTest, HiliteWritesInHighlightAndKeepsCurAttr)
{
    cur_attr = 0x1E;
    // Written in hilite_attr 0Fh even though cur_attr is 1Eh, with \n still moving to the next
    // row.
    scr_hilite("ab\nc");
    EXPECT_EQ(cell(0, 0), 0x0F61u);
    EXPECT_EQ(cell(1, 0), 0x0F62u);
    EXPECT_EQ(cell(0, 1), 0x0F63u);
    EXPECT_EQ(cur_attr, 0x1E);
}

struct FieldCase {
    // Also used as the instance name in the generated test names.
    const char* name;
    // Cells to fill; zero or negative writes nothing.
    int width;
    const char* text;
    // Selects scr_hilite_field instead of out_field.
    bool hilite;
    const char* shown;     // characters of row 0 from column 0
    unsigned text_attr;    // attribute of the characters of the text
    unsigned end;          // cursor_offset afterwards
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class FieldTest : public VideoTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTest, WritesExactlyTheWidth)
{
    const FieldCase& k = GetParam();
    blank_cell = 0x0720;
    scr_goto(0, 0);
    // Pre-fills eight cells with '#', so any cell the field leaves alone still shows '#'.
    out_text("########");
    scr_goto(0, 0);
    if (k.hilite)
        scr_hilite_field(k.width, k.text);
    else
        out_field(k.width, k.text);
    const std::string shown = k.shown;
    EXPECT_EQ(row_text(0).substr(0, shown.size()), shown);
    EXPECT_EQ(cursor_offset, k.end);
    const std::size_t text_len = std::string(k.text).size();
    // Cells that hold text are expected in text_attr, padding cells in 07h; with width zero or
    // below the loop checks nothing.
    for (int c = 0; c < k.width; ++c) {
        const unsigned want = static_cast<std::size_t>(c) < text_len ? k.text_attr : 0x07u;
        EXPECT_EQ(cell(c, 0) >> 8, want) << "column " << c;
    }
}

// Cut: 5 of 7 characters, cursor 5*2 = 10; Padded: "ab" plus 4 blanks, cursor 12; Zero and
// Negative leave the row and cursor alone; the highlighted cases write the text in 0Fh but pad
// with the 07h blank_cell.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldTest,
    ::testing::Values(FieldCase{"Cut", 5, "abcdefg", false, "abcde###", 0x07, 10},
                      FieldCase{"Padded", 6, "ab", false, "ab    ##", 0x07, 12},
                      FieldCase{"Zero", 0, "abc", false, "########", 0x07, 0},
                      FieldCase{"Negative", -4, "abc", false, "########", 0x07, 0},
                      FieldCase{"HiliteCut", 2, "xyz", true, "xy######", 0x0F, 4},
                      FieldCase{"HilitePaddedWithNormalBlanks", 5, "xy", true, "xy   ###", 0x0F, 10}),
    [](const ::testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- registers

struct CursorCase {
    // Screen mode that selects the adapter.
    int mode;
    // CRTC index port of that adapter; its data port is the next one.
    unsigned index_port;
    // The other adapter's index port, which must see no cursor.
    unsigned other_index_port;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class CursorPortTest : public VideoTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorPortTest, CursorGoesOnlyToItsAdaptersController)
{
    const CursorCase& k = GetParam();
    config.screen_mode = static_cast<uint16_t>(k.mode);
    config.screen_seg = k.mode == SCREEN_MONO ? VIDEO_MONO_SEG : VIDEO_COLOUR_SEG;
    scr_goto(17, 12);
    host_port_log_clear();
    scr_cursor();

    // 977 in cells; the high byte 03h and low byte C1h go out separately.
    const unsigned index = 12 * 80 + 17;  // 3C1h
    const std::vector<PortEvent> w = writes();
    // Two index/data pairs: select the high cursor register and write the high byte, then the same
    // for the low register and low byte.
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].port, k.index_port);
    EXPECT_EQ(w[0].value, CRTC_CURSOR_HIGH);
    EXPECT_EQ(w[1].port, k.index_port + 1);
    EXPECT_EQ(w[1].value, index >> 8);
    EXPECT_EQ(w[2].port, k.index_port);
    EXPECT_EQ(w[2].value, CRTC_CURSOR_LOW);
    EXPECT_EQ(w[3].port, k.index_port + 1);
    EXPECT_EQ(w[3].value, index & 0xFF);
    EXPECT_EQ(host_crtc_cursor(k.index_port), index);
    // The other controller's cursor is still 0, so the write reached one adapter only.
    EXPECT_EQ(host_crtc_cursor(k.other_index_port), 0u);
}

INSTANTIATE_TEST_SUITE_P(Adapters, CursorPortTest,
                         ::testing::Values(CursorCase{SCREEN_MONO, PORT_MONO_INDEX, PORT_COLOUR_INDEX},
                                           CursorCase{SCREEN_COLOUR, PORT_COLOUR_INDEX, PORT_MONO_INDEX}),
                         [](const ::testing::TestParamInfo<CursorCase>& i) {
                             return std::string(i.param.mode == SCREEN_MONO ? "Monochrome" : "Colour");
                         });

TEST_F(VideoTest, MonochromeWritesItsOwnSegment)
{
    config.screen_mode = SCREEN_MONO;
    config.screen_seg = VIDEO_MONO_SEG;
    out_text("mono");
    EXPECT_EQ(host_video_memory(VIDEO_MONO_SEG)[0], 'm');
    // The colour segment still holds the space it starts with at offset 0, so mono text went to
    // its own segment alone.
    EXPECT_EQ(host_video_memory(VIDEO_COLOUR_SEG)[0], ' ');
}

TEST_F(VideoTest, CgaRegistersWriteColourSelectThenMode)
{
    // Argument order is mode then select, while the writes go out select first, then mode control.
    cga_registers(0x29, 0x34);
    const std::vector<PortEvent> w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].port, PORT_COLOUR_SELECT);
    EXPECT_EQ(w[0].value, 0x34);
    EXPECT_EQ(w[1].port, PORT_MODE_CONTROL);
    EXPECT_EQ(w[1].value, 0x29);
}

TEST_F(VideoTest, ColoursInColourModeProgramTheAdapter)
{
    // Border: bold red, so its attribute is 0Ch and the select value 3Ch.
    config.colour_table[3] = 1;
    config.colour_table[7] = 1;
    config.colour_table[11] = 0;
    // With colour_wanted set the mode value is 29h; cleared, the second call below gives 2Dh, and
    // each call writes it to the mode control register as well as keeping it in display_on_value.
    config.colour_wanted = 1;
    scr_colours(1);
    EXPECT_EQ(display_on_value, 0x29);
    EXPECT_EQ(host_colour_select(), 0x3C);
    EXPECT_EQ(host_mode_control(), 0x29);

    config.colour_wanted = 0;
    scr_colours(1);
    EXPECT_EQ(display_on_value, 0x2D);
    EXPECT_EQ(host_mode_control(), 0x2D);
}

TEST_F(VideoTest, RoomDoesNothingInDosMode)
{
    config.screen_mode = SCREEN_DOS;
    fill_rows();
    // The last cell of the bottom row, where a scroll would be due if scr_room acted.
    cursor_offset = 24 * 160 + 158;
    scr_room(5);
    EXPECT_EQ(cursor_offset, 24u * 160 + 158);
    EXPECT_EQ(row_text(0), letters(0));
    EXPECT_TRUE(host_port_log().empty());
    // No renderer is installed either, so nothing is drawn for this mode.
    EXPECT_EQ(host_video_renderer, nullptr);
}

// ---------------------------------------------------------------- snow

// What a register watch saw of video memory at each write of 3D8h.
std::vector<std::pair<unsigned char, unsigned>> mode_writes;
// Byte offset, within the current segment, of the cell the port watches sample.
unsigned watched_offset = 0;

// Hook called for each port event; records the value written to the mode control register and the
// watched cell as it was at that moment.
void watch_mode_writes(const PortEvent& e)
{
    if (e.kind == PortEventKind::OUT && e.port == PORT_MODE_CONTROL) {
        const unsigned char* m = host_video_memory(config.screen_seg) + watched_offset;
        mode_writes.emplace_back(e.value, m[1] * 256u + m[0]);
    }
}

TEST_F(VideoTest, BlockProtocolBlanksTheDisplayAroundTheFill)
{
    config.snow_check = 1;
    // Fixed here so the test can expect 29h as the display-on write.
    display_on_value = 0x29;
    fill_rows();
    mode_writes.clear();
    // The last cell of the screen, the final one the fill reaches.
    watched_offset = 24 * 160 + 158;
    host_port_watch = watch_mode_writes;
    // The clear fills in 1Fh, so a filled cell reads 1F20h and an unfilled one 1E59h ('Y', row 24
    // of fill_rows, in 1Eh).
    cur_attr = 0x1F;
    scr_clear();
    // Unhooked so port events of later tests are not recorded into mode_writes.
    host_port_watch = nullptr;

    // Vertical retrace awaited, display off, fill, display on.
    const std::vector<PortEvent>& log = host_port_log();
    // At least one status read and the two mode writes.
    ASSERT_GE(log.size(), 3u);
    std::size_t i = 0;
    while (i < log.size() && log[i].kind == PortEventKind::IN) {
        EXPECT_EQ(log[i].port, PORT_STATUS);
        ++i;
    }
    ASSERT_GE(i, 1u);
    EXPECT_TRUE(log[i - 1].value & 0x08) << "the wait ends in vertical retrace";
    for (std::size_t j = 0; j + 1 < i; ++j)
        EXPECT_FALSE(log[j].value & 0x08) << "the wait went on while not in vertical retrace";
    // Exactly two events after the wait: the block protocol here writes no cursor registers.
    ASSERT_EQ(log.size(), i + 2);
    EXPECT_EQ(log[i].port, PORT_MODE_CONTROL);
    EXPECT_EQ(log[i].value, 0x01);
    EXPECT_EQ(log[i + 1].port, PORT_MODE_CONTROL);
    EXPECT_EQ(log[i + 1].value, 0x29);

    ASSERT_EQ(mode_writes.size(), 2u);
    EXPECT_EQ(mode_writes[0].second, 0x1E59u) << "display off before the fill";
    EXPECT_EQ(mode_writes[1].second, 0x1F20u) << "display on after the whole fill";
}

// At each status read and at STI: has the cell been written yet?
std::vector<std::pair<PortEventKind, bool>> cell_watch;

// Hook recording, at each status read and at STI, whether the watched cell already holds 'Q'.
void watch_cell(const PortEvent& e)
{
    if (e.kind == PortEventKind::IN || e.kind == PortEventKind::STI)
        cell_watch.emplace_back(e.kind, host_video_memory(config.screen_seg)[watched_offset] == 'Q');
}

TEST_F(VideoTest, CellProtocolWritesAtTheStartOfARetrace)
{
    config.snow_check = 1;
    int row = 3;
    // Runs twice, with the status phase for the first read of the wait set to in retrace and then
    // to not in retrace.
    for (bool next_in_retrace : {true, false}) {
        SCOPED_TRACE(next_in_retrace);
        // Put the status register in the phase wanted for the next read.
        while (((host_port_in(PORT_STATUS) & 1) != 0) == next_in_retrace) {
        }
        // A new row on each pass, so the 'Q' check cannot be satisfied by the previous pass's
        // write.
        scr_goto(0, row++);
        watched_offset = cursor_offset;
        host_port_log_clear();
        cell_watch.clear();
        host_port_watch = watch_cell;
        out_char('Q');
        host_port_watch = nullptr;

        // The cursor registers first (once per call), then CLI, the waits, STI.
        std::vector<PortEvent> log = host_port_log();
        // Four OUTs, CLI and STI make six, plus at least one status read.
        ASSERT_GE(log.size(), 7u);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(log[static_cast<std::size_t>(n)].kind, PortEventKind::OUT);
        EXPECT_EQ(log[4].kind, PortEventKind::CLI);
        EXPECT_EQ(log.back().kind, PortEventKind::STI);
        std::vector<int> bit0;
        for (std::size_t n = 5; n + 1 < log.size(); ++n) {
            ASSERT_EQ(log[n].kind, PortEventKind::IN);
            ASSERT_EQ(log[n].port, PORT_STATUS);
            bit0.push_back(log[n].value & 1);
        }
        // Reads: retrace while it lasts, then out of it, then the new retrace.
        ASSERT_GE(bit0.size(), 2u);
        EXPECT_EQ(bit0.front(), next_in_retrace ? 1 : 0);
        EXPECT_EQ(bit0.back(), 1);
        std::size_t k = 0;
        while (k < bit0.size() && bit0[k] == 1)
            ++k;
        ASSERT_LT(k, bit0.size() - 1);
        for (std::size_t n = k; n + 1 < bit0.size(); ++n)
            EXPECT_EQ(bit0[n], 0);

        // Not written during the waits; written before STI.
        ASSERT_FALSE(cell_watch.empty());
        for (std::size_t n = 0; n + 1 < cell_watch.size(); ++n)
            EXPECT_FALSE(cell_watch[n].second);
        EXPECT_EQ(cell_watch.back().first, PortEventKind::STI);
        EXPECT_TRUE(cell_watch.back().second);
    }
}

TEST_F(VideoTest, ScrollUsesTheBlockProtocol)
{
    // A newline on row 24 scrolls, and the scroll goes through the display-off and display-on
    // writes.
    config.snow_check = 1;
    scr_goto(0, 24);
    host_port_log_clear();
    out_newline();
    const std::vector<PortEvent> w = writes();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0].port, PORT_MODE_CONTROL);
    EXPECT_EQ(w[0].value, display_off_value);
    EXPECT_EQ(w[1].port, PORT_MODE_CONTROL);
    EXPECT_EQ(w[1].value, display_on_value);
    // Then the hardware cursor, after the scroll.
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[2].port, PORT_COLOUR_INDEX);
}

struct NoSnowCase {
    // Instance name.
    const char* name;
    // Screen mode under test.
    int mode;
    // Value of config.snow_check.
    int snow;
};

void PrintTo(const NoSnowCase& c, std::ostream* os) { *os << c.name; }

class NoSnowTest : public VideoTest, public ::testing::WithParamInterface<NoSnowCase> {};

// With either setting, the clear, text, blanks, clear to end of line and scroll must read no
// status and write no mode control register or CLI.
TEST_P(NoSnowTest, WritesAtOnce)
{
    const NoSnowCase& k = GetParam();
    config.screen_mode = static_cast<uint16_t>(k.mode);
    config.snow_check = static_cast<uint16_t>(k.snow);
    scr_clear();
    out_text("abc");
    out_blanks(3);
    scr_clreol();
    scr_goto(0, 24);
    out_newline();
    EXPECT_EQ(status_reads(), 0);
    for (const PortEvent& e : host_port_log()) {
        EXPECT_NE(e.port, PORT_MODE_CONTROL);
        EXPECT_NE(e.kind, PortEventKind::CLI);
    }
}

// A monochrome adapter has no snow, and no colour status port to poll.
INSTANTIATE_TEST_SUITE_P(Modes, NoSnowTest,
                         ::testing::Values(NoSnowCase{"ColourWithoutSnowCheck", SCREEN_COLOUR, 0},
                                           NoSnowCase{"MonochromeWithSnowCheck", SCREEN_MONO, 1}),
                         [](const ::testing::TestParamInfo<NoSnowCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- staying inside video memory

struct BoundsCase {
    // Instance name.
    const char* name;
    int rows;          // screen_rows as a configuration file may give it
    // Where scr_goto places the cursor; may be off the screen.
    int goto_col, goto_row;
    int length;        // characters written with out_text
    int last_row;      // where the last character is expected
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class BoundsTest : public VideoTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, WritesStayOnTheScreen)
{
    const BoundsCase& k = GetParam();
    config.screen_rows = static_cast<uint16_t>(k.rows);
    // Taken from the driver rather than config, as the configured count may not be what it uses;
    // the cases below expect row 408 for 1000 rows and row 0 for none.
    const unsigned rows = video_rows();
    cur_attr = 0x1E;
    // Clearing in 1Eh tells the screen's cells apart from the untouched 0720h memory beyond them.
    scr_clear();
    scr_goto(k.goto_col, k.goto_row);
    std::string text;
    for (int i = 0; i < k.length; ++i)
        text += static_cast<char>('a' + i % 26);
    out_text(text.c_str());

    // Nothing past the screen's rows was touched (it still holds the 0720h
    // the adapter starts with; the screen was cleared in 1Eh).
    const unsigned char* m = mem();
    for (std::size_t i = rows * 160; i < VIDEO_SEGMENT_BYTES; i += 2)
        ASSERT_TRUE(m[i] == 0x20 && m[i + 1] == 0x07) << "offset " << i;
    // The cursor stays below the end of the row just after the screen's last row.
    EXPECT_LT(cursor_offset, rows * 160 + 160);
    // The text ends where it should, its last character still visible.
    const unsigned last = cursor_offset - 2;
    EXPECT_EQ(last / 160, static_cast<unsigned>(k.last_row));
    EXPECT_EQ(m[last], text.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsTest,
    ::testing::Values(
        // Longer than the screen from its top: it scrolls on as it goes.
        BoundsCase{"LongerThanTheScreen", 25, 0, 0, 2050, 24},
        // More than 80 cells from the start of the last row.
        BoundsCase{"PastTheLastRow", 25, 0, 24, 200, 24},
        // A cursor placed below the screen comes back onto the last row.
        BoundsCase{"CursorBelowTheScreen", 25, 3, 40, 5, 24},
        BoundsCase{"CursorWrappedRound", 25, -1, 0, 3, 24},
        // Row counts no segment can hold, or none at all.
        BoundsCase{"TooManyRows", 1000, 0, 408, 100, 408},
        BoundsCase{"NoRows", 0, 0, 0, 100, 0}),
    [](const ::testing::TestParamInfo<BoundsCase>& i) { return std::string(i.param.name); });

// From row 20 only 5*80 = 400 cells remain, far fewer than 3000; the run must stay within the 25
// rows and leave the last cell in the 3320h blank.
TEST_F(VideoTest, LongBlankRunStaysOnTheScreen)
{
    cur_attr = 0x1E;
    scr_clear();
    blank_cell = 0x3320;
    scr_goto(0, 20);
    out_blanks(3000);
    const unsigned char* m = mem();
    for (std::size_t i = 25 * 160; i < VIDEO_SEGMENT_BYTES; i += 2)
        ASSERT_TRUE(m[i] == 0x20 && m[i + 1] == 0x07) << "offset " << i;
    EXPECT_LE(cursor_offset, 25u * 160);
    EXPECT_EQ(cell(79, 24), 0x3320u);
}

TEST_F(VideoTest, ClreolBelowTheScreenWritesNothing)
{
    // Set directly, since scr_goto may bring a cursor back onto the screen; row 30 lies below the
    // 25 rows.
    cursor_offset = 30 * 160;
    scr_clreol();
    const unsigned char* m = mem();
    for (std::size_t i = 25 * 160; i < 40 * 160; i += 2)
        ASSERT_TRUE(m[i] == 0x20 && m[i + 1] == 0x07) << "offset " << i;
}

// ---------------------------------------------------------------- renderer

TEST_F(VideoTest, FirstDirectWriteInstallsTheRenderer)
{
    // The fixture starts with no renderer, and the first direct write installs video_render.
    EXPECT_EQ(host_video_renderer, nullptr);
    out_char('a');
    EXPECT_EQ(host_video_renderer, &video_render);
}

TEST_F(VideoTest, RendererShowsTheCellsAndTheHardwareCursor)
{
    cur_attr = 0x07;
    scr_clear();
    out_text("plain ");
    // The attributes are checked as given on the terminal model, so the renderer passes the cell
    // attribute through.
    cur_attr = 0x1C;  // bright red on blue
    out_text("red");
    cur_attr = 0xF0;  // blinking bright black on white
    scr_goto(10, 3);
    out_text("blink");
    scr_goto(4, 7);
    // The renderer shows the hardware cursor set here, at row 7 column 4, not cursor_offset.
    scr_cursor();
    // Cleared so the model is fed only what this draw sends.
    host.clear_output();
    video_render();

    ScreenModel screen;
    screen.feed(host.output());
    EXPECT_EQ(screen.row(0).substr(0, 10), "plain red ");
    EXPECT_EQ(screen.row(3).substr(10, 5), "blink");
    EXPECT_EQ(screen.attr(0, 0), 0x07);
    EXPECT_EQ(screen.attr(6, 0), 0x1C);
    EXPECT_EQ(screen.attr(10, 3), 0xF0);
    EXPECT_EQ(screen.cursor_row(), 7);
    EXPECT_EQ(screen.cursor_col(), 4);

    // The next draw sends only what changed.
    cur_attr = 0x07;
    scr_goto(2, 0);
    out_char('A');
    scr_goto(0, 9);
    scr_cursor();
    host.clear_output();
    video_render();
    // The second draw must not resend unchanged rows; feeding it into the same model shows it
    // still gives the full picture.
    const std::string second = host.output();
    EXPECT_EQ(second.find("plain"), std::string::npos);
    EXPECT_EQ(second.find("blink"), std::string::npos);
    screen.feed(second);
    EXPECT_EQ(screen.row(0).substr(0, 10), "plAin red ");
    EXPECT_EQ(screen.row(3).substr(10, 5), "blink");
    EXPECT_EQ(screen.cursor_row(), 9);
    EXPECT_EQ(screen.cursor_col(), 0);
}

TEST_F(VideoTest, RendererRedrawsAllAfterDosOutput)
{
    scr_clear();
    out_text("kept");
    // A first draw, so afterwards the renderer already has this screen as drawn.
    video_render();

    config.screen_mode = SCREEN_DOS;
    host.clear_output();
    video_render();
    EXPECT_EQ(host.output(), "") << "nothing is drawn over DOS-call output";

    config.screen_mode = SCREEN_COLOUR;
    host.clear_output();
    video_render();
    ScreenModel screen;
    // Stands in for what DOS-call output left on the terminal: the next draw must cover it, not
    // just the cells that changed since the first draw.
    screen.feed("garbage everywhere");
    screen.feed(host.output());
    EXPECT_EQ(screen.row(0).substr(0, 8), "kept    ");
}

TEST_F(VideoTest, RendererShowsTheLastRowInTheLastColumn)
{
    scr_clear();
    scr_goto(0, 24);
    out_text("left");
    // Only a direct write reaches the last cell without a scroll first.
    mem()[24 * 160 + 79 * 2] = 'Z';
    scr_goto(0, 0);
    scr_cursor();
    host.clear_output();
    video_render();
    ScreenModel screen;
    screen.feed(host.output());
    EXPECT_EQ(screen.row(24).substr(0, 4), "left");
    EXPECT_EQ(screen.row(24)[79], 'Z');
    // Drawing the last cell must not move the terminal up, so row 0 keeps its blanks.
    EXPECT_EQ(screen.row(0).substr(0, 4), "    ") << "nothing scrolled the terminal";
    EXPECT_EQ(screen.cursor_row(), 0);
}

}  // namespace

// Text written straight to standard output lands after what the emulated
// screen already shows, as both reach the same screen on a PC.
TEST(VideoOrder, StandardOutputComesAfterTheEmulatedScreen)
{
    // Not a VideoTest, so this test sets up its own fake host and screen mode.
    FakeHost fake;
    config.screen_mode = SCREEN_COLOUR;
    config.screen_seg = VIDEO_COLOUR_SEG;
    scr_clear();
    out_text("ON THE SCREEN");
    // Written to standard output directly, bypassing the emulated screen.
    host_write(host_stdout(), "PLAIN", 5);
    host_flush(host_stdout());
    std::string out = fake.output();
    std::size_t screen = out.find("ON THE SCREEN");
    ASSERT_NE(screen, std::string::npos);
    EXPECT_LT(screen, out.find("PLAIN"));
    // With nothing changed since, a later draw leaves the terminal alone, so
    // the plain text keeps its place (a program's last line stays visible).
    fake.clear_output();
    // Nothing changed since the screen text went out, so this draw must send nothing.
    video_render();
    EXPECT_EQ(fake.output(), "");
    // Leaves the mode at SCREEN_DOS, in which the renderer draws nothing.
    config.screen_mode = SCREEN_DOS;
}
