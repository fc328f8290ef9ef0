// The configuration file, shared with the indexing program: a small mixed
// text and binary file, read and written byte by byte in binary mode.
//
// A line is its characters and one LF (0Ah), no CR. A word is 16 bits, low
// byte first. A flag byte is "Y" for 1 and "N" for 0; on reading every byte
// but "Y" means 0.
//
// | offset  | size      | content                                                 |
// |---------|-----------|---------------------------------------------------------|
// | 0       | 10        | "FDKconfig" LF (only the first 8 characters are checked) |
// | 10      | 1         | first diskette drive letter                             |
// | 11      | 1         | second diskette drive letter                            |
// | 12      | 26 lines  | macro texts Alt+A .. Alt+Z, 0 to 22 characters each     |
// | F       | 20        | flags: snow_check raw_wanted expert_mode make_bak       |
// |         |           | lib_comments pf_ibm_layout colour_wanted truncate_lines |
// |         |           | one_line page_pause print_dup_flag print_size           |
// |         |           | print_date print_time print_seconds print_volume        |
// |         |           | print_subdir print_lib_name print_comment print_category |
// | F+20    | 9         | extraction flags ARC ARK PAK PKA LBR LZH LZS ZIP ZOO    |
// | F+29    | 1         | reserved, written "N", ignored                          |
// | F+30    | 11 words  | max_files max_volumes max_subdirs printer_width         |
// |         |           | page_lines date_style left_margin screen_seg            |
// |         |           | screen_mode screen_rows screen_cols                     |
// | F+52    | 10 words  | reserved, written 0                                     |
// | F+72    | 12 words  | colour_table: 4 styles, 4 foregrounds, 4 backgrounds,   |
// |         |           | each group by colour item (normal, highlight, status,   |
// |         |           | border)                                                 |
// | F+96    | 2 lines   | per exception: name (0-8 characters), extension (0-3)   |
// | end     | 2         | LF LF: an entry with both parts empty ends the list     |
//
// F is 12 plus the 26 macro lines. Nothing follows the end of the list.
// On reading, a word FFFFh and a flag or drive byte FFh look like the end of
// the file, as they did to the original reader.
#include "common/config/config_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

namespace {

const char MAGIC[] = "FDKconfig";

// The 20 flags in file order.
uint16_t* const flag_fields[20] = {
    &config.snow_check,     &config.raw_wanted,    &config.expert_mode,   &config.make_bak,
    &config.lib_comments,   &config.pf_ibm_layout, &config.colour_wanted, &config.truncate_lines,
    &config.one_line,       &config.page_pause,    &config.print_dup_flag, &config.print_size,
    &config.print_date,     &config.print_time,    &config.print_seconds, &config.print_volume,
    &config.print_subdir,   &config.print_lib_name, &config.print_comment, &config.print_category,
};

// The 11 numbers in file order.
uint16_t* const number_fields[11] = {
    &config.max_files,  &config.max_volumes, &config.max_subdirs, &config.printer_width,
    &config.page_lines, &config.date_style,  &config.left_margin, &config.screen_seg,
    &config.screen_mode, &config.screen_rows, &config.screen_cols,
};

// One byte of a drive letter or flag; -1 at the end of the file (or FFh).
int get_byte(HostFile* f)
{
    int c = host_getc(f);
    return c == EOF || c == 0xFF ? -1 : c;
}

void set_drive(int d, char letter)
{
    if (config.drive_path[d])
        config.drive_path[d][0] = letter;
    if (config.drive_spec[d])
        config.drive_spec[d][0] = letter;
}

// Everything up to the exception list; false when the file ended (or the
// magic is wrong). Each field is stored as soon as it is read.
bool read_settings(HostFile* f)
{
    if (!fgetline(work_buffer, 10, f) || std::strncmp(work_buffer, MAGIC, 8) != 0)
        return false;

    for (int d = 0; d < 2; ++d) {
        int c = get_byte(f);
        if (c < 0)
            return false;
        set_drive(d, static_cast<char>(c));
    }

    for (char* text : config.macro_text) {
        char line[MACRO_SIZE];
        const bool ok = fgetline(line, MACRO_SIZE, f) != nullptr;
        // Even an unfinished line keeps what was read of it.
        if (text)
            std::memcpy(text, line, MACRO_SIZE);
        if (!ok)
            return false;
    }

    for (uint16_t* field : flag_fields) {
        int c = get_byte(f);
        if (c < 0)
            return false;
        *field = c == 'Y';
        if (field == &config.raw_wanted)
            raw_mode(1);
    }
    for (LibraryType& t : config.lib_types) {
        int c = get_byte(f);
        if (c < 0)
            return false;
        t.extract = c == 'Y';
    }
    host_getc(f);  // reserved; an early end shows at the next read

    for (uint16_t* field : number_fields) {
        int w = getword(f);
        if (w < 0)
            return false;
        *field = static_cast<uint16_t>(w);
        if (field == &config.date_style)
            set_date_order();
    }
    for (int i = 0; i < 10; ++i)
        if (getword(f) < 0)
            return false;

    // One block: any value is a colour, FFFFh included; words read whole
    // before an early end keep their new values.
    unsigned char block[24];
    const std::size_t got = host_read(f, block, sizeof block);
    for (std::size_t i = 0; i + 1 < got; i += 2)
        config.colour_table[i / 2] = static_cast<uint16_t>(block[i] | block[i + 1] << 8);
    if (got != sizeof block)
        return false;
    scr_colours(1);
    scr_attr(COLOUR_NORMAL);
    return true;
}

enum ListResult { LIST_DONE, LIST_EOF, LIST_NO_MEMORY };

// The exception list; entries keep file order, those read before a failure stay.
ListResult read_exceptions(HostFile* f)
{
    free_list(config.exceptions);
    config.exceptions = nullptr;
    filespec** tail = &config.exceptions;
    for (;;) {
        char name[9], ext[4];
        if (!fgetline(name, sizeof name, f) || !fgetline(ext, sizeof ext, f))
            return LIST_EOF;
        if (!name[0] && !ext[0])
            return LIST_DONE;
        filespec* entry = new (std::nothrow) filespec{};
        if (!entry)
            return LIST_NO_MEMORY;
        std::memcpy(entry->name, name, sizeof name);
        std::memcpy(entry->ext, ext, sizeof ext);
        *tail = entry;
        tail = &entry->next;
    }
}

void read_failed(const char* name)
{
    config.screen_mode = static_cast<uint16_t>(start_mode);
    config.screen_seg = static_cast<uint16_t>(start_seg);
    scr_clear();
    message_f(MSG_NOWAIT, "\nError reading configuration file %s", name);
    message("possibly created by a previous version of FILEDECK?", MSG_SILENT);
}

int put_flag(uint16_t value, HostFile* f)
{
    return host_putc(value ? 'Y' : 'N', f) == EOF ? -1 : 0;
}

// An entry whose name and extension are both empty would read back as the
// end of the list and cut off every entry after it; it cannot be stored.
bool storable(const filespec* e)
{
    return e->name[0] || e->ext[0];
}

// Every write in file order; false at the first that fails.
bool write_all(HostFile* f)
{
    if (fputline(MAGIC, f) < 0)
        return false;
    for (int d = 0; d < 2; ++d) {
        const char letter = config.drive_path[d] ? config.drive_path[d][0] : 'A';
        if (host_putc(static_cast<unsigned char>(letter), f) == EOF)
            return false;
    }
    for (const char* text : config.macro_text)
        if (fputline(text ? text : "", f) < 0)
            return false;
    for (uint16_t* field : flag_fields)
        if (put_flag(*field, f) < 0)
            return false;
    for (const LibraryType& t : config.lib_types)
        if (put_flag(t.extract, f) < 0)
            return false;
    if (host_putc('N', f) == EOF)
        return false;
    for (uint16_t* field : number_fields)
        if (putword(*field, f) < 0)
            return false;
    for (int i = 0; i < 10; ++i)
        if (putword(0, f) < 0)
            return false;
    for (uint16_t c : config.colour_table)
        if (putword(c, f) < 0)
            return false;
    for (const filespec* e = config.exceptions; e; e = e->next)
        if (storable(e) && (fputline(e->name, f) < 0 || fputline(e->ext, f) < 0))
            return false;
    return putword(0x0A0A, f) == 0;
}

}  // namespace

int getconf(const char* name)
{
    if (!name || check_drive(name) != 0)
        return 1;
    HostFile* f = host_open(name, "rb");
    if (!f) {
        message_f(MSG_SILENT, "Configuration file %s not found.\nConfiguration unchanged", name);
        return 1;
    }
    if (!read_settings(f)) {
        read_failed(name);
        host_close(f);
        return 1;
    }
    switch (read_exceptions(f)) {
    case LIST_DONE:
        host_close(f);
        scr_clear();
        out_text("Configuration initialized from file ");
        out_line(name);
        return 0;
    case LIST_EOF:
        read_failed(name);
        break;
    case LIST_NO_MEMORY:
        message("Out of memory in getconf", MSG_PLAIN);
        break;
    }
    host_close(f);
    return 1;
}

void putconf(const char* name)
{
    if (!name || blank_in_name(name) || check_drive(name) != 0)
        return;
    HostFile* f = host_create_replacing(name, "wb");
    if (!f) {
        message_f(MSG_PLAIN, "Unable to open %s, configuration info not saved", name);
        return;
    }
    if (!write_all(f)) {
        // The temporary goes; the configuration saved before stays.
        host_abandon(f);
        message("Error writing configuration file", MSG_PLAIN);
        return;
    }
    // The close puts the new file in place; if that fails nothing was saved.
    if (host_close(f) != 0)
        message("Error writing configuration file", MSG_PLAIN);
}
