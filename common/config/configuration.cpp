#include "common/config/configuration.h"

// The program's initial values; defconf sets the rest, and leaves the colours,
// the screen mode and size and the macros as they are.
Configuration config = [] {
    Configuration c{};
    c.screen_rows = 25;
    c.screen_cols = 80;
    const uint16_t colours[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};
    for (int i = 0; i < 12; ++i)
        c.colour_table[i] = colours[i];
    return c;
}();
char* config_name = nullptr;
int date_first = 0, date_second = 1, date_third = 2;
