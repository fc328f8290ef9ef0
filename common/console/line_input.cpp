// Line input and prompts: the line editor every typed answer goes through,
// numbers, lists of file specifications, and the file-name services that go
// with prompting (completion, blanks, drive check, overwrite question).
#include "common/console/line_input.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/config/configuration.h"
#include "common/console/console.h"

// Reads typed answers through a line editor and builds file names from them. getname is the base:
// it returns a heap string, or null for an empty line or Esc, and input_aborted tells the two
// apart. It also types macro text for extended keys looked up through alt_letter. get_number and
// GET_LIST build on getname. split_path and merge_path fill missing parts of a path from a
// default, which complete_name and ask_file_name use. check_drive and confirm_overwrite guard
// writes to a file.
int input_aborted = 0;
int list_out_of_memory = 0;

// Scan codes 10h to 32h by the rows of the PC keyboard: Q W E R T Y U I O P,
// four non-letters, A S D F G H J K L, five non-letters, Z X C V B N M.
const unsigned char alt_letter[35] = {
    17, 23, 5, 18, 20, 25, 21, 9, 15, 16, 0, 0, 0, 0, 1, 19, 4, 6,
    7, 8, 10, 11, 12, 0, 0, 0, 0, 0, 26, 24, 3, 22, 2, 14, 13,
};

namespace {

// The macro of an extended key, or null when the key types none.
const char* macro_of(int key)
{
    // Only extended keys carry a macro: their low byte is 0 and the scan code is in the high byte.
    if ((key & 0xFF) != 0)
        return nullptr;
    int scan = key >> 8;
    if (scan < 0x10 || scan > 0x32)
        return nullptr;
    int letter = alt_letter[scan - 0x10];
    if (letter == 0)
        return nullptr;
    // A table value of 1 and up selects macro_text[value - 1]. A zero entry, or a missing or empty
    // macro, types nothing.
    const char* text = config.macro_text[letter - 1];
    return text && text[0] ? text : nullptr;
}

}  // namespace

char* getname(int size, int upper)
{
    input_aborted = 0;
    // size must be at least 1. The buffer holds at most size - 1 characters plus the terminator.
    char* buf = size > 0 ? static_cast<char*>(std::calloc(static_cast<std::size_t>(size), 1))
                         : nullptr;
    if (!buf) {
        message("Out of memory in getname", MSG_PLAIN);
        input_aborted = 1;
        return nullptr;
    }
    int i = 0;
    for (;;) {
        scr_cursor();
        int key = get_key();
        if (key == KEY_ESC) {
            std::free(buf);
            input_aborted = 1;
            out_line("*** Command aborted ***");
            return nullptr;
        }
        if (key == KEY_ENTER)
            break;
        if ((key & 0xFF) == 0) {
            const char* text = macro_of(key);
            if (!text) {
                scr_beep();
                continue;
            }
            int start = i;
            // Macro text is cut at the buffer limit and echoed from where it was inserted.
            // Clearing to the end of the line removes any default shown under it.
            for (const char* p = text; *p && i < size - 1; ++p)
                buf[i++] = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p)))
                                 : *p;
            buf[i] = '\0';
            out_text(buf + start);
            scr_clreol();
            continue;
        }
        int c = key & 0xFF;
        // The first typed key clears what is left of the line, such as a default printed by the
        // caller.
        if (i == 0)
            scr_clreol();
        if (upper)
            c = std::toupper(c);
        if (c == KEY_BACKSPACE) {
            if (i > 0) {
                buf[--i] = '\0';
                // Erasing moves back, writes a blank and moves back again, so the cursor ends
                // where the erased character was.
                out_blanks(-1);
                out_char(' ');
                out_blanks(-1);
            }
        } else if (c < 0x20 || c == 0x7F || i == size - 1) {
            scr_beep();
        } else {
            buf[i++] = static_cast<char>(c);
            buf[i] = '\0';
            out_char(c);
        }
    }
    out_newline();
    // An empty line is returned as null with input_aborted left at 0, which callers read as "take
    // the default".
    if (i == 0) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}

long get_number(long def)
{
    for (;;) {
        out_text(": ");
        // The default is printed and the cursor backed over it, so typing replaces it and Enter
        // keeps it.
        int len = out_long(def, 0);
        out_blanks(-len);
        char* text = getname(10, 1);
        if (!text)
            return def;
        // A signed 32-bit decimal number at the start; what follows is ignored.
        char* end = nullptr;
        errno = 0;
        // Only the leading digits count: "12AB" gives 12, while "AB" is rejected and asked for
        // again.
        long value = std::strtol(text, &end, 10);
        bool ok = end != text;
        std::free(text);
        if (ok)
            return static_cast<int32_t>(static_cast<uint32_t>(value));
        message("Must enter a number (or just hit return for default)", MSG_NOWAIT);
        out_newline();
    }
}

filespec* GET_LIST()
{
    // tail always points at the last next field, so entries stay in the order typed.
    filespec* head = nullptr;
    filespec** tail = &head;
    list_out_of_memory = 0;
    for (;;) {
        out_text("Filespec: ");
        char* s = getname(13, 1);
        if (!s) {
            // Esc throws away everything entered so far. An empty answer ends the list and returns
            // it, which is null when the first answer is empty.
            if (input_aborted) {
                free_list(head);
                return nullptr;
            }
            return head;
        }
        filespec* entry = new (std::nothrow) filespec{};
        if (!entry) {
            std::free(s);
            message("Out of memory in GET_LIST", MSG_BOTTOM);
            free_list(head);
            list_out_of_memory = 1;
            return nullptr;
        }
        split_spec(s, entry->name, entry->ext);
        std::free(s);
        *tail = entry;
        tail = &entry->next;
    }
}

void free_list(filespec* list)
{
    while (list) {
        filespec* next = list->next;
        delete list;
        list = next;
    }
}

// name needs room for 9 characters and ext for 4. The name part is cut at 8 characters and the
// extension at 3, and the rest of an overlong name is skipped up to the dot. For example,
// "LONGFILENAME.TEXT" gives "LONGFILE" and "TEX", and "REP*" without a dot gives "REP*" and "*".
void split_spec(const char* text, char* name, char* ext)
{
    bool star = false;
    int n = 0;
    const char* p = text;
    while (*p && *p != '.' && n < 8) {
        if (*p == '*')
            star = true;
        name[n++] = *p++;
    }
    name[n] = '\0';
    while (*p && *p != '.')
        ++p;
    int e = 0;
    if (*p == '.') {
        ++p;
        while (*p && e < 3)
            ext[e++] = *p++;
        ext[e] = '\0';
    } else {
        ext[0] = '\0';
        if (star)
            std::strcpy(ext, "*");
    }
}

int check_drive(const char* path)
{
    // The loop repeats only when the user asks to retry a drive that could not be read. It returns
    // 1 to give up and 0 to go on.
    for (;;) {
        char letter = '?';
        HostDrive status = host_drive_status(path, &letter);
        if (status == DRIVE_ERROR) {
            message_f(MSG_NOWAIT, "Error reading drive %c:, is disk properly inserted?\n", letter);
            out_text("Hit Y to retry, N to cancel operation: ");
            if (yes_no(2))
                continue;
            return 1;
        }
        if (status == DRIVE_INVALID) {
            message_f(MSG_PLAIN, "Invalid drive mode letter %c:", letter);
            return 1;
        }
        return 0;
    }
}

// Paths keep the lengths the host allows: no part is cut to DOS sizes.
void split_path(const char* path, PathParts* parts)
{
    *parts = PathParts{};
    const char* p = path;
    // The drive is the first two characters when the second is a colon. The directory runs up to
    // the last separator, and the extension keeps its dot from the first dot on. For example,
    // "C:\DOC\A.B.C" gives "C:", "\DOC\", "A" and ".B.C".
    if (p[0] && p[1] == ':') {
        parts->drive.assign(p, 2);
        p += 2;
    }
    const char* last_sep = nullptr;
    for (const char* q = p; *q; ++q)
        if (*q == '\\' || *q == '/')
            last_sep = q;
    if (last_sep) {
        parts->dir.assign(p, static_cast<std::size_t>(last_sep + 1 - p));
        p = last_sep + 1;
    }
    const char* dot = std::strchr(p, '.');
    if (dot) {
        parts->name.assign(p, static_cast<std::size_t>(dot - p));
        parts->ext.assign(dot);
    } else {
        parts->name.assign(p);
    }
}

std::string merge_path(const char* given, const char* def)
{
    PathParts g, d;
    split_path(given ? given : "", &g);
    split_path(def ? def : "", &d);
    // Each part missing from given is taken from def. For example, "NEW" with "C:\DOC\OLD.TXT"
    // gives "C:\DOC\NEW.TXT".
    return (g.drive.empty() ? d.drive : g.drive) + (g.dir.empty() ? d.dir : g.dir) +
           (g.name.empty() ? d.name : g.name) + (g.ext.empty() ? d.ext : g.ext);
}

char* complete_name(char* primary, char* secondary, const char* fallback, int free_primary,
                    int free_secondary)
{
    const char* p = primary;
    const char* s = secondary;
    // When one name is missing the other stands in for it, and the fallback is used only when both
    // are missing. The result is then filled from secondary and after that from fallback.
    if (!p)
        p = s;
    if (!s)
        s = p;
    if (!p && !s)
        p = s = fallback;
    std::string full = merge_path(merge_path(p, s).c_str(), fallback);
    if (free_primary)
        free_if(primary);
    // When both pointers are the same block, it is freed only once.
    if (free_secondary && secondary != primary)
        free_if(secondary);
    // The caller owns the returned block. The result is null when memory runs out.
    char* result = static_cast<char*>(std::malloc(full.size() + 1));
    if (result)
        std::memcpy(result, full.c_str(), full.size() + 1);
    return result;
}

int blank_in_name(const char* name)
{
    if (std::strchr(name, ' ')) {
        message("You don't really want a blank in the middle\nof the file name do you?", MSG_SILENT);
        return 1;
    }
    return 0;
}

int confirm_overwrite(const char* name)
{
    // The result is 1 to refuse and 0 to go ahead. A file that cannot be opened for reading counts
    // as new and is not asked about.
    if (blank_in_name(name))
        return 1;
    if (check_drive(name) != 0)
        return 1;
    HostFile* f = host_open(name, "r");
    if (!f)
        return 0;
    host_close(f);
    out_text("File ");
    out_text(name);
    out_text(" already exists, OK to overwrite it (Y/N)? ");
    return yes_no(2) ? 0 : 1;
}

int ask_file_name(char** name, int size)
{
    char* answer = getname(size, 1);
    if (input_aborted) {
        free_if(answer);
        return 1;
    }
    // An empty answer is null, so the current *name stands alone and is only re-merged. The old
    // name is freed after the new one exists, and on Esc *name is left as it was.
    char* completed = complete_name(answer, *name, "", 1, 0);
    if (completed) {
        free_if(*name);
        *name = completed;
    }
    return 0;
}

void free_if(void* p)
{
    if (p)
        std::free(p);
}
