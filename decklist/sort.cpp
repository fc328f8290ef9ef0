// Sorting: the dialogue that asks for the keys, the sort routine, the file
// comparator and the group test of the listings.
#include "decklist/sort.h"

#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

// Asks for sort keys, each an option from 1 to 10 whose sign gives the direction, stores them in
// sort_keys and sort_dirs, and sorts the shared selection array of file indices with
// compare_files. compare_files tries the keys in order and returns the first difference times that
// key's direction. group_changed reuses it, so a listing starts a new group wherever neighbouring
// files differ in any key. next_option and read_option split and read the comma lists of both the
// sort and the selection dialogues.
int sort_keys[SORT_KEYS] = {};
int sort_dirs[SORT_KEYS] = {};
int sort_count = 0;
unsigned checked_disk = 0;

namespace {

const char* const SORT_MENU =
    "\nAvailable sorting options (change sign for decreasing order):\n"
    "   1 - filename        6 - date and time\n"
    "   2 - extension       7 - category\n"
    "   3 - disk name       8 - comment\n"
    "   4 - subdirectory    9 - library file name\n"
    "   5 - size           10 - library file extension\n"
    "Enter list of options separated by commas, RETURN for unsorted, "
    "ESC to abort:\n";

// Unsigned byte order up to the first difference; a prefix sorts first, so AB comes before ABC
// because its terminator is compared with C.
int compare_bytes(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Like compare_bytes but with ASCII letters folded to upper case; used for categories and
// comments.
int compare_folded(const char* a, const char* b)
{
    while (*a && fold(static_cast<unsigned char>(*a)) == fold(static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
    }
    return fold(static_cast<unsigned char>(*a)) - fold(static_cast<unsigned char>(*b));
}

int sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// A member is sorted by its library file's disk and subdirectory; a member's parent indexes files.
const FileRecord& library_of(const FileRecord& f)
{
    return (f.volume & LIBRARY_MEMBER) ? files[f.parent] : f;
}

unsigned volume_of(const FileRecord& f) { return f.volume & ~LIBRARY_MEMBER; }

// A missing subdirectory name sorts as the empty string, before every named one.
const char* subdir_of(const FileRecord& lib)
{
    const char* s = subdir_name[lib.parent];
    return s ? s : "";
}

}  // namespace

// Skips commas and spaces, then copies up to the next comma or space, truncating at size-1
// characters but still consuming the rest. Example: "1, -3,5" yields 1, -3 and 5, then false.
bool next_option(const char** p, char* token, int size)
{
    const char* s = *p;
    while (*s == ',' || *s == ' ')
        ++s;
    if (!*s) {
        *p = s;
        return false;
    }
    int n = 0;
    while (*s && *s != ',' && *s != ' ') {
        if (n < size - 1)
            token[n++] = *s;
        ++s;
    }
    token[n] = '\0';
    *p = s;
    return true;
}

// Accepts leading blanks or tabs, one sign and at least one digit; what follows the digits is
// ignored, so 3x reads as 3 and -x is refused.
bool read_option(const char* token, int* value)
{
    const char* s = token;
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    long v = 0;
    // Far beyond every legal option; kept in range so the sign can be dropped safely.
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 100000000)
            v = v * 10 + (*s - '0');
    *value = static_cast<int>(negative ? -v : v);
    return true;
}

namespace fdk {

void qsort(uint16_t* a, unsigned n, ElementCompare compare, int stack_room)
{
    sort_elements(a, n, compare, stack_room);
}

void report_qsort_failure() { message("qsort failure", MSG_PLAIN); }

}  // namespace fdk

// Returns the first nonzero key result multiplied by that key's direction, or 0 when every key is
// equal.
int compare_files(const uint16_t* pa, const uint16_t* pb)
{
    const FileRecord& a = files[*pa];
    const FileRecord& b = files[*pb];
    const FileRecord& la = library_of(a);
    const FileRecord& lb = library_of(b);
    // Counts keys 9 and 10 that compared equal; the library-before-member rule applies only when
    // both came before key 1 or 2.
    int equal_library_keys = 0;
    for (int k = 0; k < sort_count && k < SORT_KEYS; ++k) {
        int key = sort_keys[k];
        int r = 0;
        if (key == 1 || key == 2 || key == 9 || key == 10) {
            // Entries without a name (volume and subdirectory comments) lead
            // in either direction.
            if (!a.name[0] && b.name[0])
                return -1;
            if (!b.name[0] && a.name[0])
                return 1;
            if (!a.name[0])
                continue;
        }
        switch (key) {
        case 1:
        case 2:
            // After equal library names and extensions a library file comes
            // before its own members, whatever the direction.
            if (equal_library_keys == 2) {
                // Set to 3 so the rule is tried only at the first of keys 1 and 2.
                equal_library_keys = 3;
                if ((b.volume & LIBRARY_MEMBER) && b.parent == *pa)
                    return -1;
                if ((a.volume & LIBRARY_MEMBER) && a.parent == *pb)
                    return 1;
            }
            r = key == 1 ? compare_bytes(a.name, b.name) : compare_bytes(a.ext, b.ext);
            break;
        case 3:
            // Keys 3 and 4 read the library file's disk and subdirectory, so members sort together
            // with their library file.
            r = compare_bytes(volumes[volume_of(la)].label, volumes[volume_of(lb)].label);
            break;
        case 4:
            r = compare_bytes(subdir_of(la), subdir_of(lb));
            break;
        case 5:
            // Unsigned, so that sizes of 2 GB and more keep their order.
            r = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
            break;
        case 6:
            // The date decides first and the time only on equal dates; both are widened to long
            // before subtracting.
            r = a.date != b.date ? sign(long(a.date) - long(b.date))
                                 : sign(long(a.time) - long(b.time));
            break;
        case 7:
        case 8: {
            const char* ta = key == 7 ? a.category : a.comment;
            const char* tb = key == 7 ? b.category : b.comment;
            // Two files without the field go on to the next key; a file without it sorts first,
            // before the direction is applied.
            if (!ta && !tb)
                continue;
            r = !ta ? -1 : !tb ? 1 : compare_folded(ta, tb);
            break;
        }
        case 9:
        case 10:
            // For a plain file la is the file itself, so its own name and extension are used.
            r = key == 9 ? compare_bytes(la.name, lb.name) : compare_bytes(la.ext, lb.ext);
            if (r == 0)
                ++equal_library_keys;
            break;
        case 11: {
            // Key 11 is not offered by the dialogue; files on checked_disk come first, and two
            // files both on it compare equal without any later key.
            bool on_a = volume_of(la) == checked_disk, on_b = volume_of(lb) == checked_disk;
            if (on_a && on_b)
                return 0;
            if (on_a)
                return -1;
            if (on_b)
                return 1;
            continue;
        }
        default:
            continue;
        }
        if (r != 0)
            return r * sort_dirs[k];
    }
    return 0;
}

// 0xFFFF as prev means there is no previous line; with key 0 first the list is unsorted and has no
// groups.
int group_changed(unsigned prev, unsigned cur)
{
    if (prev == 0xFFFF || sort_keys[0] == 0)
        return 0;
    uint16_t a = static_cast<uint16_t>(prev), b = static_cast<uint16_t>(cur);
    return compare_files(&a, &b) != 0;
}

namespace {

// The keys typed (with the shown ones in mode 2); false to start again, and
// *abandoned when the dialogue ends with result 1.
bool ask_keys(int mode, int* list, int* count, bool* abandoned)
{
    out_text(SORT_MENU);
    *count = 0;
    // Mode 2 shows the current keys and starts the list with them, so typed keys are added after
    // them.
    if (mode == 2) {
        for (int k = 0; k < sort_count && k < SORT_KEYS; ++k) {
            out_int(sort_keys[k], 0);
            out_char(',');
            list[(*count)++] = sort_keys[k];
        }
    } else {
        sort_count = 0;
    }
    char* answer = getname(79, 1);
    if (!answer) {
        if (input_aborted) {
            *abandoned = true;
            return true;
        }
        // In mode 0 an empty line means key 0, unsorted; in mode 2 it keeps the shown keys; in
        // other modes it leads to the empty-list case below.
        if (mode == 0)
            list[(*count)++] = 0;
    } else {
        const char* p = answer;
        char token[80];
        while (next_option(&p, token, sizeof token)) {
            int value;
            // Checked before storing, so SORT_KEYS keys fit and one more starts the dialogue
            // again.
            if (*count == SORT_KEYS) {
                message("Too many sort keys", MSG_NOWAIT);
                std::free(answer);
                return false;
            }
            if (!read_option(token, &value)) {
                message_f(MSG_PLAIN, "Error, bad sort option %s", token);
                std::free(answer);
                return false;
            }
            list[(*count)++] = value;
        }
        std::free(answer);
    }
    if (*count == 0) {
        what(0);
        *abandoned = true;
    }
    return true;
}

}  // namespace

int sort_files(int mode)
{
    // Mode 1 skips the dialogue and sorts with the stored keys.
    if (mode != 1) {
        for (;;) {
            int list[SORT_KEYS];
            int count = 0;
            bool abandoned = false;
            if (!ask_keys(mode, list, &count, &abandoned))
                continue;
            if (abandoned)
                return 1;
            int keys[SORT_KEYS], dirs[SORT_KEYS];
            bool again = false;
            for (int i = 0; i < count && !again; ++i) {
                // Example: -5,1 gives keys 5 and 1 with directions -1 and 1, largest files first
                // and equal sizes by name.
                keys[i] = list[i] < 0 ? -list[i] : list[i];
                dirs[i] = list[i] < 0 ? -1 : 1;
                for (int k = 0; k < i; ++k)
                    if (keys[k] == keys[i]) {
                        message_f(MSG_NOWAIT, "Duplicate sort option %d", keys[i]);
                        again = true;
                        break;
                    }
                if (!again && keys[i] > 10) {
                    message_f(MSG_NOWAIT, "Illegal sort option %d", list[i]);
                    again = true;
                }
            }
            if (again)
                continue;
            // Copied only after every key passed, so a refused list leaves sort_keys and sort_dirs
            // as they were.
            std::memcpy(sort_keys, keys, sizeof(int) * static_cast<unsigned>(count));
            std::memcpy(sort_dirs, dirs, sizeof(int) * static_cast<unsigned>(count));
            sort_count = count;
            break;
        }
    }
    // With key 0 first, whether typed or taken from an empty line in mode 0, the selection keeps
    // its existing order.
    if (sort_keys[0] != 0) {
        out_text("Sorting...");
        scr_cursor();
        fdk::qsort(selection, selection_count, compare_files);
        out_newline();
    }
    return 0;
}
