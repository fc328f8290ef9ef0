// DECKLIST's one-key main menu, from which every print product, the loader
// and the configuration editor are reached.
#include "decklist/menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/config/setconf.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/labels.h"
#include "decklist/listing.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "decklist/startup.h"
#include "decklist/vollist.h"

int print_columns = 2;

namespace {

// Drawn only outside expert mode: its six lines fill rows 0 to 5, so the prompt goes on row 7
// below them.
const char* const MENU_TEXT =
    "Options: 1,2,...,9 - \f1-9\t column printing    O - change c\fO\tnfiguration info\n"
    "         B - list files not \fB\tacked up       Q - \fQ\tuit (\f^Q\t quick)\n"
    "         C - disk \fC\tovers                    R - \fR\tead printer configuration file\n"
    "         D - \fD\tisplay statistics             S - push to DO\fS\t\n"
    "         G - \fG\tet a database from disk       V - List \fV\tolumes (\f^V\t quick)\n"
    "         L - Disk \fL\tabels                    X - toggle e\fX\tpert mode";
const char* const PROMPT = "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ";
// The prompt text is 40 characters long (13 for "Enter option ", 27 for the keys, colon and
// blank), so column 40 of the prompt row is where a key is typed while the menu is still on the
// screen.
const int PROMPT_COLUMN = 40;

// Codes typed with Ctrl: a letter's place in the alphabet, Q being 17 and V 22.
enum { CTRL_Q = 0x11, CTRL_V = 0x16 };

// Guards the commands that need nf above zero; otherwise the message is shown without waiting and
// the key does nothing.
bool have_files()
{
    if (nf > 0)
        return true;
    message("No files in database!", MSG_NOWAIT);
    return false;
}

bool have_disks()
{
    if (nv > 0)
        return true;
    message("No disks in database!", MSG_NOWAIT);
    return false;
}

[[noreturn]] void quit()
{
    restore_screen();
    host_exit(0);
}

}  // namespace

// The text is formatted into the shared work_buffer, cut at WORK_BUFFER_SIZE, and a missing
// database name prints as empty.
void show_statistics()
{
    std::snprintf(work_buffer, WORK_BUFFER_SIZE,
                  "\n%10d  files          (%d max)\n%10d  subdirectories (%d max)\n%10d  disks"
                  "          (%d max)\n%10ld  bytes of (contiguous) memory remaining.\n\nCurrent "
                  "database name: %s",
                  nf, config.max_files, ns, config.max_subdirs, nv, config.max_volumes,
                  host_memory_available(), database_name ? database_name : "");
    out_text(work_buffer);
}

void push_to_dos()
{
    restore_screen();
    // Cleared so that the menu loop clears and redraws the whole screen once the shell returns.
    menu_intact = 0;
    host_setenv("PROMPT", "EXIT to return>");
    const char* note = "Loading secondary copy of COMMAND.COM, type EXIT to return to DECKLIST\n";
    host_write(host_stdout(), note, std::strlen(note));
    host_flush(host_stdout());
    if (host_run_shell() != 0)
        message("Unable to load COMMAND.COM", MSG_BOTTOM | MSG_SILENT);
    raw_mode(1);
}

void main_menu()
{
    for (;;) {
        // In expert mode only the prompt is drawn, on the top row; otherwise it goes under the six
        // menu lines.
        int prompt_row = config.expert_mode ? 0 : 7;
        if (!menu_intact) {
            scr_clear();
            if (!config.expert_mode)
                out_line(MENU_TEXT);
        }
        // While the menu is intact only the cursor moves back to the end of the prompt; otherwise
        // the prompt is written and the menu counts as intact from then on.
        if (menu_intact) {
            scr_goto(PROMPT_COLUMN, prompt_row);
        } else {
            scr_goto(0, prompt_row);
            out_text(PROMPT);
            menu_intact = 1;
        }
        out_blanks(2);
        out_blanks(-2);
        int key = get_key_echo(0xFF);
        // A stop asked for while the menu waited is dropped, so stop_check does not offer to abort
        // the next print at its first line.
        stop_requested = 0;
        // Clears what the previous command left below the prompt, down to the last screen row;
        // below_used is set after every key, so the next key clears again.
        if (below_used)
            scr_clear_lines(prompt_row + 1, config.screen_rows - 1);
        below_used = 1;

        // Set by commands that draw over the screen, so the next pass clears it and redraws the
        // menu; commands that leave only a message under the prompt keep the menu on screen.
        bool redraw = false;
        switch (key) {
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            // A definition that cannot be read leaves its message on the
            // screen under the prompt: the menu is not drawn over it.
            if (have_files() && getprint() == 0) {
                // The key's digit is the column count, e.g. '3' gives 3, and listing kind 1 is
                // printed.
                print_columns = key - '0';
                print_listing(1);
                redraw = true;
            }
            break;
        case 'B':
            if (have_files()) {
                out_text("How many columns? ");
                print_columns = static_cast<int>(get_number(2));
                print_listing(2);
                redraw = true;
            }
            break;
        case 'C':
            if (getprint() == 0) {
                out_text("How many columns for disk covers? ");
                print_columns = static_cast<int>(get_number(2));
                // ESC at the column question skips the print, but the screen is still redrawn.
                if (!input_aborted)
                    print_listing(3);
                redraw = true;
            }
            break;
        case 'D':
            show_statistics();
            break;
        case 'G':
            getfdk();
            break;
        case 'L':
            // The labels read the definition first; loaded here, a failure
            // keeps its message under the prompt as for keys 1-9 and C.
            if (have_disks() && getprint() == 0) {
                print_labels();
                redraw = true;
            }
            break;
        case 'O':
            setconf(CONF_EDIT);
            redraw = true;
            break;
        case 'Q':
            message("Return to DOS (Y/N)? ", MSG_SILENT | MSG_NOWAIT);
            // Only a yes leaves the program; otherwise the menu stays as it is.
            if (yes_no(1))
                quit();
            break;
        // Quits without asking; quit never returns, so no break is needed.
        case CTRL_Q:
            quit();
        case 'R':
            // Cleared so that getprint, which returns at once while a definition is loaded, asks
            // for the file and reads it again.
            printer_loaded = 0;
            getprint();
            break;
        case 'S':
            push_to_dos();
            break;
        case 'V':
            if (have_disks()) {
                vollist(0);
                redraw = true;
            }
            break;
        case CTRL_V:
            if (have_disks()) {
                vol_order = 2;
                vollist(1);
                redraw = true;
            }
            break;
        case 'X':
            // Toggling also moves the prompt between rows 0 and 7, so the whole screen is redrawn.
            config.expert_mode = !config.expert_mode;
            redraw = true;
            break;
        default:
            what(MSG_NOWAIT);
            break;
        }
        if (redraw)
            menu_intact = 0;
    }
}

// main_menu loops until Q or Ctrl-Q ends the process through host_exit.
int decklist_main(int argc, char** argv)
{
    startup(DECKLIST, argc, argv);
    main_menu();
    return 0;
}
