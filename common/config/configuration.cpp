// The Configuration record, its initial values and the date order derived
// from the date style. The built-in defaults (defconf) are the set-up's.
#include "common/config/configuration.h"

#include <cstring>

#include "common/host/host.h"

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

void default_printing()
{
    config.printer_width = 80;
    config.page_lines = 60;
    config.left_margin = 0;
    config.print_dup_flag = 0;
    config.truncate_lines = 0;
    config.page_pause = 0;
    config.one_line = 1;
    for (uint16_t* flag : {&config.print_size, &config.print_date, &config.print_time, &config.print_seconds,
                           &config.print_volume, &config.print_subdir, &config.print_lib_name,
                           &config.print_comment, &config.print_category})
        *flag = 1;
    config.date_style = 0;
    set_date_order();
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
