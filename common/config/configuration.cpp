// The Configuration record, its built-in defaults and the date order derived
// from the date style.
#include "common/config/configuration.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/catalogue/catalogue.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

// The program's initial values; defconf sets the rest, and leaves the colours,
// the screen mode and size and the macros as they are.
Configuration config = [] {
    Configuration c{};
    c.screen_rows = 25;
    c.screen_cols = 80;
    const uint16_t colours[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};
    for (int i = 0; i < 12; ++i)
        c.colour_table[i] = colours[i];
    // The order the configuration file keeps its extraction flags in.
    const char* const ext[LIB_TYPES] = {"ARC", "ARK", "PAK", "PKA", "LBR",
                                        "LZH", "LZS", "ZIP", "ZOO"};
    for (int i = 0; i < LIB_TYPES; ++i)
        std::memcpy(c.lib_types[i].ext, ext[i], 4);
    return c;
}();
char* config_name = nullptr;
int date_first = 0, date_second = 1, date_third = 2;

namespace {

enum { DATE_MONTH = 0, DATE_DAY = 1, DATE_YEAR = 2 };

// Start-up allocates the drive strings (4 and 7 bytes); a program that skipped
// that still gets them here rather than writing through a null pointer.
void drive_buffers()
{
    for (int d = 0; d < 2; ++d) {
        if (!config.drive_path[d])
            config.drive_path[d] = static_cast<char*>(std::calloc(4, 1));
        if (!config.drive_spec[d])
            config.drive_spec[d] = static_cast<char*>(std::calloc(7, 1));
    }
}

}  // namespace

void default_limits()
{
    if (host_memory_available() > 119000) {
        config.max_files = 3000;
        config.max_volumes = 300;
        config.max_subdirs = 600;
    } else {
        config.max_files = 1000;
        config.max_volumes = 100;
        config.max_subdirs = 200;
    }
}

void set_date_order()
{
    if (config.date_style > 3)
        config.date_style = 0;
    switch (config.date_style) {
    case 0:
        date_first = DATE_MONTH;
        date_second = DATE_DAY;
        date_third = DATE_YEAR;
        break;
    case 2:
        date_first = DATE_YEAR;
        date_second = DATE_MONTH;
        date_third = DATE_DAY;
        break;
    default:  // 1 and 3: day first
        date_first = DATE_DAY;
        date_second = DATE_MONTH;
        date_third = DATE_YEAR;
        break;
    }
}

void defconf()
{
    // The tables are rebuilt by the limits check that follows; whatever a
    // repeated start-up left behind is released, not just forgotten.
    releasefdk();
    database_loaded = 0;

    config.raw_wanted = 0;
    config.expert_mode = 0;
    default_limits();
    cursor_offset = 0;
    config.printer_width = 80;
    config.page_lines = 60;
    config.left_margin = 0;

    config.lib_comments = 0;
    config.snow_check = 0;
    config.colour_wanted = 0;
    config.print_dup_flag = 0;
    config.truncate_lines = 0;
    config.page_pause = 0;
    config.pf_ibm_layout = 1;
    config.one_line = 1;
    config.make_bak = 1;
    for (LibraryType& t : config.lib_types)
        t.extract = 0;
    config.print_category = 1;
    config.print_comment = 1;
    config.print_lib_name = 1;
    config.print_subdir = 1;
    config.print_volume = 1;
    config.print_seconds = 1;
    config.print_time = 1;
    config.print_date = 1;
    config.print_size = 1;

    display_off_value = 0x01;
    display_on_value = 0x2D;
    scr_colours(1);
    scr_attr(COLOUR_NORMAL);

    config.date_style = 0;
    set_date_order();

    // Freed rather than dropped, so a second set-up in one run leaks nothing.
    free_list(config.exceptions);
    config.exceptions = nullptr;
    if (filespec* entry = new (std::nothrow) filespec{}) {
        std::strcpy(entry->name, "COMMAND");
        std::strcpy(entry->ext, "COM");
        config.exceptions = entry;
    }

    drive_buffers();
    for (int d = 0; d < 2; ++d) {
        if (config.drive_path[d])
            std::strcpy(config.drive_path[d], "A:\\");
        if (config.drive_spec[d])
            std::strcpy(config.drive_spec[d], "A:\\*.*");
    }

    scr_clear();
}
