// Console output and keyboard. In DOS-call mode characters go to the console
// as they are and cursor, clearing and colours are ANSI sequences; in the two
// direct video modes the cells go into video memory (video.cpp). With
// to_screen = 0 the same operations write to out_file.
#include "common/console/console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/config/configuration.h"
#include "common/console/video.h"

// Sends console output and reads keys for the suite. Every output call takes to_screen: 0 writes
// raw bytes to out_file (standard output when none is set). Otherwise the call goes to the video
// routines when config.screen_mode is a direct mode, or to the console as text and ANSI sequences
// in SCREEN_DOS mode. Colours come from config.colour_table through attr_byte and scr_colours,
// which must run again after the table or the screen mode changes. console_start must run before
// any output, so that the screen mode and out_file are set.
int start_mode = SCREEN_DOS;
unsigned start_seg = 0;
unsigned cursor_offset = 0;
unsigned char cur_attr = 0x07, normal_attr = 0x07, hilite_attr = 0x0F, status_attr = 0x70;
unsigned blank_cell = 0x0720;
unsigned char display_off_value = 0x01, display_on_value = 0x2D;
HostFile* out_file = nullptr;
int menu_intact = 0;
int below_used = 0;
volatile int stop_requested = 0;
char* work_buffer = nullptr;
unsigned saved_device_info = 0;
int device_info_saved = 0;

namespace {

bool direct_video() { return config.screen_mode != SCREEN_DOS; }

void con(const char* s) { host_con_out(s, std::strlen(s)); }
void con(const char* s, std::size_t n) { host_con_out(s, n); }

HostFile* file_out() { return out_file ? out_file : host_stdout(); }

// ANSI colour number to PC attribute colour.
const unsigned char pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Attribute bits and ANSI parameters of the four styles.
const unsigned char style_bits[4] = {0x00, 0x08, 0x80, 0x88};
const char* const style_ansi[4] = {"0;0", "1;1", "5;5", "1;5"};

// A configuration file written elsewhere may hold values outside the tables;
// they are folded into range here so no table is read outside its bounds.
unsigned style_of(int item) { return config.colour_table[item] & 3; }
unsigned fg_of(int item) { return config.colour_table[4 + item] & 7; }
unsigned bg_of(int item) { return config.colour_table[8 + item] & 7; }

}  // namespace

// ---------------------------------------------------------------- output

void out_char(int c, int to_screen)
{
    // File output skips every screen conversion, so a newline stays a single '\n' and '\f' or '\t'
    // are written as they are.
    if (!to_screen) {
        host_putc(c & 0xFF, file_out());
        return;
    }
    if (direct_video()) {
        video_out_char(c & 0xFF);
        return;
    }
    char ch = static_cast<char>(c);
    con(&ch, 1);
}

void out_text(const char* s, int to_screen)
{
    if (!to_screen) {
        host_write(file_out(), s, std::strlen(s));
        return;
    }
    if (direct_video()) {
        video_out_text(s);
        return;
    }
    const char* run = s;
    // Ordinary characters are collected into runs, and each run goes out in one call. A run is
    // flushed at each control character and at the terminator. For example, "ab\fcd\n" sends "ab",
    // switches to highlight, sends "cd", then sends "\r\n".
    for (const char* p = s;; ++p) {
        char c = *p;
        if (c != '\0' && c != '\n' && c != '\f' && c != '\t')
            continue;
        if (p > run)
            con(run, static_cast<std::size_t>(p - run));
        if (c == '\0')
            break;
        if (c == '\n')
            con("\r\n");
        else if (c == '\f')
            scr_attr(COLOUR_HILITE);
        else
            scr_attr(COLOUR_NORMAL);
        run = p + 1;
    }
}

// A negative count means backing up: in console mode -3 sends three backspaces. In file mode a
// negative count writes nothing.
void out_blanks(int count, int to_screen)
{
    if (!to_screen) {
        for (int i = 0; i < count; ++i)
            host_putc(' ', file_out());
        return;
    }
    if (direct_video()) {
        video_out_blanks(count);
        return;
    }
    for (int i = 0; i < count; ++i)
        con(" ", 1);
    for (int i = 0; i < -count; ++i)
        con("\b", 1);
}

void out_field(int width, const char* s, int to_screen)
{
    if (width <= 0)
        return;
    if (to_screen && direct_video()) {
        video_out_field(width, s, cur_attr);
        return;
    }
    // The text is cut at width characters and padded with blanks to width. For example, width 6
    // with "AB" sends "AB" and then four blanks.
    int len = static_cast<int>(strnlen(s, static_cast<std::size_t>(width)));
    if (to_screen)
        con(s, static_cast<std::size_t>(len));
    else
        host_write(file_out(), s, static_cast<std::size_t>(len));
    out_blanks(width - len, to_screen);
}

void out_newline(int to_screen)
{
    if (!to_screen) {
        host_putc('\n', file_out());
        return;
    }
    if (direct_video()) {
        video_out_newline();
        return;
    }
    con("\n", 1);
}

void out_line(const char* s, int to_screen)
{
    out_text(s, to_screen);
    out_newline(to_screen);
}

int out_long(long value, int width, int to_screen)
{
    char digits[24];
    int len = std::snprintf(digits, sizeof digits, "%ld", value);
    if (width > len)
        out_blanks(width - len, to_screen);
    out_text(digits, to_screen);
    return len;
}

int out_int(int value, int width, int to_screen)
{
    // The value is cut to 16 bits before printing, so 40000 prints as -25536.
    return out_long(static_cast<short>(value), width, to_screen);
}

// ---------------------------------------------------------------- screen only

void scr_clear(int to_screen)
{
    if (!to_screen)
        return;
    // A cleared screen no longer holds the menu or anything written below it, so both flags are
    // reset.
    menu_intact = 0;
    below_used = 0;
    if (direct_video()) {
        video_scr_clear();
        return;
    }
    con("\033[H\033[2J");
}

void scr_clreol(int to_screen)
{
    if (!to_screen)
        return;
    if (direct_video()) {
        video_scr_clreol();
        return;
    }
    con("\033[K");
}

void scr_goto(int col, int row, int to_screen)
{
    if (!to_screen)
        return;
    if (direct_video()) {
        video_scr_goto(col, row);
        return;
    }
    char seq[32];
    // ANSI positions count from 1, while callers count from 0: column 0, row 0 becomes ESC[1;1H.
    std::snprintf(seq, sizeof seq, "\033[%u;%uH", static_cast<unsigned>(row + 1),
                  static_cast<unsigned>(col + 1));
    con(seq);
}

void scr_return()
{
    if (direct_video()) {
        video_scr_return();
        return;
    }
    con("\r", 1);
}

void scr_cursor(int to_screen)
{
    if (to_screen && direct_video())
        video_scr_cursor();
}

void scr_clear_lines(int first, int last)
{
    // Rows at or past config.screen_rows are skipped. The cursor always ends at column 0 of first,
    // even when nothing was cleared.
    for (int r = first; r <= last && r < config.screen_rows; ++r) {
        scr_goto(0, r);
        scr_clreol();
    }
    scr_goto(0, first);
}

void scr_hilite(const char* s)
{
    if (direct_video()) {
        video_scr_hilite(s);
        return;
    }
    scr_attr(COLOUR_HILITE);
    const char* run = s;
    for (const char* p = s;; ++p) {
        if (*p != '\0' && *p != '\n')
            continue;
        if (p > run)
            con(run, static_cast<std::size_t>(p - run));
        if (*p == '\0')
            break;
        // A newline inside highlighted text becomes "\r\n" and does not reset the colour. Normal
        // colour comes back only after the whole string.
        con("\r\n");
        run = p + 1;
    }
    scr_attr(COLOUR_NORMAL);
}

void scr_hilite_field(int width, const char* s)
{
    if (width <= 0)
        return;
    if (direct_video()) {
        video_out_field(width, s, hilite_attr);
        return;
    }
    int len = static_cast<int>(strnlen(s, static_cast<std::size_t>(width)));
    scr_attr(COLOUR_HILITE);
    con(s, static_cast<std::size_t>(len));
    scr_attr(COLOUR_NORMAL);
    out_blanks(width - len);
}

void scr_beep()
{
    con("\a", 1);
}

void scr_attr(int item)
{
    // Items outside COLOUR_NORMAL..COLOUR_STATUS are ignored, so cur_attr and the console colour
    // stay as they were.
    if (item < COLOUR_NORMAL || item > COLOUR_STATUS)
        return;
    if (direct_video()) {
        // In direct video the attribute is stored for later cell writes, and nothing is sent.
        cur_attr = item == COLOUR_NORMAL ? normal_attr : item == COLOUR_HILITE ? hilite_attr
                                                                                : status_attr;
        return;
    }
    char seq[40];
    // The sequence resets first, then sets the style, foreground and background. For example,
    // style 1, foreground 2 and background 0 give ESC[0;1;1;32;40m.
    std::snprintf(seq, sizeof seq, "\033[0;%s;3%u;4%um", style_ansi[style_of(item)], fg_of(item),
                  bg_of(item));
    con(seq);
}

// ---------------------------------------------------------------- colours

int attr_byte(int item)
{
    // ANSI colour numbers are turned into PC colours, with the background in the high nibble and
    // the style bits added on top. For example, foreground 1, background 4 and style 1 give 4 + 16
    // x 1 + 8 = 28.
    return pc_colour[fg_of(item)] + 16 * pc_colour[bg_of(item)] + style_bits[style_of(item)];
}

void scr_colours(int set_mode)
{
    normal_attr = cur_attr = static_cast<unsigned char>(attr_byte(COLOUR_NORMAL));
    hilite_attr = static_cast<unsigned char>(attr_byte(COLOUR_HILITE));
    status_attr = static_cast<unsigned char>(attr_byte(COLOUR_STATUS));
    // blank_cell is a space in the normal attribute, used to fill cleared cells.
    blank_cell = normal_attr * 256u + 0x20;
    if (config.screen_mode == SCREEN_DOS) {
        if (set_mode) {
            char seq[16];
            // The mode-setting sequence is sent only when the caller asks for it. Rebuilding the
            // attributes alone leaves the console mode untouched.
            std::snprintf(seq, sizeof seq, "\033[=%uh", config.colour_wanted + 2u);
            con(seq);
        }
    } else if (config.screen_mode == SCREEN_COLOUR) {
        // For example, colour_wanted 1 gives 0x2D - 4 = 0x29.
        display_on_value = static_cast<unsigned char>(0x2D - 4 * config.colour_wanted);
        cga_registers(display_on_value, (attr_byte(COLOUR_BORDER) + 0x30) & 0xFF);
    }
}

// ---------------------------------------------------------------- keyboard

int get_key()
{
    int key = host_get_key();
    // With the IBM layout the two-column block numbers F1-F5 down the left
    // column and F6-F10 down the right one.
    if (config.pf_ibm_layout && key >= KEY_F2 && key <= KEY_F9) {
        // F2..F9 are remapped in order through this table: F2 becomes F6, F3 becomes F2, and so
        // on. F1 and F10 keep their codes.
        static const int ibm[8] = {KEY_F6, KEY_F2, KEY_F7, KEY_F3, KEY_F8, KEY_F4, KEY_F9, KEY_F5};
        key = ibm[(key >> 8) - (KEY_F2 >> 8)];
    }
    return key;
}

int get_key_echo(int def)
{
    // The default is shown and the cursor backed over it, so the typed key overwrites it.
    if (def != 0xFF) {
        out_char(def);
        out_blanks(-1);
    }
    scr_cursor();
    int answer = std::toupper(get_key() & 0xFF);
    if (answer != KEY_ENTER) {
        // Control characters are echoed in caret form: 0x03 shows as ^C.
        if (answer < 0x20) {
            out_char('^');
            out_char(answer + 0x40);
        } else {
            out_char(answer);
        }
    } else if (def != 0xFF) {
        // Enter picks the default only when there is one. With def 0xFF, Enter itself is returned.
        answer = def;
    }
    out_newline();
    return answer;
}

int yes_no(int def)
{
    // With no default the shown character is a blank, and get_key_echo returns that blank on
    // Enter. Enter then gets the "Y or N" prompt again, like any other key that is not Y or N.
    int shown = def == 0 ? 'N' : def == 1 ? 'Y' : ' ';
    for (;;) {
        int answer = get_key_echo(shown);
        if (answer == 'Y')
            return 1;
        if (answer == 'N')
            return 0;
        out_text("\nY or N answer required: ");
    }
}

void wait_main_menu()
{
    out_text("Hit any key for main menu...");
    scr_cursor();
    get_key();
}

void what(int how)
{
    // Keys already typed are thrown away first, so the message waits for a fresh key.
    while (host_key_ready())
        get_key();
    message("What?", how);
}

// ---------------------------------------------------------------- messages

void message(const char* text, int how)
{
    // below_used records that something was written under the menu.
    below_used = 1;
    if (!(how & MSG_SILENT))
        scr_beep();
    if (how & MSG_BOTTOM)
        scr_goto(0, config.screen_rows - 1);
    else if (!(how & MSG_CONTINUE))
        out_newline();
    scr_hilite(text);
    scr_clreol();
    if (how & MSG_NOWAIT)
        return;
    scr_hilite(" - hit any key");
    scr_cursor();
    // Ctrl-C typed to dismiss a message also asks the running operation to stop.
    if ((get_key() & 0xFF) == KEY_CTRL_C)
        stop_requested = 1;
    if (!(how & MSG_BOTTOM))
        out_newline();
}

void message_f(int how, const char* format, ...)
{
    // The text is formatted into a local buffer first and copied after, because the arguments may
    // point into work_buffer. Text longer than 511 characters is cut off.
    char text[WORK_BUFFER_SIZE];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::memcpy(work_buffer, text, sizeof text);
    message(work_buffer, how);
}

// ---------------------------------------------------------------- device and start

void raw_mode(int how)
{
    // Mode 2 does something only after the mode has been saved. Modes 0 and 1 do something only
    // when config.raw_wanted is set.
    if (how == 2 ? !device_info_saved : !config.raw_wanted)
        return;
    unsigned info;
    if (host_get_device_info(&info) != 0) {
        message("Error getting raw/cooked mode", MSG_PLAIN);
        return;
    }
    // Only the first successful read is kept, so restoring always gives back the mode found at
    // start.
    if (!device_info_saved) {
        saved_device_info = info & 0xFF;
        device_info_saved = 1;
    }
    // Bit 0x20 is cleared for cooked mode (0) and set for raw mode (1). Mode 2 replaces the value
    // with the saved byte.
    unsigned value = info & 0xDF & 0xFF;
    if (how == 1)
        value |= 0x20;
    else if (how == 2)
        value = saved_device_info;
    if (host_set_device_info(value) != 0)
        message("Error setting raw/cooked mode", MSG_PLAIN);
    scr_cursor();
}

void restore_screen()
{
    raw_mode(2);
    // The start mode and segment are swapped into config only for the call to scr_colours, so the
    // colours are put back for the display the program started on. The configured values return
    // afterwards.
    uint16_t mode = config.screen_mode, seg = config.screen_seg;
    config.screen_mode = static_cast<uint16_t>(start_mode);
    config.screen_seg = static_cast<uint16_t>(start_seg);
    scr_colours(1);
    config.screen_mode = mode;
    config.screen_seg = seg;
    scr_clear();
}

void console_start()
{
    start_mode = SCREEN_DOS;
    start_seg = 0;
    // Only the first letter of FDKDISP counts, in either case: C chooses colour video, M
    // monochrome, and anything else keeps DOS-call mode.
    if (const char* disp = host_getenv("FDKDISP")) {
        switch (std::toupper(static_cast<unsigned char>(disp[0]))) {
        case 'C':
            start_mode = SCREEN_COLOUR;
            start_seg = 0xB800;
            break;
        case 'M':
            start_mode = SCREEN_MONO;
            start_seg = 0xB000;
            break;
        default:
            break;
        }
    }
    config.screen_mode = static_cast<uint16_t>(start_mode);
    config.screen_seg = static_cast<uint16_t>(start_seg);
    out_file = host_stdout();
}

int console_buffers()
{
    // A block that already exists is kept, so repeated calls do not leak memory or clear it.
    if (!work_buffer)
        work_buffer = static_cast<char*>(std::calloc(WORK_BUFFER_SIZE, 1));
    return work_buffer ? 0 : 1;
}

void console_reset_buffers()
{
    out_file = host_stdout();
    if (console_buffers() == 0)
        std::memset(work_buffer, 0, WORK_BUFFER_SIZE);
}

void console_break_handler()
{
    stop_requested = 1;
}
