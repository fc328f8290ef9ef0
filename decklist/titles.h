// What the printed products share in their titles and dates: the month
// names, the parts of a DOS date and the name of the database in a title.
#pragma once

#include <string>

// The month names of printed dates: entry 0 for a month outside 1 to 12.
extern const char* const month_name[13];
const char* month_of(unsigned month);

// The day, month and two-digit year of a DOS date.
struct DateParts {
    unsigned part[3];  // indexed as date_first ...: 0 month, 1 day, 2 year
};
DateParts date_parts(unsigned date);

// "The database file's name and extension" of a title: no drive or
// directory, missing parts from FILEDECK.DIR, in upper case.
std::string database_title_name();
