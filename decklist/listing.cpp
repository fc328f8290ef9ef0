// The page engine: entries are formatted line by line into the columns of
// an in-memory page, and the page is printed when it is full.
//
// A page has out_lines lines: header_lines full-width header lines (title,
// or a cover's label, date and comments), then print_columns columns side by
// side; column k of a row starts at k x (col_width + 2). Every column line
// is held in col_width + 1 bytes: a line is formatted at its full length
// first and cut to col_width when it ends, so a long subdirectory or
// library name never reaches past its column.
#include "decklist/listing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "decklist/startup.h"
#include "decklist/titles.h"

unsigned blank_lines = 0;
int print_aborted = 0;

namespace {

// One print's values.
int kind = LISTING_COLUMNS;
int to_screen = 0;
unsigned col_width = 0;
unsigned columns_started = 0;
unsigned line = 0;          // lines used in the current column, header lines included
unsigned header_lines = 0;

// The page: out_lines header lines of out_width + 1 bytes, then for each
// column out_lines lines of col_width + 1 bytes (only the lines below the
// header are used).
std::unique_ptr<char[]> page;
std::size_t header_bytes = 0, column_bytes = 0;
unsigned column = 0;        // the current column on the page
unsigned row = 0;           // the next line of it to be written
std::string text;           // the line being formatted, before it is cut

// Fixed widths of an entry (see room_needed).
unsigned entry_width = 0, entry_width_without_volume = 0;

char* header_line(unsigned i) { return page.get() + i * std::size_t{out_width + 1}; }

char* cell(unsigned k, unsigned r)
{
    return page.get() + header_bytes + k * column_bytes + r * std::size_t{col_width + 1};
}

unsigned rows() { return out_lines - header_lines; }

void add(const char* format, ...) __attribute__((format(printf, 1, 2)));
void add(const char* format, ...)
{
    char piece[600];
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n > 0)
        text.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
}

// Ends the line being formatted: it goes into the current column cut to
// col_width; a line below the page is not kept.
void end_line()
{
    if (row < rows()) {
        std::size_t n = std::min<std::size_t>(text.size(), col_width);
        std::memcpy(cell(column, row), text.data(), n);
        cell(column, row)[n] = '\0';
    }
    ++row;
    text.clear();
}

void add_header(const std::string& s)
{
    if (header_lines >= out_lines)
        return;
    std::size_t n = std::min<std::size_t>(s.size(), out_width);
    std::memcpy(header_line(header_lines), s.data(), n);
    header_line(header_lines)[n] = '\0';
    ++header_lines;
}

std::string header_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string header_text(const char* format, ...)
{
    char buf[600];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

unsigned volume_of(const FileRecord& f) { return f.volume & ~LIBRARY_MEMBER; }

const FileRecord& library_of(const FileRecord& f)
{
    return (f.volume & LIBRARY_MEMBER) ? files[f.parent] : f;
}

const char* subdir_of(const FileRecord& lib)
{
    const char* s = lib.parent < ns ? subdir_name[lib.parent] : nullptr;
    return s ? s : "";
}

// ---------------------------------------------------------------- pages

bool cover_pauses()
{
    return printer.cover_advance.count() == 1 && printer.cover_advance.data()[0] == 0;
}

void cover_border(unsigned char left, unsigned char right)
{
    out_blanks(static_cast<int>(out_margin), to_screen);
    out_char(left, to_screen);
    for (unsigned i = 0; i < out_width + 2; ++i)
        out_char(printer.box_top, to_screen);
    out_char(right, to_screen);
    out_newline(to_screen);
}

// Writes the current page. Stops after a row when the output failed or the
// user asked to abort (print_aborted).
void print_page(unsigned started)
{
    if (started > static_cast<unsigned>(print_columns)) {
        if (config.page_pause || (kind == LISTING_COVERS && cover_pauses())) {
            if (out_dest == 'P')
                ready_printer();
        } else if (kind != LISTING_COVERS) {
            out_char('\f', to_screen);
        }
    }
    const bool box = kind == LISTING_COVERS;
    const bool right_edge = box && printer.box_side != ' ';
    if (box)
        cover_border(printer.box_upper_left, printer.box_upper_right);
    if (want_headers) {
        for (unsigned i = 0; i < header_lines; ++i) {
            out_blanks(static_cast<int>(out_margin), to_screen);
            if (box) {
                out_char(printer.box_side, to_screen);
                out_char(' ', to_screen);
            }
            out_field(static_cast<int>(out_width), header_line(i), to_screen);
            if (right_edge) {
                out_char(' ', to_screen);
                out_char(printer.box_side, to_screen);
            }
            out_newline(to_screen);
        }
    }
    for (unsigned r = 0; r < rows(); ++r) {
        out_blanks(static_cast<int>(out_margin), to_screen);
        if (box) {
            out_char(printer.box_side, to_screen);
            out_char(' ', to_screen);
        }
        int last = -1;
        for (int k = print_columns - 1; k >= 0 && last < 0; --k)
            if (*cell(static_cast<unsigned>(k), r))
                last = k;
        unsigned at = 0;
        for (int k = 0; k <= last; ++k) {
            unsigned start = static_cast<unsigned>(k) * (col_width + 2);
            if (k > 0)
                out_blanks(static_cast<int>(start - at), to_screen);
            const char* s = cell(static_cast<unsigned>(k), r);
            out_text(s, to_screen);
            at = start + static_cast<unsigned>(std::strlen(s));
        }
        if (right_edge) {
            out_blanks(static_cast<int>(out_width + 1 - at), to_screen);
            out_char(printer.box_side, to_screen);
        }
        out_newline(to_screen);
        if (output_failed())
            return;
        if (stop_check(STOP_BOTTOM_LINE)) {
            print_aborted = 1;
            return;
        }
    }
    if (box) {
        cover_border(printer.box_lower_left, printer.box_lower_right);
        if (!to_screen && !cover_pauses())
            for (int i = 0; i < printer.cover_advance.count(); ++i)
                out_char(printer.cover_advance.data()[i], to_screen);
    }
}

// The comments that head a cover: those of the disk's comment entries from
// `position` onwards, up to the first one without a comment.
std::vector<const char*> cover_comments(unsigned disk, unsigned position)
{
    std::vector<const char*> found;
    for (unsigned j = position; j < selection_count; ++j) {
        const FileRecord& f = files[selection[j]];
        if (volume_of(f) != disk || f.parent != 0)
            break;
        if (f.name[0])
            continue;
        if (!f.comment)
            break;
        found.push_back(f.comment);
    }
    return found;
}

// The header of a cover: label and space, date indexed and counts, then the
// comments of the disk's comment entries from `position` onwards.
void cover_title(unsigned disk, unsigned position)
{
    const VolumeRecord& v = volumes[disk];
    add_header(header_text("%11s  %ldK, %ldK free", v.label, static_cast<long>(v.total_bytes / 1000),
                           static_cast<long>(v.free_bytes / 1000)));
    DateParts d = date_parts(v.date_indexed);
    std::string date =
        config.date_style == 3
            ? header_text("%2u-%.3s-%2u", d.part[1], month_of(d.part[0]), d.part[2])
            : header_text("%u/%2u/%2u", d.part[date_first], d.part[date_second], d.part[date_third]);
    date += header_text("  %d files", v.file_count);
    if (v.subdir_count > 0)
        date += header_text(",  %d subdirs", v.subdir_count);
    add_header(date);
    add_header("");
    for (const char* comment : cover_comments(disk, position)) {
        add_header(comment);
        add_header("");
    }
}

void listing_title()
{
    const bool wide = out_width >= 80;
    add_header(header_text("%-*s Listing %2d:%02d  %s %d, %-*dpage %d", wide ? 8 : 2,
                           database_title_name().c_str(), start_time.hour, start_time.minute,
                           month_of(static_cast<unsigned>(start_date.month)), start_date.day,
                           wide ? 18 : 10, start_date.year,
                           static_cast<int>(columns_started / static_cast<unsigned>(print_columns) + 1)));
    if (kind == LISTING_BACKUPS)
        add_header(header_text("        Files on %s without current backups", volumes[checked_disk].label));
}

void column_heading()
{
    text = "  File name ";
    if (config.print_dup_flag)
        text += " ";
    if (config.print_size)
        text += "    Size";
    if (config.print_date && config.print_time && config.print_seconds)
        text += "     Last updated   ";
    else if (config.print_date && config.print_time)
        text += "    Last updated ";
    else if (config.print_date)
        text += "   Updated";
    if (config.print_date && config.date_style == 3)
        text += " ";
    if (config.print_volume)
        text += "  Disk volume";
    if (config.print_subdir)
        text += " Subdirectory";
    end_line();
}

// Begins the next column; prints the page and begins a new one when the
// page is full or a new cover is wanted.
void next_column(unsigned disk, int new_cover, unsigned position)
{
    unsigned index = columns_started % static_cast<unsigned>(print_columns);
    line = 0;
    if (index == 0 || new_cover) {
        if (columns_started > 0)
            print_page(columns_started);
        if (new_cover) {
            index = 0;
            columns_started = static_cast<unsigned>(print_columns);
        }
        header_lines = 0;
        std::memset(page.get(), 0, header_bytes + column_bytes * static_cast<unsigned>(print_columns));
        if (want_headers) {
            if (kind == LISTING_COVERS)
                cover_title(disk, position);
            else
                listing_title();
        }
    }
    column = index;
    row = 0;
    line += header_lines;
    ++columns_started;
    if (kind != LISTING_COVERS && want_headers) {
        column_heading();
        ++line;
    }
}

// ---------------------------------------------------------------- entries

// The fixed widths of an entry: without the volume (formatting of comment
// entries) and with it (the room rule).
void entry_widths()
{
    unsigned w = kind == LISTING_COVERS ? 15 : 13;
    if (config.print_dup_flag)
        w += 1;
    if (config.print_size)
        w += 8;
    if (config.print_date)
        w += config.date_style == 3 ? 11 : 10;
    if (config.print_time)
        w += config.print_seconds ? 10 : 7;
    entry_width_without_volume = w - 1;
    if (config.print_volume)
        w += 12;
    entry_width = w;
}

// Where an entry's comment and category go.
struct Room {
    bool comment, category;          // printed at all
    bool comment_own, category_own;  // on a line of their own
};

// Where an entry's comment and category go; the lines of their own they
// take are added to *own.
Room place_entry(const FileRecord& f, const FileRecord& lib, unsigned* own_lines)
{
    Room r{};
    unsigned sum = entry_width;
    if (config.print_subdir)
        sum += static_cast<unsigned>(std::strlen(subdir_of(lib))) + 1;
    if (config.print_lib_name && (f.volume & LIBRARY_MEMBER))
        sum += static_cast<unsigned>(std::strlen(lib.name)) + 6 + (config.print_subdir ? 0 : 2);
    auto place = [&sum, own_lines](const char* s, unsigned extra, bool* own) {
        unsigned len = static_cast<unsigned>(std::strlen(s));
        *own = !config.one_line || (!config.truncate_lines && sum + len + extra > col_width);
        if (*own) {
            ++*own_lines;
            sum = len + extra;
        } else {
            sum += len + extra;
        }
    };
    // An empty comment line in the database is a comment all the same.
    r.comment = config.print_comment && f.comment;
    if (r.comment)
        place(f.comment, 2, &r.comment_own);
    r.category = config.print_category && f.category;
    if (r.category)
        place(f.category, 4, &r.category_own);
    return r;
}

Room room_needed(const FileRecord& f, const FileRecord& lib)
{
    unsigned own = 0;
    Room r = place_entry(f, lib, &own);
    line += own;
    return r;
}

void format_entry(const FileRecord& f, const FileRecord& lib, const FileRecord* prev, const Room& r)
{
    const VolumeRecord& vol = volumes[volume_of(f)];
    if (f.name[0]) {
        if (kind == LISTING_COVERS)
            text += "  ";
        add("%-9s%-3s", f.name, f.ext);
        if (config.print_dup_flag)
            text += prev && std::strcmp(prev->name, f.name) == 0 && std::strcmp(prev->ext, f.ext) == 0
                        ? "*"
                        : " ";
        if (config.print_size)
            add("%8ld", static_cast<long>(f.size));
        if (config.print_date) {
            DateParts d = date_parts(f.date);
            if (config.date_style == 3)
                add("  %2u-%.3s-%2u", d.part[1], month_of(d.part[0]), d.part[2]);
            else
                add("  %2u/%2u/%2u", d.part[date_first], d.part[date_second], d.part[date_third]);
        }
        if (config.print_time) {
            add("  %2u:%02u", (f.time >> 11) & 31u, (f.time >> 5) & 63u);
            if (config.print_seconds)
                add(":%02u", 2 * (f.time & 31u));
        }
    } else {
        int n = static_cast<int>(entry_width_without_volume);
        if (f.parent != 0) {
            const char* name = subdir_of(lib);
            bool written = false;
            if (static_cast<int>(std::strlen(name)) + 12 < n || config.print_subdir) {
                text += "Subdirectory";
                n -= 12;
                written = true;
            }
            if (!config.print_subdir) {
                if (written) {
                    text += " ";
                    --n;
                }
                add("%-*.*s", n, n, name);
                n = 0;
            }
        } else {
            bool written = false;
            if (n > 23 || config.print_volume) {
                text += "Volume label";
                n -= 12;
                written = true;
            }
            if (!config.print_volume) {
                if (written) {
                    text += " ";
                    --n;
                }
                add("%-*.*s", n, n, vol.label);
                n = 0;
            }
        }
        text.append(static_cast<std::size_t>(n > 0 ? n : 0), ' ');
    }
    if (config.print_volume)
        add("  %-11s", vol.label);
    if (config.print_subdir)
        add(" %s", subdir_of(lib));
    if (config.print_lib_name && (f.volume & LIBRARY_MEMBER)) {
        if (!config.print_subdir)
            text += "  ";
        add("[%s.%s]", lib.name, lib.ext);
    }

    // What fits of a comment or category after c characters: its length, cut
    // so the line ends at col_width.
    auto printable = [](int c, int len, int extra) {
        return c + len + extra > static_cast<int>(col_width) ? static_cast<int>(col_width) - (c + extra)
                                                              : len;
    };
    int c = static_cast<int>(text.size());
    if (r.comment) {
        if (r.comment_own) {
            end_line();
            c = 0;
        }
        int len = static_cast<int>(std::strlen(f.comment));
        int n = printable(c, len, 2);
        if (n > 0)
            add("  %.*s", n, f.comment);
        c += len + 2;
    }
    if (r.category) {
        if (r.category_own) {
            end_line();
            c = 0;
        }
        int len = static_cast<int>(std::strlen(f.category));
        int n = printable(c, len, 4);
        if (n > 0)
            add("  (%.*s)", n, f.category);
    }
    end_line();
}

// Backup report: for each selection position, the first position after it
// whose file is not on the checked disk (selection_count when none).
std::vector<unsigned> next_elsewhere()
{
    std::vector<unsigned> next(selection_count + 1, selection_count);
    for (unsigned j = selection_count; j-- > 0;)
        next[j] = j + 1 < selection_count && volume_of(files[selection[j + 1]]) == checked_disk
                      ? next[j + 1]
                      : j + 1;
    return next;
}

// A file has a current backup when the newest copy on another disk (the
// first entry after the checked disk's in the report's order) has the same
// name and extension and a later date, or the same date and a time not
// earlier.
bool backed_up(const FileRecord& f, unsigned other)
{
    if (other >= selection_count)
        return false;
    const FileRecord& o = files[selection[other]];
    if (std::strcmp(o.name, f.name) != 0 || std::strcmp(o.ext, f.ext) != 0)
        return false;
    return o.date > f.date || (o.date == f.date && o.time >= f.time);
}

// ---------------------------------------------------------------- dialogues

// The selection and order of kind's entries; false when abandoned.
bool choose_entries()
{
    if (kind == LISTING_COLUMNS) {
        if (select_files() || sort_files(0))
            return false;
        sort_count = 1;
    } else if (kind == LISTING_BACKUPS) {
        out_text("Enter name (no wildcards) of disk to check for backups: ");
        char* name = getname(12, 1);
        if (!name)
            return false;
        char label[12];
        std::snprintf(label, sizeof label, "%-11s", name);
        std::free(name);
        unsigned v = 0;
        while (v < nv && std::strcmp(volumes[v].label, label) != 0)
            ++v;
        if (v == nv) {
            message("Disk not found in database", MSG_PLAIN);
            return false;
        }
        checked_disk = v;
        backup_check = 1;
        if (select_files())
            return false;
        const int keys[] = {1, 2, 11, 6}, dirs[] = {1, 1, 1, -1};
        std::memcpy(sort_keys, keys, sizeof keys);
        std::memcpy(sort_dirs, dirs, sizeof dirs);
        sort_count = 4;
        sort_files(1);
        sort_keys[0] = 0;
    } else {
        if (select_disks())
            return false;
        sort_count = 2;
        sort_keys[0] = 3;
        sort_keys[1] = 4;
        sort_dirs[0] = sort_dirs[1] = 1;
        if (sort_files(2))
            return false;
        if (sort_count > 3)
            sort_count = 3;
    }
    return true;
}

// The layout of the page from the printer's (or the cover's) width, margin
// and length; false when no column fits.
bool fix_layout()
{
    if (kind == LISTING_COVERS) {
        out_lines = printer.cover_length >= 2 ? printer.cover_length - 2u : 0u;
        out_margin = printer.cover_margin;
        out_width = printer.cover_width >= 4 ? printer.cover_width - 4u : 0u;
    } else {
        out_lines = config.page_lines;
        out_margin = config.left_margin;
        out_width = config.printer_width;
    }
    if (print_columns < 1 || out_width <= out_margin || out_lines < 1)
        return false;
    out_width -= out_margin;
    unsigned m = (out_width + 2) / static_cast<unsigned>(print_columns);
    if (m < 3)
        return false;
    col_width = m - 2;
    out_width = m * static_cast<unsigned>(print_columns) - 2;
    return true;
}

// The lines a column must hold so that no entry is lost: the page's header
// lines and headings, and the tallest entry to be printed (its comment and
// its category each on a line of their own where they do not fit on the
// entry's line). A cover's header is tallest on the first cover of the disk
// with the most comments.
unsigned lines_needed()
{
    entry_widths();
    unsigned needed = 1;
    for (unsigned j = 0; j < selection_count; ++j) {
        const FileRecord& f = files[selection[j]];
        if (kind == LISTING_COVERS && !f.name[0] && f.parent == 0)
            continue;
        if (kind == LISTING_BACKUPS && (volume_of(f) != checked_disk || !f.name[0]))
            continue;
        unsigned own = 0;
        place_entry(f, library_of(f), &own);
        needed = std::max(needed, 1 + own);
    }
    if (!want_headers)
        return needed;
    if (kind != LISTING_COVERS)
        return needed + (kind == LISTING_BACKUPS ? 2 : 1) + 1;  // title lines and headings
    std::size_t most = 0;
    for (unsigned j = 0; j < selection_count; ++j) {
        const unsigned disk = volume_of(files[selection[j]]);
        if (j == 0 || volume_of(files[selection[j - 1]]) != disk)
            most = std::max(most, cover_comments(disk, j).size());
    }
    return needed + 3 + 2 * static_cast<unsigned>(most);
}

// The page buffer at the size the design gives it; false when the memory
// is not there.
bool allocate_page()
{
    header_bytes = std::size_t{out_width + 1} * out_lines;
    column_bytes = std::size_t{col_width + 1} * out_lines;
    const std::size_t size = header_bytes + column_bytes * static_cast<unsigned>(print_columns);
    if (static_cast<long long>(size) > host_memory_available())
        return false;
    page.reset(new (std::nothrow) char[size]);
    return page != nullptr;
}

// The print itself, once the entries and the destination are chosen.
// False when the output failed.
bool print_entries()
{
    print_aborted = 0;
    columns_started = 0;
    line = 0;
    if (out_dest == 'P')
        ready_printer();
    if (want_headers && !to_screen) {
        const auto& init = kind == LISTING_COVERS ? printer.cover_init : printer.listing_init;
        for (int i = 0; i < init.count(); ++i)
            out_char(init.data()[i], to_screen);
    }
    next_column(volume_of(files[selection[0]]), 0, 0);
    if (output_failed())
        return false;

    entry_widths();
    std::vector<unsigned> elsewhere;
    if (kind == LISTING_BACKUPS)
        elsewhere = next_elsewhere();
    unsigned prev = 0xFFFF;
    for (unsigned j = 0; j < selection_count; ++j) {
        const FileRecord& f = files[selection[j]];
        const unsigned v = volume_of(f);
        if (kind == LISTING_COVERS && !f.name[0] && f.parent == 0)
            continue;
        if (kind == LISTING_BACKUPS && (v != checked_disk || !f.name[0] || backed_up(f, elsewhere[j])))
            continue;
        const FileRecord& lib = library_of(f);
        int new_cover = 0;
        if (group_changed(prev, selection[j])) {
            if (kind == LISTING_COVERS && volume_of(files[prev]) != v) {
                new_cover = 1;
                for (; line < out_lines; ++line)
                    ++row;
            } else {
                for (unsigned i = 0; i < blank_lines && line < out_lines; ++i, ++line)
                    ++row;
            }
        }
        ++line;
        Room r = room_needed(f, lib);
        if (line > out_lines) {
            // A new cover looks for the disk's comments from the disk's first
            // entry: its comment entries are passed over above and may stand
            // before the first entry printed.
            unsigned from = j;
            if (new_cover)
                while (from > 0 && volume_of(files[selection[from - 1]]) == v)
                    --from;
            next_column(v, new_cover, from);
            line += 1 + r.comment_own + r.category_own;
            if (output_failed())
                return false;
        }
        if (print_aborted)
            break;
        format_entry(f, lib, prev == 0xFFFF ? nullptr : &files[prev], r);
        prev = selection[j];
    }
    if (!print_aborted) {
        print_page(columns_started);
        if (output_failed())
            return false;
    }
    if (to_screen) {
        if (!config.expert_mode)
            wait_main_menu();
        out_file = host_stdout();
        return true;
    }
    if (want_headers)
        for (int i = 0; i < printer.deinit.count(); ++i)
            out_char(printer.deinit.data()[i], to_screen);
    return end_output() == 0;
}

}  // namespace

void print_listing(int which)
{
    kind = which;
    if (!fix_layout()) {
        message_f(MSG_PLAIN, "Page too narrow for %d columns", print_columns);
        return;
    }
    if (!allocate_page()) {
        message("Not enough memory to format page", MSG_PLAIN);
        return;
    }
    backup_check = 0;
    if (choose_entries() && choose_output(0, 0, 0) == 0) {
        const unsigned needed = lines_needed();
        if (out_lines < needed) {
            // A cover's length counts its box too.
            end_output();
            message_f(MSG_PLAIN, "Page too short: %u lines needed",
                      kind == LISTING_COVERS ? needed + 2 : needed);
            page.reset();
            return;
        }
        to_screen = out_dest == 'S';
        const int key = sort_keys[0];
        blank_lines = key == 2 || key == 3 || key == 4 || key == 7 ? 1 : 0;
        if (key != 0 && !to_screen && kind != LISTING_BACKUPS) {
            out_text("How many blank lines do you want when first sort key changes? ");
            blank_lines = static_cast<unsigned>(get_number(blank_lines));
        }
        if (!print_entries())
            output_error(MSG_BOTTOM);
    }
    page.reset();
}
