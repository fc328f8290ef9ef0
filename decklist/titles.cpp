// The words of printed titles and dates.
#include "decklist/titles.h"

#include "common/catalogue/catalogue.h"
#include "common/console/line_input.h"

const char* const month_name[13] = {"illegal month", "January", "February", "March",
                                    "April",         "May",     "June",     "July",
                                    "August",        "September", "October", "November",
                                    "December"};

// Any month outside 1 to 12, zero included, maps to entry 0.
const char* month_of(unsigned month) { return month_name[month >= 1 && month <= 12 ? month : 0]; }

DateParts date_parts(unsigned date)
{
    // The DOS date packs the day in bits 0-4, the month in bits 5-8, and years since 1980 above
    // them. For example, a year field of 44, month 3 and day 7 give {3, 7, (44+80)%100 = 24}.
    return {{(date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100}};
}

std::string database_title_name()
{
    PathParts parts;
    split_path(database_name ? database_name : "", &parts);
    // The name and the extension default separately, and a null database_name gives
    // "FILEDECK.DIR".
    std::string s = (parts.name.empty() ? std::string("FILEDECK") : parts.name) +
                    (parts.ext.empty() ? std::string(".DIR") : parts.ext);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}
