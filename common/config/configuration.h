// The Configuration record: one per program, read by every module, kept in
// the configuration file shared with the indexing program. It depends on
// nothing, so that the console below the catalogue can read it; the set-up
// and editors that fill it (setconf.h) stand above the catalogue.
#pragma once

#include <cstdint>

struct filespec;

struct LibraryType {
    char ext[4];
    uint16_t extract;
};
enum { LIB_TYPES = 9, MACROS = 26, MACRO_SIZE = 23 };

// Colour items.
enum { COLOUR_NORMAL = 0, COLOUR_HILITE = 1, COLOUR_STATUS = 2, COLOUR_BORDER = 3 };

struct Configuration {
    // Diskette drives (indexing program only): "A:\" and "A:\*.*".
    char* drive_path[2];
    char* drive_spec[2];
    // Keyboard macros, Alt+A to Alt+Z.
    char* macro_text[MACROS];
    // Flags, in file order.
    uint16_t snow_check, raw_wanted, expert_mode, make_bak, lib_comments, pf_ibm_layout,
        colour_wanted, truncate_lines, one_line, page_pause, print_dup_flag, print_size,
        print_date, print_time, print_seconds, print_volume, print_subdir, print_lib_name,
        print_comment, print_category;
    LibraryType lib_types[LIB_TYPES];
    // Numbers, in file order.
    uint16_t max_files, max_volumes, max_subdirs, printer_width, page_lines, date_style,
        left_margin, screen_seg, screen_mode, screen_rows, screen_cols;
    // style[4], foreground[4], background[4], indexed by colour item.
    uint16_t colour_table[12];
    filespec* exceptions;
};

extern Configuration config;
extern char* config_name;
extern int date_first, date_second, date_third;  // 0 month, 1 day, 2 year

void set_date_order();
// The built-in printing defaults: 80 columns, 60 lines, no margin, every
// field, one-line entries, no pauses, the first date style.
void default_printing();
void default_limits();   // max_files, max_volumes, max_subdirs by available memory
