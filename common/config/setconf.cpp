// The configuration set-up and editor: defaults and file at start-up, the
// display of the current settings, the change dialogue, the table limits
// check and the save question.
#include "common/config/setconf.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/catalogue/catalogue.h"
#include "common/config/colour_editor.h"
#include "common/config/config_file.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

namespace {

// Start-up allocates the drive strings (4 and 7 bytes); a program that skipped
// that still gets them here rather than writing through a null pointer.
void drive_buffers()
{
    // Both drives get a path buffer (4 bytes, room for "A:\" and its terminator) and a spec buffer
    // (7 bytes, "A:\*.*" and its terminator); only missing ones are allocated, and one calloc
    // could not supply stays null, which every writer in this file checks.
    for (int d = 0; d < 2; ++d) {
        if (!config.drive_path[d])
            config.drive_path[d] = static_cast<char*>(std::calloc(4, 1));
        if (!config.drive_spec[d])
            config.drive_spec[d] = static_cast<char*>(std::calloc(7, 1));
    }
}


// Indexed by date_style 0 to 3; the display and the date-style prompt both read it.
const char* const date_samples[4] = {"mm/dd/yy", "dd/mm/yy", "yy/mm/dd", "01-Jan-87"};

// One call's view of the table limits: what they were on entry (0 at
// start-up, so the tables are always allocated then).
struct Limits {
    // The limits as of the last successful allocation; a files value of 0 differs from any nonzero
    // max_files, so the next check counts it as a change.
    unsigned files, volumes, subdirs;
};

// Settings are unsigned 16-bit values, so widened to long none of them can print as negative.
void out_number(unsigned value)
{
    out_long(static_cast<long>(value), 0);
}

// Asks the configuration file name; ESC leaves it as it was (input_aborted).
void file_name_prompt()
{
    out_text("Enter configuration file name (default is ");
    out_text(config_name ? config_name : "");
    out_text("):\n");
    // Callers test input_aborted afterwards and skip getconf or putconf when it is set.
    ask_file_name(&config_name, 60);
}

// Shows the whole configuration; returns the extraction answer letter.
int display(int* mode)
{
    // The first display at start-up keeps the earlier messages and only starts a new line; later
    // ones clear the screen. Switching the caller's mode to CONF_EDIT means that once the settings
    // have been shown, setconf ends with the save question rather than loading the database.
    if (*mode == CONF_EDIT)
        scr_clear();
    else
        out_newline();
    *mode = CONF_EDIT;

    out_text("Current configuration info:\n");
    out_text("  Disks to be indexed will be read alternately from drive(s) ");
    // A missing buffer prints a blank in place of the letter.
    out_char(config.drive_path[0] ? config.drive_path[0][0] : ' ');
    out_text(" and ");
    out_char(config.drive_path[1] ? config.drive_path[1][0] : ' ');

    out_text("\n  Limit of ");
    out_long(config.max_files, 6);
    out_text(" files\n");
    out_long(config.max_subdirs, 17);
    out_text(" subdirectories\n");
    out_long(config.max_volumes, 17);
    out_text(" disks\n");

    out_text("  Library information extracted from: ");
    // The count of types with extraction on picks the letter returned as the default for
    // ask_extraction: A when all 9 are on, N when none, S otherwise.
    int selected = 0;
    for (const LibraryType& t : config.lib_types)
        if (t.extract) {
            out_field(4, t.ext);
            ++selected;
        }
    int letter = 'S';
    if (selected == LIB_TYPES) {
        out_text("(all)");
        letter = 'A';
    } else if (selected == 0) {
        out_text("none");
        letter = 'N';
    }
    // Matches ask_extraction, which asks about comments only when some type is extracted.
    if (selected)
        out_text(config.lib_comments ? "\n  Comments will be extracted from library files"
                                     : "\n  Comments will not be extracted from library files");
    out_text("\n");

    out_text(config.make_bak ? "  .BAK files will be created if necessary\n"
                             : "  .BAK files will not be created\n");
    out_text("  Printer is ");
    out_number(config.printer_width);
    out_text(" columns wide with ");
    out_number(config.page_lines);
    out_text(" printable lines per page\n");
    out_text("  Allow ");
    out_number(config.left_margin);
    out_text(" columns for left margin\n");

    // Raw mode is shown only with DOS calls, the only mode in which ask_screen_mode asks it.
    if (config.screen_mode != SCREEN_DOS) {
        out_text("  Screen I/O uses direct video writes\n");
    } else {
        out_text("  Screen I/O uses DOS calls");
        if (config.raw_wanted)
            out_text(" (raw mode)");
        out_text("\n");
    }

    // truncate_lines is shown only with one_line, the only case in which the dialogue asks it.
    if (config.one_line) {
        out_text("  All information will be printed on one line if possible\n");
        if (config.truncate_lines)
            out_text("  Long lines will be truncated\n");
    } else {
        out_text("  Comments and categories, if printed, will be on separate lines\n");
    }

    out_text("  Information printed for each file:\n");
    out_text("    Name");
    // Each label prints only when its flag is set, in this order after Name; the seconds label has
    // no comma as it follows the time.
    const struct {
        const uint16_t* flag;
        const char* text;
    } items[] = {
        {&config.print_dup_flag, ", dup. flag"}, {&config.print_size, ", size"},
        {&config.print_date, ", date"},          {&config.print_time, ", time"},
        {&config.print_seconds, " (with secs)"}, {&config.print_volume, ", volume"},
        {&config.print_subdir, ", subdirectory"}, {&config.print_lib_name, "\n    library file name"},
        {&config.print_comment, ", comment"},    {&config.print_category, ", category"},
    };
    for (const auto& item : items)
        if (*item.flag)
            out_text(item.text);

    out_text("\n  Dates are printed as ");
    // The index is clamped so a style above 3 cannot read past the four samples.
    out_text(date_samples[config.date_style <= 3 ? config.date_style : 0]);
    out_text(config.page_pause ? "\n  Printing will pause at page breaks\n"
                               : "\n  Printing will not pause at page breaks\n");
    out_text(config.expert_mode ? "  Menu display off (expert mode)\n"
                                : "  Menu display on (non-expert mode)\n");
    out_text(config.pf_ibm_layout ? "  PF key layout matches IBM PC\n"
                                  : "  Alternate PF key layout\n");

    out_text("  Screen colors: Normal text \f Highlights ");
    // The status sample is drawn in the status attribute, then normal is restored for the rest of
    // the display.
    scr_attr(COLOUR_STATUS);
    out_text(" Status \n");
    scr_attr(COLOUR_NORMAL);

    if (!config.exceptions) {
        out_text("Exception list is empty\n");
    } else {
        out_text("  Exceptions list: ");
        int n = 0;
        for (const filespec* e = config.exceptions; e; e = e->next, ++n) {
            // Rows of four, each under the first entry.
            if (n > 0 && n % 4 == 0) {
                out_text("\n");
                // 19 is the length of "  Exceptions list: ", so continuation rows start under the
                // first entry.
                out_blanks(19);
            }
            // Each entry prints as name, a dot even when the extension is empty, the extension and
            // two blanks.
            out_text(e->name);
            out_text(".");
            out_text(e->ext);
            out_text("  ");
        }
        out_text("\n");
    }
    return letter;
}

// Only the low 16 bits are kept: a typed 65537 (10001h) becomes 1, and -1 becomes FFFFh.
uint16_t low16(long value)
{
    return static_cast<uint16_t>(static_cast<unsigned long>(value) & 0xFFFF);
}

// A number stored as its low 16 bits. FFFFh is asked again: the file reader
// takes that word for the end of the file, so a saved configuration holding
// it could never be read back.
uint16_t ask_word(const char* prompt, uint16_t current)
{
    for (;;) {
        out_text(prompt);
        uint16_t v = low16(get_number(current));
        if (v != 0xFFFF)
            return v;
        out_newline();
    }
}

uint16_t ask_limit(const char* prompt, uint16_t current)
{
    out_text(prompt);
    uint16_t v = low16(get_number(current));
    // Values above LIMIT_MAX are cut to it without a message; only the files prompt reports the
    // cut.
    return v > LIMIT_MAX ? static_cast<uint16_t>(LIMIT_MAX) : v;
}

uint16_t ask_flag(const char* question, uint16_t current)
{
    out_text(question);
    // Any nonzero flag is offered to yes_no as 1.
    return static_cast<uint16_t>(yes_no(current ? 1 : 0));
}

void ask_drives()
{
    static const char* const which[2] = {"first", "second"};
    for (int d = 0; d < 2; ++d) {
        for (;;) {
            out_text("Enter ");
            out_text(which[d]);
            out_text(" disk drive to be used for diskette indexing? ");
            // The default is the current letter, masked to a byte so a char above 127 is not
            // passed as negative; with no buffer it is A.
            const int current = config.drive_path[d] ? config.drive_path[d][0] & 0xFF : 'A';
            int key = get_key_echo(current);
            // Only a key from A to Z is taken; anything else prints the error and asks again.
            if (key >= 'A' && key <= 'Z') {
                if (config.drive_path[d]) {
                    config.drive_path[d][0] = static_cast<char>(key);
                    // The tail is copied again after the letter, so a buffer that held only a
                    // letter (as set_drive leaves an empty one) becomes a full "X:\"; "A:\" needs
                    // 4 bytes and "A:\*.*" needs 7, the sizes drive_buffers allocates.
                    std::strcpy(config.drive_path[d] + 1, ":\\");
                }
                if (config.drive_spec[d]) {
                    config.drive_spec[d][0] = static_cast<char>(key);
                    std::strcpy(config.drive_spec[d] + 1, ":\\*.*");
                }
                break;
            }
            out_text("\nMust be a letter");
            out_newline();
        }
    }
    out_text("\nNote: this does not change the logged drive");
    out_newline();
    out_text("(the drive used for Get/Write if not explicitly specified).");
    out_newline();
}

void ask_extraction(int letter)
{
    // Asks until the key is A, S or N; A and N set all nine types at once, S asks each in file
    // order with its current setting as the default.
    for (;;) {
        out_text("Extract info from library files?  All, Selected, None: ");
        int key = get_key_echo(letter);
        if (key == 'A' || key == 'N') {
            for (LibraryType& t : config.lib_types)
                t.extract = key == 'A';
            break;
        }
        if (key == 'S') {
            for (LibraryType& t : config.lib_types) {
                out_text("Extract from ");
                out_text(t.ext);
                out_text(": ");
                t.extract = static_cast<uint16_t>(yes_no(t.extract ? 1 : 0));
            }
            break;
        }
    }
    // With no type extracted, lib_comments keeps its old value unasked.
    bool any = false;
    for (const LibraryType& t : config.lib_types)
        any = any || t.extract;
    if (any)
        config.lib_comments = ask_flag("Extract comments from library file? ", config.lib_comments);
}

void ask_screen_mode()
{
    // The current mode is the default answer; a mode that is neither mono nor colour counts as D.
    const int current = config.screen_mode == SCREEN_MONO     ? 'M'
                        : config.screen_mode == SCREEN_COLOUR ? 'C'
                                                              : 'D';
    for (;;) {
        out_text("Screen I/O: D=Dos calls, M=Monochrome, C=Color graphics adaptor: ");
        switch (get_key_echo(current)) {
        case 'C':
            config.screen_seg = 0xB800;
            // The start of the last row at 160 bytes a row: 25 rows give 24 * 160 = 3840.
            cursor_offset = (config.screen_rows - 1u) * 160u;
            config.screen_mode = SCREEN_COLOUR;
            scr_room(0);  // the hardware cursor follows
            // Snow checking is asked only for the colour adapter; the monochrome choice turns it
            // off.
            config.snow_check = ask_flag("Do you suffer from snow and flicker: ", config.snow_check);
            return;
        case 'D':
            config.screen_mode = SCREEN_DOS;
            // The raw-mode question is asked on the bottom row.
            scr_goto(0, config.screen_rows - 1);
            out_text("Want raw mode (faster screen I/O)? ");
            if (yes_no(config.raw_wanted ? 1 : 0)) {
                config.raw_wanted = 1;
                raw_mode(1);
            } else {
                raw_mode(0);  // back to cooked while raw_wanted still says it was raw
                config.raw_wanted = 0;
            }
            return;
        case 'M':
            config.snow_check = 0;
            config.screen_seg = 0xB000;
            cursor_offset = (config.screen_rows - 1u) * 160u;
            config.screen_mode = SCREEN_MONO;
            scr_room(0);
            return;
        default:
            break;
        }
    }
}

// Asks every setting in turn with its current value as the default and stores each answer at once;
// letter is the extraction default that display worked out.
void change_dialogue(int letter)
{
    scr_clear();
    ask_drives();

    out_text("Enter max number of files");
    // The files limit is asked here rather than through ask_limit so that a cut to LIMIT_MAX is
    // reported.
    uint16_t files = low16(get_number(config.max_files));
    if (files > LIMIT_MAX) {
        files = LIMIT_MAX;
        out_text("Limited to ");
        out_int(LIMIT_MAX, 0);
        out_newline();
    }
    config.max_files = files;
    config.max_subdirs = ask_limit("Enter max number of subdirectories (at least 1)", config.max_subdirs);
    // A 0 answer becomes 1, keeping at least one subdirectory.
    if (config.max_subdirs == 0)
        config.max_subdirs = 1;
    config.max_volumes = ask_limit("Enter max number of disks", config.max_volumes);

    ask_extraction(letter);
    config.make_bak = ask_flag("Do you want to create .BAK files? ", config.make_bak);

    // The printer numbers go through ask_word, which refuses FFFFh and asks again.
    config.printer_width = ask_word("Enter printer width (columns)", config.printer_width);
    config.page_lines = ask_word("Enter (printable) lines per page on printer", config.page_lines);
    config.left_margin = ask_word("Enter number of spaces for left margin", config.left_margin);

    config.one_line = ask_flag("Print all info on the same line if possible? ", config.one_line);
    // Each follow-up is asked only when the answer before allows it (truncation with one-line
    // output, time with the date, seconds with the time); a skipped one is set to 0, so display
    // and file agree with the answers.
    if (config.one_line)
        config.truncate_lines = ask_flag("Truncate long lines? ", config.truncate_lines);
    else
        config.truncate_lines = 0;
    config.page_pause = ask_flag("Pause at end of page? ", config.page_pause);
    config.print_dup_flag = ask_flag("Flag duplicate file names? ", config.print_dup_flag);
    config.print_size = ask_flag("Print file sizes? ", config.print_size);

    config.print_date = ask_flag("Print file update dates? ", config.print_date);
    if (config.print_date) {
        config.print_time = ask_flag("Include time? ", config.print_time);
        if (config.print_time)
            config.print_seconds = ask_flag("Include seconds? ", config.print_seconds);
        else
            config.print_seconds = 0;
    } else {
        config.print_time = 0;
        config.print_seconds = 0;
    }
    config.print_volume = ask_flag("Print volume name? ", config.print_volume);
    config.print_subdir = ask_flag("Print subdirectory names? ", config.print_subdir);
    config.print_lib_name =
        ask_flag("Print library name for members of library file? ", config.print_lib_name);
    config.print_comment = ask_flag("Print comments? ", config.print_comment);
    config.print_category = ask_flag("Print categories? ", config.print_category);

    // Asked until 0 to 3, so set_date_order never resets it here; a typed 65539 (10003h) becomes 3
    // through low16 and is accepted.
    do {
        out_text("Date style, 0=");
        out_text(date_samples[0]);
        out_text(", 1=");
        out_text(date_samples[1]);
        out_text(", 2=");
        out_text(date_samples[2]);
        out_text(", 3=");
        out_text(date_samples[3]);
        config.date_style = low16(get_number(config.date_style));
    } while (config.date_style > 3);
    set_date_order();

    config.expert_mode = ask_flag("Start in expert mode (menu display off)? ", config.expert_mode);
    config.pf_ibm_layout = ask_flag("PF key layout matching IBM PC? ", config.pf_ibm_layout);

    out_text("Do you want to change the exception list? ");
    if (yes_no(0)) {
        out_text("Enter new exception list (one per line)\n");
        filespec* list = GET_LIST();
        // ESC abandons the change: the old list stays.
        if (!input_aborted) {
            // The old list is freed before its pointer is replaced.
            free_list(config.exceptions);
            config.exceptions = list;
        }
    }

    // Screen mode is asked before the colours, so colour_editor sees the mode just chosen and
    // offers the border row only for SCREEN_COLOUR.
    ask_screen_mode();

    out_text("Do you want to change the screen colors? ");
    if (yes_no(0))
        colour_editor();
}

// The display and the change dialogue, until the user wants no more changes.
void edit_loop(int* mode)
{
    for (;;) {
        // Each pass redisplays the settings, so a file read or a round of changes shows at once.
        const int letter = display(mode);
        out_text("\nDo you want to make any changes or read in a configuration file? ");
        if (!yes_no(0))
            return;
        out_text("\nRead a configuration file? ");
        if (yes_no(0)) {
            file_name_prompt();
            // getconf reports its own failures; fields read before a failure keep their new
            // values, and the next display shows them.
            if (!input_aborted)
                getconf(config_name);
        } else {
            change_dialogue(letter);
        }
        scr_clear();
    }
}

// The limits check; false when the tables could not be allocated and the
// user wants to lower the limits.
bool check_limits(Limits* remembered)
{
    // Tables that do not exist must be allocated whatever the limits say,
    // or the next load would write into nothing.
    bool limits_changed = config.max_files != remembered->files ||
                          config.max_volumes != remembered->volumes ||
                          config.max_subdirs != remembered->subdirs || !files || !volumes;
    if (nv > 0 && limits_changed) {
        message("Size limits cannot be changed with a database in core.\n"
                "Do you want to erase data in core? ",
                MSG_SILENT | MSG_NOWAIT);
        // No puts the remembered limits back and skips allocation; yes lets allocfdk rebuild the
        // tables at the new sizes.
        if (!yes_no(0)) {
            limits_changed = false;
            config.max_files = static_cast<uint16_t>(remembered->files);
            config.max_volumes = static_cast<uint16_t>(remembered->volumes);
            config.max_subdirs = static_cast<uint16_t>(remembered->subdirs);
        }
    }
    if (!limits_changed)
        return true;
    // A return of 0 from allocfdk counts as success; only then do the new limits become the
    // remembered ones.
    if (allocfdk() == 0) {
        remembered->files = config.max_files;
        remembered->volumes = config.max_volumes;
        remembered->subdirs = config.max_subdirs;
        return true;
    }
    remembered->files = 0;  // nothing left to free; the next check allocates again
    message("Not enough memory.  Try again with smaller limits, ", MSG_NOWAIT | MSG_CONTINUE);
    message("ESC to abort", MSG_NOWAIT);
    message(" (back to DOS), any other key to continue: ", MSG_NOWAIT | MSG_CONTINUE);
    scr_cursor();
    // ESC sets raw_mode(2) and clears the screen before leaving with status 1; any other key
    // returns false, sending setconf back to the editor.
    if (get_key() == KEY_ESC) {
        raw_mode(2);
        scr_clear();
        host_exit(1);
    }
    return false;
}

}  // namespace

// Puts the set-up's settings back to built-in values before the start-up read, so any field the
// file does not reach keeps a default.
void defconf()
{
    // The tables are rebuilt by the limits check that follows; whatever a
    // repeated start-up left behind is released, not just forgotten.
    releasefdk();
    // With the tables released, no database counts as loaded.
    database_loaded = 0;

    config.raw_wanted = 0;
    config.expert_mode = 0;
    default_limits();
    cursor_offset = 0;
    default_printing();

    config.lib_comments = 0;
    config.snow_check = 0;
    config.colour_wanted = 0;
    config.pf_ibm_layout = 1;
    config.make_bak = 1;
    for (LibraryType& t : config.lib_types)
        t.extract = 0;

    display_off_value = 0x01;
    // display_on_value is the first argument colour_editor passes to cga_registers when it draws
    // the border.
    display_on_value = 0x2D;
    // The normal attribute is put in force before the screen is cleared at the end.
    scr_colours(1);
    scr_attr(COLOUR_NORMAL);

    // Freed rather than dropped, so a second set-up in one run leaks nothing.
    free_list(config.exceptions);
    config.exceptions = nullptr;
    // If the allocation fails the list stays empty; otherwise COMMAND.COM is its single entry.
    if (filespec* entry = new (std::nothrow) filespec{}) {
        std::strcpy(entry->name, "COMMAND");
        std::strcpy(entry->ext, "COM");
        config.exceptions = entry;
    }

    // The buffers are made before the default texts are copied; each copy still checks for a
    // buffer calloc could not supply.
    drive_buffers();
    for (int d = 0; d < 2; ++d) {
        if (config.drive_path[d])
            std::strcpy(config.drive_path[d], "A:\\");
        if (config.drive_spec[d])
            std::strcpy(config.drive_spec[d], "A:\\*.*");
    }

    scr_clear();
}

void setconf(int mode)
{
    Limits remembered = {0, 0, 0};
    bool show = true;
    // CONF_EDIT keeps the current settings and remembers the current limits; any other mode starts
    // from defconf and the file.
    if (mode == CONF_EDIT) {
        remembered = {config.max_files, config.max_volumes, config.max_subdirs};
    } else {
        defconf();
        // A good read goes straight to the limits check without showing anything; a failed one
        // clears name_given and opens the editor.
        if (getconf(config_name) == 0)
            show = false;
        else
            name_given = 0;
    }

    // A failed allocation returns to the editor in CONF_EDIT mode so the limits can be lowered;
    // the loop ends only when check_limits succeeds or ESC leaves through host_exit.
    for (;;) {
        if (show)
            edit_loop(&mode);
        if (check_limits(&remembered))
            break;
        mode = CONF_EDIT;
        show = true;
    }

    // The mode can differ from the one passed in, since a display turns CONF_STARTUP into
    // CONF_EDIT: start-up loads the database with getfdk only when the file was read and the
    // limits fitted at the first check.
    switch (mode) {
    case CONF_STARTUP:
        getfdk();
        break;
    case CONF_EDIT:
        out_text("\nDo you want to save configuration info? ");
        if (yes_no(0)) {
            file_name_prompt();
            if (!input_aborted)
                putconf(config_name);
        }
        break;
    // Any other mode neither loads the database nor offers a save.
    default:
        break;
    }
    name_given = 0;
}
