// The screen colour editor. The user walks a grid of cells (a column per
// style, foreground and background; a row per colour item) and cycles the
// value under the cursor with + and -; every change is applied at once.
#include "common/config/colour_editor.h"

#include "common/config/configuration.h"
#include "common/console/console.h"

namespace {

enum { COL_STYLE = 0, COL_FOREGROUND = 1, COL_BACKGROUND = 2 };
enum { GRID_LEFT = 19, GRID_TOP = 7, CELL_WIDTH = 12 };

const char* const style_names[4] = {"none", "bold", "blink", "bold+blink"};
const char* const colour_names[8] = {"black", "red",     "green", "yellow",
                                     "blue",  "magenta", "cyan",  "white"};
const unsigned largest[3] = {3, 7, 7};

uint16_t& value_at(int col, int row)
{
    return config.colour_table[4 * col + row];
}

// A configuration file written elsewhere may hold values that have no name;
// they show as "?" until + or - brings them back into range.
const char* name_of(int col, int row)
{
    unsigned v = value_at(col, row);
    if (v > largest[col])
        return "?";
    return col == COL_STYLE ? style_names[v] : colour_names[v];
}

void write_cells(int row, bool with_background)
{
    out_field(CELL_WIDTH, name_of(COL_STYLE, row));
    out_field(CELL_WIDTH, name_of(COL_FOREGROUND, row));
    if (with_background)
        out_field(7, name_of(COL_BACKGROUND, row));
}

void write_row(int item, const char* label, int blanks)
{
    scr_attr(item);
    out_text(label);
    scr_attr(COLOUR_NORMAL);
    out_blanks(blanks);
    write_cells(item, true);
}

// Draws the sample rows in the colours of the table; returns the last row
// the cursor may stand on.
int redraw()
{
    scr_colours(0);
    scr_goto(0, GRID_TOP);
    write_row(COLOUR_NORMAL, "  Normal text", 6);
    out_newline();
    write_row(COLOUR_HILITE, "  Highlights   ", 4);
    out_newline();
    write_row(COLOUR_STATUS, "  Status info  ", 4);
    if (config.screen_mode != SCREEN_COLOUR)
        return COLOUR_STATUS;

    // The border has only a foreground colour and brightness: blinking
    // styles fold onto the plain ones (bold+blink shows as bold, blink as none).
    uint16_t& border_style = value_at(COL_STYLE, COLOUR_BORDER);
    if (border_style > 2)
        border_style = 1;
    if (border_style > 1)
        border_style = 0;
    out_newline();
    scr_attr(COLOUR_NORMAL);
    out_text("  Border color ");
    out_blanks(4);
    write_cells(COLOUR_BORDER, false);
    cga_registers(display_on_value, (attr_byte(COLOUR_BORDER) + 0x30) & 0xFF);
    return COLOUR_BORDER;
}

void step(int col, int row, int delta)
{
    uint16_t& v = value_at(col, row);
    const unsigned top = largest[col];
    if (v > top)
        v = static_cast<uint16_t>(delta > 0 ? 0 : top);
    else if (delta > 0)
        v = static_cast<uint16_t>(v == top ? 0 : v + 1);
    else
        v = static_cast<uint16_t>(v == 0 ? top : v - 1);
}

}  // namespace

void colour_editor()
{
    if (config.screen_mode != SCREEN_MONO) {
        out_text("Do you want color? ");
        config.colour_wanted = static_cast<uint16_t>(yes_no(config.colour_wanted));
        scr_colours(1);
    }
    scr_attr(COLOUR_NORMAL);
    scr_clear();
    out_line("Use + and - keys to cycle forward and backward through colors,\n"
             "cursor arrow keys to select which item is to be changed, and ENTER\n"
             "when done.  On a monochrome system, blue on black will give underline.");
    scr_goto(GRID_LEFT, 5);
    out_line("Attribute   Foreground  Background");

    int col = COL_STYLE, row = COLOUR_NORMAL;
    for (;;) {
        const int last_row = redraw();
        scr_goto(GRID_LEFT + CELL_WIDTH * col, GRID_TOP + row);
        scr_cursor();
        int key = get_key();
        if (key & 0xFF)
            key &= 0xFF;
        switch (key) {
        case KEY_ENTER:
            scr_goto(0, 12);
            return;
        case '+':
            step(col, row, +1);
            break;
        case '-':
            step(col, row, -1);
            break;
        case KEY_HOME:
            col = COL_STYLE;
            row = COLOUR_NORMAL;
            break;
        case KEY_UP:
        case KEY_DOWN:
        case KEY_LEFT:
        case KEY_RIGHT:
            // The border has no background cell: a move that lands there
            // is made once more, so the cursor passes over it.
            do {
                if (key == KEY_UP)
                    row = row == 0 ? last_row : row - 1;
                else if (key == KEY_DOWN)
                    row = row == last_row ? 0 : row + 1;
                else if (key == KEY_LEFT)
                    col = col == COL_STYLE ? COL_BACKGROUND : col - 1;
                else
                    col = col == COL_BACKGROUND ? COL_STYLE : col + 1;
            } while (col == COL_BACKGROUND && row == COLOUR_BORDER);
            break;
        default:
            scr_beep();
            break;
        }
    }
}
