#include "common/config/configuration.h"

// The program's initial values; defconf sets the rest, and leaves the colours,
// the screen mode and size and the macros as they are.
Configuration config = {
    .screen_rows = 25,
    .screen_cols = 80,
    .colour_table = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0},
};
char* config_name = nullptr;
int date_first = 0, date_second = 1, date_third = 2;
