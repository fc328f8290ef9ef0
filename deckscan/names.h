// Names and times as DOS stored them: 8.3 names for the host's names, DOS
// dates and times for the host's moments, and comment text that the
// database format can carry.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct DosName {
    char name[9];
    char ext[4];
};

// The name upper-cased when it fits the 8.3 form as it is: 1 to 8
// characters a DOS name may hold, at most one point, 0 to 3 after it.
bool dos_name_fits(const std::string& host_name, DosName* out);

// Gives the names of one directory (or one library file) their DOS names.
// Each name is unique within the namer: a name that fits keeps it when it is
// still free, any other gets NAME~N.EXT.
class DosNamer {
public:
    // Claims the name when it fits and is still free; false otherwise.
    bool claim_fitting(const std::string& host_name, DosName* out);
    // A short name of the first characters, "~" and the lowest free number.
    DosName make_short(const std::string& host_name);
    // claim_fitting, else make_short; *shortened tells which.
    DosName assign(const std::string& host_name, bool* shortened);

private:
    std::unordered_set<std::string> used_;               // "NAME.EXT"
    std::unordered_map<std::string, unsigned> next_;     // last number per first characters
};

// The text of a host name or archive text as a comment the database can
// hold: 7-bit printable characters only (anything else, one character of a
// multi-byte sequence included, becomes "_"), cut at `max` characters.
std::string comment_text(const std::string& s, std::size_t max);
enum { NAME_COMMENT_MAX = 64, COMMENT_MAX = 254 };

// A host name or path as a message shows it on the terminal: control
// characters, and bytes that are not part of a well-formed UTF-8 character
// (or that encode a control character), each become "?", so that a name
// cannot move the cursor, change the colours or break the message's line.
std::string shown_name(const std::string& s);

// A DOS date word from its parts.
uint16_t dos_date_word(int year, int month, int day);
uint16_t dos_time_word(int hour, int minute, int second);

// The DOS date and time of a moment in local time. Moments before 1980 or
// after 2107, which DOS cannot hold, are clamped to the first or last one it
// can, and *clamped is set.
struct DosStamp {
    uint16_t date, time;
};
DosStamp dos_stamp(std::int64_t t, bool* clamped);
