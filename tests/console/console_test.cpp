// Console output, keys and messages in DOS-call mode, read back through the
// screen model as a person would see them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"

namespace {

// Replays everything the fake host captured into a fresh ScreenModel and returns its text, so a
// test can search what a person would see rather than the escape sequences that drew it.
std::string screen_of(FakeHost& fake)
{
    ScreenModel s;
    s.feed(fake.output());
    return s.text();
}

TEST(ConsoleOutput, FieldsAreCutOrPaddedToExactlyTheirWidth)
{
    // The cases cover widths of zero and below, which write nothing, and a width of 2 for "abc",
    // which gives "ab". Padding shows with "abc" in 5, giving "abc  ", and an empty string in 4
    // gives four blanks.
    struct Case { int width; const char* s; const char* out; };
    const Case cases[] = {
        {0, "abc", ""}, {-3, "abc", ""}, {2, "abc", "ab"}, {3, "abc", "abc"}, {5, "abc", "abc  "},
        {4, "", "    "},
    };
    for (const Case& c : cases) {
        FakeHost fake;
        out_field(c.width, c.s, 1);
        // Each field is written once with the last argument 1 and once with 0, and the expectation
        // is the same text twice, so screen and file output must agree byte for byte.
        out_field(c.width, c.s, 0);
        EXPECT_EQ(fake.output(), std::string(c.out) + c.out) << c.width << " " << c.s;
    }
}

TEST(ConsoleOutput, NegativeBlanksMoveBackOnTheScreenOnly)
{
    FakeHost fake;
    // With the flag set, a negative count of -3 becomes three backspaces. With it clear, negative
    // and zero counts write nothing, while a positive count still writes plain blanks.
    out_blanks(-3, 1);
    EXPECT_EQ(fake.output(), "\b\b\b");
    fake.clear_output();
    out_blanks(-3, 0);
    out_blanks(0, 0);
    EXPECT_EQ(fake.output(), "");
    out_blanks(2, 0);
    EXPECT_EQ(fake.output(), "  ");
}

TEST(ConsoleOutput, HighlightMarkersBecomeColoursOnScreenAndStayInFiles)
{
    FakeHost fake;
    // On the screen a form feed switches to the highlighted colours, a tab switches back to normal
    // and a bare newline becomes CR LF. With flag 0 the markers and the newline pass through
    // unchanged.
    out_text("a\fB\tc\n", 1);
    EXPECT_EQ(fake.output(), "a\033[0;1;1;37;40mB\033[0;0;0;37;40mc\r\n");
    fake.clear_output();
    out_text("a\fB\tc\n", 0);
    EXPECT_EQ(fake.output(), "a\fB\tc\n");
}

TEST(ConsoleOutput, NumbersAreRightAligned)
{
    FakeHost fake;
    // Each call returns the length of the number itself, not the width. -1234567 takes 8
    // characters and gets two leading blanks to fill 10, while 42 in a width of 1 is written whole
    // and returns 2.
    EXPECT_EQ(out_long(-1234567, 10, 1), 8);
    EXPECT_EQ(out_int(42, 1, 1), 2);
    EXPECT_EQ(fake.output(), "  -123456742");
}

TEST(ConsoleOutput, ScreenSequencesAreExact)
{
    FakeHost fake;
    scr_clear();
    scr_clreol();
    // Arguments are column then row, both counted from zero, so (4, 9) is sent as the 1-based
    // "10;5".
    scr_goto(4, 9);
    scr_return();
    scr_beep();
    scr_attr(2);
    scr_attr(3);  // not an item: nothing
    // With the last argument 0 neither call writes anything, so the expected output ends with the
    // sequence from scr_attr(2).
    scr_clear(0);
    scr_goto(1, 1, 0);
    EXPECT_EQ(fake.output(), "\033[H\033[2J\033[K\033[10;5H\r\a\033[0;0;0;30;47m");
}

TEST(ConsoleOutput, ClearLinesStopsAtTheBottomAndReturnsToTheFirstRow)
{
    FakeHost fake;
    for (int r = 0; r < 25; ++r)
        out_line("xxxxxxxx");
    // After 25 lines fill the screen, the rows from 22 to the bottom row 24 are blanked, row 21 is
    // left alone, and the cursor ends at row 22, column 0.
    scr_clear_lines(22, 40);
    ScreenModel s;
    s.feed(fake.output());
    EXPECT_EQ(s.row(21).substr(0, 8), "xxxxxxxx");
    EXPECT_EQ(s.row(22).substr(0, 8), "        ");
    EXPECT_EQ(s.row(24).substr(0, 8), "        ");
    EXPECT_EQ(s.cursor_row(), 22);
    EXPECT_EQ(s.cursor_col(), 0);
}

TEST(Colours, AttributeBytesFollowTheTable)
{
    FakeHost fake;
    // Items 0 to 3 start as 0x07, 0x0F, 0x70 and 0x00. Changing table entries 0, 4 and 8 then
    // changes the byte of item 0 to 0x04 + 0x10 + 0x88 = 0x9C.
    EXPECT_EQ(attr_byte(0), 0x07);
    EXPECT_EQ(attr_byte(1), 0x0F);
    EXPECT_EQ(attr_byte(2), 0x70);
    EXPECT_EQ(attr_byte(3), 0x00);
    config.colour_table[0] = 3;       // bold+blink
    config.colour_table[4] = 1;       // red on
    config.colour_table[8] = 4;       // blue
    EXPECT_EQ(attr_byte(0), 0x04 + 0x10 + 0x88);
    // Values only a foreign configuration file can bring stay inside the tables.
    config.colour_table[0] = 7;
    config.colour_table[4] = 12;
    config.colour_table[8] = 0xFFFF;
    // Whatever out-of-range values such as 7, 12 or 0xFFFF the table holds, the result must still
    // fit in one byte.
    EXPECT_LE(attr_byte(0), 0xFF);
    scr_attr(0);
    scr_colours(1);
    // Only the last five bytes are checked, so scr_colours(1) must end its output with this mode
    // sequence; what scr_attr(0) wrote before it is not pinned down here.
    EXPECT_EQ(fake.output().substr(fake.output().size() - 5), "\033[=2h");
}

TEST(Keys, IbmLayoutRenumbersF2ToF9Only)
{
    struct Case { int read, ibm; };
    const Case cases[] = {
        {KEY_F1, KEY_F1}, {KEY_F2, KEY_F6}, {KEY_F3, KEY_F2}, {KEY_F4, KEY_F7}, {KEY_F5, KEY_F3},
        {KEY_F6, KEY_F8}, {KEY_F7, KEY_F4}, {KEY_F8, KEY_F9}, {KEY_F9, KEY_F5}, {KEY_F10, KEY_F10},
        {KEY_UP, KEY_UP}, {'a', 'a'},
    };
    // Each key is queued twice. With the IBM layout flag on, F2 to F9 are renumbered (F2 reads as
    // F6, F3 as F2, and so on), while F1, F10, arrows and letters pass unchanged. With the flag
    // off, the second read returns the key as typed.
    for (const Case& c : cases) {
        FakeHost fake;
        config.pf_ibm_layout = 1;
        fake.keys({c.read, c.read});
        EXPECT_EQ(get_key(), c.ibm) << std::hex << c.read;
        config.pf_ibm_layout = 0;
        EXPECT_EQ(get_key(), c.read);
    }
}

TEST(Keys, OneKeyAnswers)
{
    struct Case { int def; int key; int answer; const char* echo; };
    // With default 0xFF, Enter returns CR and echoes nothing. With default 'N', Enter returns and
    // echoes the default. A lowercase 'y' is returned as 'Y', Ctrl-C comes back as 3 echoed "^C",
    // and a function key returns 0 echoed "^@".
    const Case cases[] = {
        {0xFF, '\r', '\r', ""},
        {'N', '\r', 'N', "N"},
        {'N', 'y', 'Y', "Y"},
        {0xFF, 3, 3, "^C"},
        {0xFF, KEY_F1, 0, "^@"},
    };
    for (const Case& c : cases) {
        FakeHost fake;
        fake.keys({c.key});
        EXPECT_EQ(get_key_echo(c.def), c.answer);
        ScreenModel s;
        s.feed(fake.output());
        // The echo is padded with two blanks and cut to two characters, so an empty echo checks
        // that the first two cells stay blank. The cursor on row 1 shows that every answer ends
        // its line.
        EXPECT_EQ(s.row(0).substr(0, 2), (std::string(c.echo) + "  ").substr(0, 2));
        EXPECT_EQ(s.cursor_row(), 1);
    }
}

TEST(Keys, YesNoInsistsOnAnAnswer)
{
    FakeHost fake;
    // With argument 2, Enter and 'x' are both refused and the prompt repeats at least twice, until
    // 'n' gives 0 and uses up every key. With 1 or 0, Enter alone returns that number.
    fake.type("\rxn");
    EXPECT_EQ(yes_no(2), 0);
    EXPECT_EQ(fake.keys_left(), 0u);
    std::string out = fake.output();
    std::size_t first = out.find("Y or N answer required: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("Y or N answer required: ", first + 1), std::string::npos);

    fake.type("\r");
    EXPECT_EQ(yes_no(1), 1);
    fake.type("\r");
    EXPECT_EQ(yes_no(0), 0);
}

TEST(Messages, HowBitsDecidePlaceBellAndWait)
{
    struct Case {
        int how;
        int keys;        // keys the message takes
        bool bell;
        int row;         // where the text shows
        int cursor_row;  // afterwards
        bool hit_any_key;
    };
    // Before each message, "ab" sits on row 0. A plain message goes to row 1, waits for a key and
    // leaves the cursor on row 2, while MSG_BOTTOM uses row 24 and stays there. MSG_SILENT drops
    // the bell, MSG_NOWAIT drops the " - hit any key" tail and the wait, and MSG_CONTINUE keeps
    // the text on row 0 after "ab".
    const Case cases[] = {
        {MSG_PLAIN, 1, true, 1, 2, true},
        {MSG_BOTTOM, 1, true, 24, 24, true},
        {MSG_SILENT, 1, false, 1, 2, true},
        {MSG_BOTTOM | MSG_SILENT, 1, false, 24, 24, true},
        {MSG_NOWAIT, 0, true, 1, 1, false},
        {MSG_SILENT | MSG_NOWAIT, 0, false, 1, 1, false},
        {MSG_NOWAIT | MSG_CONTINUE, 0, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        FakeHost fake;
        out_text("ab");
        for (int i = 0; i < c.keys; ++i)
            fake.keys({' '});
        message("Text", c.how);
        // In the waiting cases this checks that the message consumed the one queued key.
        EXPECT_EQ(fake.keys_left(), 0u);
        ScreenModel s;
        s.feed(fake.output());
        EXPECT_EQ(s.bells, c.bell ? 1 : 0);
        std::string row = s.row(c.row);
        EXPECT_NE(row.find("Text"), std::string::npos) << row;
        EXPECT_EQ(row.find(" - hit any key") != std::string::npos, c.hit_any_key) << row;
        EXPECT_EQ(s.cursor_row(), c.cursor_row);
        EXPECT_EQ(below_used, 1);
    }
}

TEST(Messages, CtrlCAtTheKeyWaitRequestsAStop)
{
    FakeHost fake;
    // Ctrl-C as the key that ends the wait sets stop_requested. It is reset by hand so that the
    // second call can show an ordinary key leaves it at 0.
    fake.keys({3});
    message("Stop?", MSG_SILENT);
    EXPECT_EQ(stop_requested, 1);
    stop_requested = 0;
    fake.keys({'x'});
    message("Go on", MSG_SILENT);
    EXPECT_EQ(stop_requested, 0);
}

TEST(Messages, WhatDiscardsTypeAhead)
{
    FakeHost fake;
    fake.type("abc");
    // Even without waiting, what() throws away the three typed keys before showing "What?".
    what(MSG_NOWAIT);
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_NE(screen_of(fake).find("What?"), std::string::npos);
}

TEST(Device, RawModeFollowsTheWishAndRestoresTheFirstState)
{
    FakeHost fake;
    // Before raw mode has ever been entered, argument 2 and argument 1 without config.raw_wanted
    // leave device_info_saved at 0.
    raw_mode(2);  // nothing saved yet: nothing happens
    EXPECT_EQ(device_info_saved, 0);
    raw_mode(1);  // raw not wanted: nothing happens
    EXPECT_EQ(device_info_saved, 0);

    unsigned info = 0;
    ASSERT_EQ(host_get_device_info(&info), 0);
    unsigned start = info;
    config.raw_wanted = 1;
    // With raw_wanted set, argument 1 sets bit 0x20 of the device information and records it as
    // saved, and argument 0 clears the bit. Argument 2 then brings the low byte back to its value
    // from before the first switch.
    raw_mode(1);
    ASSERT_EQ(host_get_device_info(&info), 0);
    EXPECT_EQ(info & 0x20, 0x20u);
    EXPECT_EQ(device_info_saved, 1);
    raw_mode(0);
    ASSERT_EQ(host_get_device_info(&info), 0);
    EXPECT_EQ(info & 0x20, 0u);
    raw_mode(1);
    raw_mode(2);
    ASSERT_EQ(host_get_device_info(&info), 0);
    EXPECT_EQ(info & 0xFF, start & 0xFF);
}

TEST(Start, FdkdispChoosesTheStartMode)
{
    struct Case { const char* value; int mode; unsigned seg; };
    // FDKDISP unset or unrecognised ("dos", "x") gives mode 0 with segment 0. "mono" gives mode 1
    // at 0xB000, and "c" in either case gives mode 2 at 0xB800.
    const Case cases[] = {
        {nullptr, 0, 0}, {"mono", 1, 0xB000}, {"c", 2, 0xB800}, {"C", 2, 0xB800},
        {"dos", 0, 0}, {"x", 0, 0},
    };
    for (const Case& c : cases) {
        FakeHost fake;
        if (c.value)
            fake.env["FDKDISP"] = c.value;
        console_start();
        EXPECT_EQ(start_mode, c.mode) << (c.value ? c.value : "unset");
        EXPECT_EQ(start_seg, c.seg);
        EXPECT_EQ(config.screen_mode, c.mode);
        EXPECT_EQ(out_file, host_stdout());
        // console_start copies the mode into config.screen_mode, so it is reset to keep the next
        // case starting from mode 0.
        config.screen_mode = 0;
    }
}

}  // namespace

namespace {

TEST(Messages, FormattedMessageMayQuoteTheWorkBuffer)
{
    FakeHost fake;
    std::strcpy(work_buffer, "OLD.DIR");
    // work_buffer is both the quoted argument and the place the formatted text lands. The whole
    // text, with "OLD.DIR" intact, must end up there and show on row 1.
    message_f(MSG_NOWAIT, "File %s not found (%d)", work_buffer, 2);
    EXPECT_STREQ(work_buffer, "File OLD.DIR not found (2)");
    ScreenModel s;
    s.feed(fake.output());
    EXPECT_NE(s.row(1).find("File OLD.DIR not found (2)"), std::string::npos) << s.row(1);
}

}  // namespace
