// Output destinations and what every print loop shares.
#include "decklist/output.h"

#include <cstdlib>
#include <cstring>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

char out_dest = 'S';
int export_mode = 0;
int want_headers = 1;
unsigned out_margin = 0;
unsigned out_lines = 0;
unsigned out_width = 0;
char field_sep = ',';
int quote_all = 0;

namespace {

// Asks for a disk or export file name until one is given that may be
// written; false after ESC.
bool ask_output_name(char** name)
{
    // Loops until a name is accepted: a null answer asks again, and a name refused by
    // confirm_overwrite is freed before asking again; the accepted name becomes the caller's to
    // free.
    for (;;) {
        out_text("\nEnter disk file name: ");
        char* answer = getname(50, 1);
        if (input_aborted)
            return false;
        if (!answer)
            continue;
        if (confirm_overwrite(answer) != 0) {
            std::free(answer);
            continue;
        }
        *name = answer;
        return true;
    }
}

}  // namespace

int choose_output(int screen_only, int fit_screen, int allow_export)
{
    int result = 1;
    char* name = nullptr;
    const char* open_name = nullptr;
    // Asks again after any key other than P, S, D, E or ESC, and after E when export is not
    // allowed.
    for (bool chosen = false; !chosen;) {
        if (screen_only) {
            out_dest = 'S';
        } else {
            out_text(allow_export ? "Output to Printer, Screen, Disk or Export (P/S/D/E)? "
                                  : "Output to Printer, Screen or Disk (P/S/D)? ");
            out_dest = static_cast<char>(get_key_echo(0xFF));
        }
        // Reset on every pass, so only E turns export on and headers off.
        export_mode = 0;
        want_headers = 1;
        chosen = true;
        switch (out_dest) {
        case KEY_ESC:
            return 1;
        case 'P':
            open_name = "PRN";
            break;
        case 'S':
            out_margin = 0;
            // The page and line take one less than the screen, e.g. 24 lines of 79 columns on a 25
            // by 80 screen.
            if (fit_screen) {
                out_lines = config.screen_rows - 1u;
                out_width = config.screen_cols - 1u;
            }
            break;
        case 'E':
            if (!allow_export) {
                chosen = false;
                break;
            }
            export_mode = 1;
            want_headers = 0;
            out_margin = 0;
            out_lines = 63000;
            out_text("Enter character to use as field separator (comma, space, tab, etc): ");
            field_sep = static_cast<char>(get_key_echo(0xFF));
            // ESC as the separator cancels, as at the destination question.
            if (field_sep == KEY_ESC)
                return 1;
            out_text("Put quotes around all strings? ");
            quote_all = yes_no(0);
            // Export goes on into the disk case for the file name; the headers question is asked
            // only for D, because export_mode skips it.
            [[fallthrough]];
        case 'D':
            if (!ask_output_name(&name))
                return 1;
            open_name = name;
            if (!export_mode) {
                out_text("Do you want headers in disk file? (Y/N) ");
                want_headers = yes_no(1);
                // Asked only when a margin was already set; a no sets it to zero.
                if (out_margin > 0) {
                    out_text("Do you want left margin allowance in disk file? (Y/N) ");
                    if (!yes_no(want_headers))
                        out_margin = 0;
                }
            }
            break;
        default:
            chosen = false;
            break;
        }
    }

    if (out_dest == 'S') {
        out_file = host_stdout();
        result = 0;
    } else if (out_dest != 'P' && check_drive(open_name) != 0) {
        result = 1;
    } else if (HostFile* f = host_open(open_name, "w")) {
        out_file = f;
        result = 0;
    } else {
        out_file = host_stdout();
        message_f(MSG_PLAIN, "Unable to open %s for output", open_name);
    }
    // A stop requested before the destination was ready is dropped.
    if (result == 0)
        stop_requested = 0;
    // The typed name is freed here; free on nullptr does nothing for the other destinations.
    std::free(name);
    scr_cursor();
    return result;
}

// The separator comes first, so the line's first field is written elsewhere. Text holding the
// separator or a double quote, or any text under quote_all, is quoted with inner quotes doubled:
// say "hi" becomes "say ""hi""".
void put_field(const char* text, int to_screen)
{
    out_char(field_sep, to_screen);
    // Null or empty text writes nothing after the separator unless quote_all asks for "".
    if (!text || !*text) {
        if (quote_all)
            out_text("\"\"", to_screen);
        return;
    }
    if (!quote_all && !std::strchr(text, field_sep) && !std::strchr(text, '"')) {
        out_text(text, to_screen);
        return;
    }
    out_char('"', to_screen);
    for (const char* p = text; *p; ++p) {
        if (*p == '"')
            out_char('"', to_screen);
        out_char(*p, to_screen);
    }
    out_char('"', to_screen);
}

void ready_printer()
{
    message("Ready printer", MSG_BOTTOM | MSG_SILENT);
    scr_return();
    scr_clreol();
}

int stop_check(StopStyle style)
{
    host_key_ready();  // lets a pending Ctrl-C reach the Ctrl-Break handler
    if (!stop_requested)
        return 0;
    if (style == STOP_BOTTOM_LINE)
        message("Abort printing (Y/N)? ", MSG_BOTTOM | MSG_SILENT | MSG_NOWAIT);
    else
        out_text("Abort printing (Y/N)? ");
    // Cleared before asking, so the question is put once for each Ctrl-Break.
    stop_requested = 0;
    return yes_no(2);
}

int output_failed()
{
    return out_file && host_error(out_file);
}

int end_output()
{
    int failed = 0;
    // Only a file opened by choose_output is closed; stdout is never closed, and out_file is
    // stdout again afterwards.
    if (out_dest != 'S' && out_file && out_file != host_stdout())
        failed = host_close(out_file) != 0;
    out_file = host_stdout();
    return failed;
}

void output_error(int how)
{
    // The close result is ignored here because the write has already failed.
    end_output();
    message("Output error (full disk?)", how);
}
