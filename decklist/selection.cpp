// File and disk selection: the options dialogue, the tests each file or disk
// must pass, and the wildcard matcher of every name test.
#include "decklist/selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/sort.h"

// Asks which files or disks to list, stores the answers in the shared sel_ and rej_ criteria, then
// fills the shared selection array with the index of every file in files that passes them.
// select_files reads an option line, checks each option and asks its questions through ask_option,
// then runs file_rejected over all nf files and frees the criteria with free_selection.
// select_disks does the same with the disk options and volume_rejected. sel_used records which
// options were typed, and the tests read only it, so a dialogue must fill it before file_rejected
// or volume_rejected runs. Every name test goes through match_pattern.
int sel_count = 0;
int sel_options[SEL_MAX] = {};
int sel_used[SEL_HIGHEST - SEL_LOWEST + 1] = {};
filespec* sel_specs = nullptr;
char* sel_subdir = nullptr;
char* sel_disk = nullptr;
char* sel_comment = nullptr;
char* sel_category = nullptr;
uint16_t sel_from_date = 0, sel_to_date = 0;
uint32_t sel_min_size = 0, sel_max_size = 0;
filespec* rej_specs = nullptr;
char* rej_subdir = nullptr;
char* rej_disk = nullptr;
char* rej_comment = nullptr;
char* rej_category = nullptr;
search_entry* sel_search = nullptr;
int backup_check = 0;

namespace {

const char* const SELECT_MENU =
    "Available selection options (-1 through -5 are rejection options):\n"
    "   (-)1 - file names and extensions 7 - size range\n"
    "   (-)2 - subdirectory name         8 - exclude configured exceptions\n"
    "   (-)3 - disk name                 9 - exclude library file members\n"
    "   (-)4 - comment                  10 - only library files and members\n"
    "   (-)5 - category                 11 - name, comment or category\n"
    "      6 - date range\n"
    "Enter list of desired options, 0 or RETURN for all files, ESC to abort:\n";

const char* const DISK_MENU =
    "\nAvailable selection options (* and ? wildcards allowed in names):\n"
    "   1 - disk name\n"
    "   2 - date indexed\n"
    "Enter list of desired options, 0 or RETURN for all disks, ";

// Maps an option from -5 to 11 onto sel_used: -5 uses slot 0, 0 uses slot 5 and 11 uses slot 16;
// ask_options and select_disks check the range before calling it, since any other value would
// index past the array.
int& used(int option) { return sel_used[option - SEL_LOWEST]; }

// Folds only ASCII lower-case letters; match_pattern folds the text but not the pattern, so
// pattern letters match only when written in upper case.
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Nulling the pointer after freeing lets a second release, or a later null test of the pointer,
// see it as empty.
void release(char** s)
{
    std::free(*s);
    *s = nullptr;
}

// True when any spec in the chain matches both name and extension; an empty chain gives false.
bool spec_matches(const filespec* list, const FileRecord& f)
{
    for (; list; list = list->next)
        if (match_pattern(list->name, f.name) && match_pattern(list->ext, f.ext))
            return true;
    return false;
}

// The comparison is exact and case-sensitive, so only the upper-case extensions count as library
// files.
bool is_library_ext(const char* ext)
{
    return !std::strcmp(ext, "ARC") || !std::strcmp(ext, "LBR") || !std::strcmp(ext, "ZOO");
}

// Volume labels are blank-padded to 11 characters, so a disk pattern is
// padded the same way unless it starts with "*" (a search anywhere).
char* pad_disk(char* answer)
{
    // A leading star keeps the pattern as typed, because match_pattern then searches for the rest
    // anywhere in the label.
    if (answer[0] == '*')
        return answer;
    // If the larger block cannot be had, the answer stays unpadded. Example: WORK becomes WORK
    // plus seven blanks, 11 characters, so without wildcards it matches only a label padded the
    // same way.
    char* padded = static_cast<char*>(std::realloc(answer, 12));
    if (!padded)
        return answer;
    std::size_t len = std::strlen(padded);
    std::memset(padded + len, ' ', 11 - len);
    padded[11] = '\0';
    return padded;
}

// ANSWERED goes on to the next option, ABANDONED leaves the dialogue and RESTART shows the menu
// again; in the last two cases select_files frees what earlier questions stored.
enum Outcome { ANSWERED, ABANDONED, RESTART };

// A question answered with getname: an empty answer is asked again unless
// empty_allowed (then *out stays null).
Outcome ask_text(const char* prompt, bool own_line, int size, bool empty_allowed, char** out)
{
    for (;;) {
        if (own_line)
            out_line(prompt);
        else
            out_text(prompt);
        char* s = getname(size, 1);
        if (s) {
            *out = s;
            return ANSWERED;
        }
        // getname gives null both for ESC and for an empty line; input_aborted tells the two
        // apart.
        if (input_aborted)
            return ABANDONED;
        // An empty comment or category answer leaves *out untouched; file_rejected reads a null
        // selection string as matching only files that lack that field.
        if (empty_allowed)
            return ANSWERED;
    }
}

// How a typed date becomes a DOS date. The file selection combines the
// fields bitwise; the disk selection adds them up, so a month of 16 or more
// (neither checks the range) carries into the year there.
enum DateRule { DATE_BITS, DATE_SUM };

// A date typed month/day/year; a year below 80 is in the 2000s. Month and
// day are taken as typed. An empty answer is asked again, or with
// empty_leaves ends the question like ESC. After "Invalid date format" the
// question follows on the message's own line.
Outcome ask_date(const char* prompt, bool empty_leaves, DateRule rule, uint16_t* date)
{
    for (;;) {
        out_text(prompt);
        char* s = getname(9, 1);
        if (!s) {
            if (input_aborted || empty_leaves)
                return ABANDONED;
            continue;
        }
        int month = 0, day = 0, year = 0;
        int n = std::sscanf(s, "%d/%d/%d", &month, &day, &year);
        std::free(s);
        // A count below 3, or EOF, means one of the three numbers is missing, as in 3/15.
        if (n < 3) {
            message("Invalid date format", MSG_NOWAIT);
            continue;
        }
        // Two-digit years: 91 stays 91 and 05 becomes 105, so both lie above the base year 80
        // subtracted below.
        if (year < 80)
            year += 100;
        // Example 3/15/91: (91-80)<<9 is 5632, 3<<5 is 96, plus day 15 gives 5743; DATE_SUM gives
        // the same value whenever the month is below 16 and the day below 32.
        if (rule == DATE_BITS)
            *date = static_cast<uint16_t>(static_cast<unsigned>(year - 80) << 9 |
                                          static_cast<unsigned>(month) << 5 |
                                          (static_cast<unsigned>(day) & 31));
        else
            *date = static_cast<uint16_t>((year - 80LL) * 512 + month * 32LL + day % 32);
        return ANSWERED;
    }
}

// A list question (file specs or search strings). An empty answer asks
// again, except after the list ran out of memory: then an empty answer
// leaves, so a user short of memory is never kept in the question.
template <typename List>
Outcome ask_list(const char* prompt, List* (*get)(), List** out)
{
    // Once a call runs out of memory this stays true, so from then on an empty list ends the
    // question instead of asking again.
    bool ran_out = false;
    for (;;) {
        out_line(prompt);
        List* list = get();
        if (input_aborted)
            return ABANDONED;
        if (list) {
            *out = list;
            return ANSWERED;
        }
        if (list_out_of_memory)
            ran_out = true;
        else if (ran_out)
            return ABANDONED;
    }
}

// get_number receives def as its default; on ESC *size keeps its old value.
Outcome ask_size(const char* prompt, long def, uint32_t* size)
{
    out_text(prompt);
    long v = get_number(def);
    if (input_aborted)
        return ABANDONED;
    *size = static_cast<uint32_t>(v);
    return ANSWERED;
}

// Asks the questions of one option.
Outcome ask_option(int option)
{
    switch (option) {
    case 1:
        // Options 1 and -1 keep separate spec lists, both filled by the same reader.
        return ask_list("Enter file selection specs (one per line):", GET_LIST, &sel_specs);
    case -1:
        return ask_list("Enter file rejection specs (one per line):", GET_LIST, &rej_specs);
    case 2:
        // With backup_check set, file_rejected skips this test for files on other disks, hence the
        // notice.
        if (backup_check)
            out_text("Subdirectory selection will only be applied to disk being checked for backups\n");
        return ask_text("Enter subdirectory name (with leading \\): ", false, 65, false, &sel_subdir);
    case -2:
        return ask_text("Enter subdirectory rejection name (with leading \\):", true, 65, false,
                        &rej_subdir);
    case 3:
    case -3: {
        // Selection and rejection share the question and the blank padding and differ only in the
        // string they fill.
        char** disk = option == 3 ? &sel_disk : &rej_disk;
        Outcome o = ask_text(option == 3 ? "Enter disk name: " : "Enter disk rejection name: ",
                             false, 12, false, disk);
        if (o == ANSWERED)
            *disk = pad_disk(*disk);
        return o;
    }
    case 4:
        return ask_text("Enter comment (* matches any, return matches none): ", false, 65, true,
                        &sel_comment);
    case -4:
        return ask_text("Enter comment to reject (* matches any, return matches none):", true, 65,
                        true, &rej_comment);
    case 5:
        return ask_text("Enter category (* matches any, return matches none): ", false, 65, true,
                        &sel_category);
    case -5:
        return ask_text("Enter category to reject (* matches any, return matches none):", true, 65,
                        true, &rej_category);
    // The latest date is asked only after the earliest was answered; file_rejected treats both
    // ends as inclusive.
    case 6:
        if (ask_date("Enter earliest date (MM/DD/YY): ", false, DATE_BITS, &sel_from_date) !=
            ANSWERED)
            return ABANDONED;
        return ask_date("Enter latest date (MM/DD/YY): ", false, DATE_BITS, &sel_to_date);
    case 7:
        // The range is inclusive at both ends; the maximum question offers 1000000 as its default.
        if (ask_size("Enter minimum file size: ", 0, &sel_min_size) != ANSWERED)
            return ABANDONED;
        return ask_size("Enter maximum file size: ", 1000000, &sel_max_size);
    // Options 8 to 10 ask nothing: their mark in sel_used alone turns on their test in
    // file_rejected.
    case 8:
        out_line("Configured exceptions will be excluded");
        return ANSWERED;
    case 9:
        out_line("Members of library files will be excluded");
        return ANSWERED;
    case 10:
        out_line("Only library files and members will be included");
        return ANSWERED;
    case 11:
        // get_zip prefixes each string with a star, so match_pattern searches for it anywhere in
        // the field.
        return ask_list("Enter universal search strings (one per line, no * needed): ", get_zip,
                        &sel_search);
    // Only 0 can reach here, because ask_options refuses values outside -5 to 11 first.
    default:  // 0: all files
        return ANSWERED;
    }
}

// Reads the option line into sel_options; false to show the menu again.
bool read_option_line(const char* answer)
{
    // Options are appended to sel_options after sel_count, which the caller has reset.
    const char* p = answer;
    char token[80];
    while (next_option(&p, token, sizeof token)) {
        int value;
        // The check comes before the token is read, so an 18th option is stored and only a 19th is
        // refused.
        if (sel_count == SEL_MAX) {
            message("Too many selection options\n", MSG_NOWAIT);
            return false;
        }
        // read_option takes a sign and the leading digits and ignores what follows them, so 3x is
        // read as 3.
        if (!read_option(token, &value)) {
            message_f(MSG_NOWAIT, "Error, bad selection option %s\n", token);
            return false;
        }
        sel_options[sel_count++] = value;
    }
    return true;
}

// Checks each option and asks its questions, in the order typed.
Outcome ask_options()
{
    // Cleared on every attempt, so the options of an earlier, restarted menu do not count as
    // duplicates.
    std::memset(sel_used, 0, sizeof sel_used);
    for (int k = 0; k < sel_count; ++k) {
        int option = sel_options[k];
        // Each option is checked only when its turn comes, so the questions of earlier options may
        // already be answered; select_files then frees those answers.
        if (option < SEL_LOWEST || option > SEL_HIGHEST) {
            message_f(MSG_NOWAIT, "Illegal selection option %d\n", option);
            return RESTART;
        }
        // 0 is marked as well, so typing 0 twice is a duplicate.
        if (used(option)) {
            message_f(MSG_NOWAIT, "Duplicate selection option %d\n", option);
            return RESTART;
        }
        used(option) = 1;
        Outcome o = ask_option(option);
        if (o != ANSWERED)
            return o;
    }
    return ANSWERED;
}

}  // namespace

// A null pattern or text never matches. A star followed by more text matches that text anywhere.
// Otherwise ? skips one character, * accepts whatever follows, and other characters must equal the
// upper-cased text. Examples: A?C matches abc; AB* matches AB and ABXYZ; a lone * matches
// anything, even an empty text. AB? also matches AB, because ? at the end of the text consumes
// nothing.
int match_pattern(const char* pattern, const char* text)
{
    if (!pattern || !text)
        return 0;
    if (pattern[0] == '*' && pattern[1])
        return contains_text(pattern + 1, text);
    for (;;) {
        char p = *pattern++;
        if (p == '*')
            return 1;
        if (p == '?') {
            if (*text)
                ++text;
            continue;
        }
        // Text and pattern ending together is the only way to reach a match here; if either ends
        // first, the characters differ and the result is 0.
        if (p != upper(static_cast<unsigned char>(*text)))
            return 0;
        if (!p)
            return 1;
        ++text;
    }
}

// Tries every start position in text and compares part against the upper-cased text. part is not
// folded, and an empty text contains nothing, not even an empty part.
int contains_text(const char* part, const char* text)
{
    for (; *text; ++text) {
        const char* p = part;
        const char* t = text;
        // The loop stops at the end of text because its terminator never equals a nonzero *p.
        while (*p && *p == upper(static_cast<unsigned char>(*t))) {
            ++p;
            ++t;
        }
        if (!*p)
            return 1;
    }
    return 0;
}

// Reads search strings until an empty line and returns them in the order typed. ESC frees them and
// returns null; running out of memory does the same and also sets list_out_of_memory, which
// ask_list reads.
search_entry* get_zip()
{
    search_entry* head = nullptr;
    // tail always points at the last next link, so each entry is appended without walking the
    // list.
    search_entry** tail = &head;
    list_out_of_memory = 0;
    for (;;) {
        out_text("Search string: ");
        char* s = getname(13, 1);
        if (!s) {
            if (input_aborted) {
                free_zip(head);
                return nullptr;
            }
            return head;
        }
        // Value-initialised, so next is null until a later entry is linked behind it.
        search_entry* entry = new (std::nothrow) search_entry{};
        // The two extra bytes hold the leading star and the terminator; the pattern is allocated
        // only once the entry exists.
        char* pattern = entry ? new (std::nothrow) char[std::strlen(s) + 2] : nullptr;
        if (!pattern) {
            delete entry;
            std::free(s);
            message("Out of memory in get_zip", MSG_BOTTOM);
            free_zip(head);
            list_out_of_memory = 1;
            return nullptr;
        }
        // The text is always searched as a substring.
        pattern[0] = '*';
        std::strcpy(pattern + 1, s);
        std::free(s);
        entry->pattern = pattern;
        *tail = entry;
        tail = &entry->next;
    }
}

void free_zip(search_entry* list)
{
    while (list) {
        search_entry* next = list->next;
        // Patterns come from new[], so they are released with delete[].
        delete[] list->pattern;
        delete list;
        list = next;
    }
}

// Only lists and strings are released; sel_count and sel_used keep their values. Every pointer is
// nulled, so a second call frees nothing twice.
void free_selection()
{
    free_list(sel_specs);
    free_list(rej_specs);
    free_zip(sel_search);
    sel_specs = rej_specs = nullptr;
    sel_search = nullptr;
    for (char** s : {&sel_subdir, &sel_disk, &sel_comment, &sel_category, &rej_subdir, &rej_disk,
                     &rej_comment, &rej_category})
        release(s);
}

// Runs every test whose option is marked in sel_used and rejects at the first failure; with no
// options, or with only 0, every file passes.
int file_rejected(unsigned i)
{
    if (sel_count == 0)
        return 0;
    const FileRecord& f = files[i];
    bool member = f.volume & LIBRARY_MEMBER;
    // A member lies in its library file's subdirectory; every other test
    // reads the member's own fields.
    const FileRecord& lib = member ? files[f.parent] : f;
    // Masking the flag gives the disk index; a member keeps its own disk index here.
    unsigned volume = f.volume & ~LIBRARY_MEMBER;
    const char* subdir = subdir_name[lib.parent];
    const char* label = volumes[volume].label;

    if (used(1) && !spec_matches(sel_specs, f))
        return 1;
    // With backup_check set, files on disks other than checked_disk pass this test whatever their
    // subdirectory.
    if (used(2) && !(backup_check && volume != checked_disk) && !match_pattern(sel_subdir, subdir))
        return 1;
    if (used(3) && !match_pattern(sel_disk, label))
        return 1;
    // When neither the file nor the answer has a comment the test passes, so an empty answer
    // selects files without one; a file with a comment then fails, because a null pattern never
    // matches.
    if (used(4) && !(!f.comment && !sel_comment) && !match_pattern(sel_comment, f.comment))
        return 1;
    if (used(5) && !(!f.category && !sel_category) && !match_pattern(sel_category, f.category))
        return 1;
    if (used(6) && (f.date < sel_from_date || f.date > sel_to_date))
        return 1;
    if (used(7) && (f.size < sel_min_size || f.size > sel_max_size))
        return 1;
    if (used(8) && spec_matches(config.exceptions, f))
        return 1;
    if (used(9) && member)
        return 1;
    // A member always passes option 10; a plain file passes only with a library extension.
    if (used(10) && !member && !is_library_ext(f.ext))
        return 1;
    if (used(-1) && spec_matches(rej_specs, f))
        return 1;
    if (used(-2) && match_pattern(rej_subdir, subdir))
        return 1;
    if (used(-3) && match_pattern(rej_disk, label))
        return 1;
    // A null rejection string, or a file without the field, never matches, so an empty answer
    // rejects nothing.
    if (used(-4) && match_pattern(rej_comment, f.comment))
        return 1;
    if (used(-5) && match_pattern(rej_category, f.category))
        return 1;
    // Tested last: a file is kept if any search string occurs in its name, extension, comment or
    // category, and rejected if none does.
    if (used(11)) {
        for (const search_entry* s = sel_search; s; s = s->next)
            if (match_pattern(s->pattern, f.name) || match_pattern(s->pattern, f.ext) ||
                match_pattern(s->pattern, f.comment) || match_pattern(s->pattern, f.category))
                return 0;
        return 1;
    }
    return 0;
}

int select_files()
{
    scr_clear();
    for (;;) {
        out_text(SELECT_MENU);
        char* answer = getname(79, 1);
        // Reset on each attempt, so a partly read option line leaves nothing behind.
        sel_count = 0;
        if (!answer) {
            if (input_aborted)
                return 1;
            // An empty line stands for option 0, every file.
            sel_options[sel_count++] = 0;
        } else {
            bool ok = read_option_line(answer);
            std::free(answer);
            if (!ok)
                continue;
        }
        // A line of only commas or spaces gives no options at all.
        if (sel_count == 0) {
            what(0);
            return 1;
        }
        Outcome o = ask_options();
        if (o == ANSWERED)
            break;
        // RESTART and ABANDONED both drop what earlier questions stored.
        free_selection();
        if (o == ABANDONED)
            return 1;
    }

    out_text("Selecting...");
    scr_cursor();
    selection_count = 0;
    for (unsigned i = 0; i < nf; ++i)
        if (!file_rejected(i))
            selection[selection_count++] = static_cast<uint16_t>(i);
    out_newline();
    // Freed only after the loop, because file_rejected reads these lists and strings; sel_count
    // and sel_used stay set.
    free_selection();
    if (selection_count == 0) {
        message("No files match selection criteria", MSG_SILENT);
        return 1;
    }
    out_newline();
    out_int(static_cast<int>(selection_count), 0);
    out_line(" files match selection criteria");
    return 0;
}

// Disk options 1 and 2 reuse the sel_used slots of file options 1 and 2, together with the disk
// pattern and dates that select_disks stored.
int volume_rejected(unsigned v)
{
    if (sel_count == 0)
        return 0;
    if (used(1) && !match_pattern(sel_disk, volumes[v].label))
        return 1;
    if (used(2) &&
        (volumes[v].date_indexed < sel_from_date || volumes[v].date_indexed > sel_to_date))
        return 1;
    return 0;
}

int select_disks()
{
    // Drops any pattern left by an earlier call before a new one can be stored.
    release(&sel_disk);
    out_text(DISK_MENU);
    out_line("ESC to abort");
    char* answer = getname(20, 1);
    sel_count = 0;
    if (answer) {
        const char* p = answer;
        char token[32];
        while (next_option(&p, token, sizeof token)) {
            int value;
            // At most three options are read; a fourth token ends the dialogue with result 1
            // instead of showing the menu again.
            if (sel_count == 3) {
                message("Too many selection options", MSG_PLAIN);
                std::free(answer);
                return 1;
            }
            if (!read_option(token, &value)) {
                message_f(MSG_PLAIN, "Error, bad selection option %s", token);
                std::free(answer);
                return 1;
            }
            sel_options[sel_count++] = value;
        }
        std::free(answer);
    } else {
        sel_options[sel_count++] = 0;
    }
    // A null answer is either ESC or an empty line; only ESC ends the dialogue here, and an empty
    // line goes on with option 0.
    if (input_aborted)
        return 1;
    if (sel_count == 0) {
        what(0);
        return 1;
    }
    std::memset(sel_used, 0, sizeof sel_used);
    for (int k = 0; k < sel_count; ++k) {
        int d = sel_options[k];
        // Only 0 to 2 are allowed. Duplicates are not refused: a repeated 1 asks for the name
        // again, and a repeated 2 asks for both dates again.
        if (d < 0 || d > 2) {
            message_f(MSG_PLAIN, "Illegal selection option %d", d);
            return 1;
        }
        used(d) = 1;
        if (d == 1) {
            out_text("Enter disk name: ");
            char* name = getname(12, 1);
            // An empty disk name ends the dialogue with result 1 instead of asking again.
            if (!name)
                return 1;
            release(&sel_disk);  // a repeated 1 replaces the pattern
            sel_disk = pad_disk(name);
        } else if (d == 2) {
            // With DATE_SUM the fields are added; an empty date answer leaves like ESC, possibly
            // after the earliest date was already stored.
            if (ask_date("Enter earliest date (MM/DD/YY): ", true, DATE_SUM, &sel_from_date) !=
                    ANSWERED ||
                ask_date("Enter latest date (MM/DD/YY): ", true, DATE_SUM, &sel_to_date) != ANSWERED)
                return 1;
        }
    }
    out_text("Selecting...");
    scr_cursor();
    selection_count = 0;
    // A file is kept when its disk passes; the disk index is the file's own, with the member flag
    // masked off.
    for (unsigned i = 0; i < nf; ++i)
        if (!volume_rejected(files[i].volume & ~LIBRARY_MEMBER))
            selection[selection_count++] = static_cast<uint16_t>(i);
    out_newline();
    if (selection_count > 0)
        return 0;
    message("No disks match selection criteria", MSG_SILENT);
    return 1;
}
