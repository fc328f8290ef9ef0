// The direct video driver: the console operations of screen modes 1
// (monochrome adapter) and 2 (colour adapter) write cells into video memory
// and program the adapter's registers themselves.
//
// Video memory at screen_seg, rows of 80 cells (row r, column c):
//
//   offset            size  meaning
//   r*160 + c*2       1     character
//   r*160 + c*2 + 1   1     attribute byte
//
// cursor_offset is the logical cursor, a 16-bit byte offset into that memory.
#include "common/console/video.h"

#include <cstring>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/host/video_adapter.h"

namespace {

constexpr unsigned ROW_BYTES = 160, ROW_CELLS = 80;

unsigned screen_bytes() { return video_rows() * ROW_BYTES; }
unsigned char* memory() { return host_video_memory(config.screen_seg); }
bool mono() { return config.screen_mode == SCREEN_MONO; }
unsigned crtc_port() { return mono() ? PORT_MONO_INDEX : PORT_COLOUR_INDEX; }

// The monochrome adapter shows no snow and has no status port of its own;
// polling the colour adapter's there could wait for ever on a real machine,
// so a snow_check that a configuration file sets with mode 1 is not acted on.
bool snow() { return config.snow_check && !mono(); }

void set_cursor(unsigned offset) { cursor_offset = offset & 0xFFFF; }

void attach_renderer()
{
    if (!host_video_renderer)
        host_video_renderer = video_render;
}

// Block protocol: blank the display from one vertical retrace until the
// whole block is written.
void block_begin()
{
    if (!snow())
        return;
    while (!(host_port_in(PORT_STATUS) & 0x08)) {
    }
    host_port_out(PORT_MODE_CONTROL, display_off_value);
}

void block_end()
{
    if (snow())
        host_port_out(PORT_MODE_CONTROL, display_on_value);
}

void fill_cells(unsigned offset, unsigned count, unsigned word)
{
    unsigned char* mem = memory();
    for (unsigned i = 0; i < count; ++i) {
        mem[offset + 2 * i] = static_cast<unsigned char>(word & 0xFF);
        mem[offset + 2 * i + 1] = static_cast<unsigned char>(word >> 8);
    }
}

// Scrolls the screen up `count` rows (all of them blank when count reaches
// the screen's height).
void scroll_up(unsigned count)
{
    const unsigned rows = video_rows();
    if (count > rows)
        count = rows;
    unsigned char* mem = memory();
    block_begin();
    std::memmove(mem, mem + count * ROW_BYTES, (rows - count) * ROW_BYTES);
    fill_cells((rows - count) * ROW_BYTES, count * ROW_CELLS, blank_cell);
    block_end();
    menu_intact = 0;
}

// Rows to scroll so that a cell at `offset` lies inside the screen.
unsigned rows_over(unsigned offset)
{
    const unsigned bytes = screen_bytes();
    return offset + 2 > bytes ? (offset + 2 - bytes + ROW_BYTES - 1) / ROW_BYTES : 0;
}

// A write that has run past the last row (longer than what was left of the
// screen, or started below it) scrolls on rather than leave video memory.
void keep_in_screen()
{
    if (unsigned rows = rows_over(cursor_offset)) {
        scroll_up(rows);
        set_cursor(cursor_offset - rows * ROW_BYTES);
    }
}

// Cell protocol: the write starts at the beginning of a retrace interval,
// with interrupts held off so the wait and the write stay together.
void write_cell(unsigned word)
{
    keep_in_screen();
    const bool careful = snow();
    if (careful) {
        host_interrupts_off();
        while (host_port_in(PORT_STATUS) & 0x01) {
        }
        while (!(host_port_in(PORT_STATUS) & 0x01)) {
        }
    }
    unsigned char* mem = memory();
    mem[cursor_offset] = static_cast<unsigned char>(word & 0xFF);
    mem[cursor_offset + 1] = static_cast<unsigned char>(word >> 8);
    if (careful)
        host_interrupts_on();
    set_cursor(cursor_offset + 2);
}

unsigned cell(unsigned char attr, char c)
{
    return attr * 256u + static_cast<unsigned char>(c);
}

}  // namespace

unsigned video_rows()
{
    const unsigned most = static_cast<unsigned>(VIDEO_SEGMENT_BYTES) / ROW_BYTES;
    unsigned rows = config.screen_rows;
    return rows < 1 ? 1 : rows > most ? most : rows;
}

void video_render()
{
    if (config.screen_mode == SCREEN_DOS) {
        host_video_forget();
        return;
    }
    host_video_draw(config.screen_seg, static_cast<int>(video_rows()), crtc_port());
}

void scr_room(int n)
{
    if (config.screen_mode == SCREEN_DOS)
        return;
    attach_renderer();
    const unsigned need = n < 0 ? 0 : static_cast<unsigned>(n);
    unsigned rows = 0;
    // One row when the write would reach the end of the screen; never above
    // row 0, where moving the cursor up would wrap it round the segment.
    if (cursor_offset / 2 + need >= video_rows() * ROW_CELLS && cursor_offset >= ROW_BYTES)
        rows = 1;
    // A cursor placed below the last row comes back onto it.
    if (unsigned over = rows_over(cursor_offset); over > rows)
        rows = over;
    if (rows) {
        scroll_up(rows);
        set_cursor(cursor_offset - rows * ROW_BYTES);
    }
    video_scr_cursor();
}

void cga_registers(int mode_value, int colour_value)
{
    host_port_out(PORT_COLOUR_SELECT, static_cast<unsigned char>(colour_value));
    host_port_out(PORT_MODE_CONTROL, static_cast<unsigned char>(mode_value));
}

void video_scr_cursor()
{
    attach_renderer();
    const unsigned index = cursor_offset / 2;
    const unsigned port = crtc_port();
    host_port_out(port, CRTC_CURSOR_HIGH);
    host_port_out(port + 1, static_cast<unsigned char>(index >> 8));
    host_port_out(port, CRTC_CURSOR_LOW);
    host_port_out(port + 1, static_cast<unsigned char>(index & 0xFF));
}

void video_out_char(int c)
{
    scr_room(1);
    write_cell(cur_attr * 256u + (static_cast<unsigned>(c) & 0xFF));
}

void video_out_text(const char* s)
{
    scr_room(static_cast<int>(std::strlen(s)));
    unsigned char attr = cur_attr;
    for (; *s; ++s) {
        switch (*s) {
        case '\n':
            video_out_newline();
            break;
        case '\f':
            attr = hilite_attr;
            break;
        case '\t':
            attr = cur_attr;
            break;
        default:
            write_cell(cell(attr, *s));
            break;
        }
    }
}

void video_scr_hilite(const char* s)
{
    scr_room(static_cast<int>(std::strlen(s)));
    for (; *s; ++s) {
        if (*s == '\n')
            video_out_newline();
        else
            write_cell(cell(hilite_attr, *s));
    }
}

void video_out_blanks(int count)
{
    if (count < 0) {
        // The cursor goes back over cells just written; it never goes above
        // the first cell of the screen.
        unsigned back = static_cast<unsigned>(-static_cast<long long>(count)) * 2u;
        set_cursor(back > cursor_offset ? 0 : cursor_offset - back);
        return;
    }
    scr_room(count);
    unsigned left = static_cast<unsigned>(count);
    while (left > 0) {
        keep_in_screen();
        unsigned room = (screen_bytes() - cursor_offset) / 2;
        unsigned run = left < room ? left : room;
        block_begin();
        fill_cells(cursor_offset, run, blank_cell);
        block_end();
        set_cursor(cursor_offset + 2 * run);
        left -= run;
    }
}

void video_out_field(int width, const char* s, unsigned char attr)
{
    if (width <= 0)
        return;
    scr_room(width);
    int written = 0;
    for (; written < width && s[written]; ++written)
        write_cell(cell(attr, s[written]));
    if (written < width)
        video_out_blanks(width - written);
}

void video_out_newline()
{
    set_cursor(cursor_offset + ROW_BYTES - cursor_offset % ROW_BYTES);
    scr_room(0);
}

void video_scr_clear()
{
    attach_renderer();
    blank_cell = cur_attr * 256u + 0x20;
    block_begin();
    fill_cells(0, video_rows() * ROW_CELLS, blank_cell);
    block_end();
    set_cursor(0);
    menu_intact = 0;
    below_used = 0;
}

void video_scr_clreol()
{
    attach_renderer();
    if (cursor_offset >= screen_bytes())
        return;
    unsigned bytes = (cursor_offset / ROW_BYTES + 1) * ROW_BYTES - cursor_offset;
    block_begin();
    fill_cells(cursor_offset, bytes / 2, blank_cell);
    block_end();
}

void video_scr_goto(int col, int row)
{
    set_cursor(static_cast<unsigned>(row) * ROW_BYTES + static_cast<unsigned>(col) * 2u);
}

void video_scr_return()
{
    set_cursor(cursor_offset - cursor_offset % ROW_BYTES);
}
