// The volume listing. The order table holds the volume indices in printing
// order; bit 15 of an entry marks the first volume of a page, so the screen
// can page backwards by finding the marks again.
#include "decklist/vollist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/output.h"
#include "decklist/sort.h"
#include "decklist/startup.h"
#include "decklist/titles.h"

int vol_order = 0;

namespace {

enum { UNSORTED = 'U' - '0' };
constexpr uint16_t PAGE_START = 0x8000;
constexpr uint16_t NO_COMMENT = 0xFFFF;

// vol_header's answers.
enum { GO_ON = 0, PAGE_BACK = 1, QUIT = -1, FROM_TOP = -2 };

const char* const SORT_QUESTION =
    "\nAvailable sorting options:\n   \f0\t - volume name\n   \f1\t - free space\n"
    "   \f2\t - date indexed\n   \fU\t - unsorted\nEnter option 0,1,2,U, ";
const char* const HEADINGS = "Volume     bytes free   bytes total   files   subdirs   indexed   bootable";
const char* const OUTPUT_ERROR = "Output error (full disk?)";

// One listing's state.
uint16_t* order = nullptr;       // nv entries
// The comment map: for each volume the file index of its comment entry. A
// table of its own, so every volume has its entry whatever the other
// tables hold.
uint16_t* comment_of = nullptr;
int vol_page = 1;                // page number of the next page header
int shown_before = 0;            // a page header has been written

// The screen's paging question before a page; the answer as vol_header's.
int paging_key(int* page)
{
    scr_hilite(*page > 2 ? "---PgUp/" : "---Top, ");
    scr_hilite("PgDn or Q for main menu---");
    scr_cursor();
    for (;;) {
        switch (get_key()) {
        case KEY_PGDN:
            return GO_ON;
        case KEY_PGUP:
            if (*page > 2) {  // there is no page before the first
                *page -= 2;
                return PAGE_BACK;
            }
            break;
        case KEY_HOME:
            *page = 1;
            return FROM_TOP;
        case 'Q':
        case 'q':
            return QUIT;
        default:
            break;
        }
    }
}

// Begins a page: the paging question on the screen, then the title and the
// headings. line counts the lines of the page written so far.
int vol_header(int to_screen, int* page, int* line)
{
    *line = 2;
    if (!want_headers)
        return GO_ON;
    if (out_dest == 'P' && (*page == 1 || config.page_pause))
        ready_printer();
    int result = GO_ON;
    if (to_screen && shown_before) {
        result = paging_key(page);
        if (result == QUIT)
            return QUIT;
    }
    shown_before = 1;
    const std::string title = database_loaded ? database_title_name() : std::string("FILEDECK");
    scr_clear(to_screen);
    if (!to_screen && *page > 1 && !config.page_pause)
        out_char('\f', 0);
    out_blanks(static_cast<int>(out_margin) + 8, to_screen);
    out_text(title.c_str(), to_screen);
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, " Volume Listing %d:%02d  %s %d, %d          page %d",
                  start_time.hour, start_time.minute, month_of(static_cast<unsigned>(start_date.month)),
                  start_date.day, start_date.year, *page);
    out_text(work_buffer, to_screen);
    out_newline(to_screen);
    out_blanks(static_cast<int>(out_margin) + 2, to_screen);
    out_text(HEADINGS, to_screen);
    out_newline(to_screen);
    ++*page;
    return result;
}

// The position from which the loop's next step prints the page before the
// one that ends just before position (-1: from the first volume).
long page_back(long position)
{
    long p = position - 1;
    while (p > 0 && !(order[p] & PAGE_START))
        --p;
    if (p <= 0)
        return -1;
    --p;
    while (p > 0 && !(order[p] & PAGE_START))
        --p;
    return p - 1;
}

// The volume line without its comments.
void volume_line(const VolumeRecord& v, int to_screen)
{
    const DateParts d = date_parts(v.date_indexed);
    if (export_mode) {
        // The label is always quoted; a quote inside it is doubled so the
        // field still reads back as one.
        out_char('"', to_screen);
        for (const char* p = v.label; *p; ++p) {
            if (*p == '"')
                out_char('"', to_screen);
            out_char(*p, to_screen);
        }
        out_char('"', to_screen);
        const unsigned long numbers[] = {v.free_bytes,   v.total_bytes,     v.file_count,
                                         v.subdir_count, d.part[date_first], d.part[date_second],
                                         d.part[date_third]};
        for (unsigned long n : numbers) {
            out_char(field_sep, to_screen);
            std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%lu", n);
            out_text(work_buffer, to_screen);
        }
        out_char(field_sep, to_screen);
        out_char(v.bootable, to_screen);
        return;
    }
    if (config.date_style == 3)
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%11s%11lu%13lu%9d%9d%6d-%.3s-%2d     %c", v.label,
                      static_cast<unsigned long>(v.free_bytes), static_cast<unsigned long>(v.total_bytes),
                      v.file_count, v.subdir_count, d.part[1], month_of(d.part[0]), d.part[2], v.bootable);
    else
        std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%11s%11lu%13lu%9d%9d%6d/%2d/%2d      %c", v.label,
                      static_cast<unsigned long>(v.free_bytes), static_cast<unsigned long>(v.total_bytes),
                      v.file_count, v.subdir_count, d.part[date_first], d.part[date_second],
                      d.part[date_third], v.bootable);
    out_text(work_buffer, to_screen);
}

// Where the comment and the category of a volume's comment entry go.
struct Placement {
    bool comment_alone = false, category_alone = false;
    int extra_lines = 0;
};

Placement place(const FileRecord* entry)
{
    Placement p;
    if (!entry)
        return p;
    unsigned long sum = out_margin + 74;
    if (entry->comment) {
        const unsigned long length = std::strlen(entry->comment);
        sum += length + 2;
        if (sum > out_width) {
            p.comment_alone = true;
            ++p.extra_lines;
            sum = length + out_margin + 5;
        }
    }
    if (entry->category) {
        sum += std::strlen(entry->category) + 4;
        if (sum > out_width) {
            p.category_alone = true;
            ++p.extra_lines;
        }
    }
    return p;
}

void comment_fields(const FileRecord* entry, const Placement& p, int to_screen)
{
    if (export_mode) {
        // Every export line has the same fields, empty ones included.
        if (entry && entry->comment)
            put_field(entry->comment, to_screen);
        else
            out_char(field_sep, to_screen);
        if (entry && entry->category)
            put_field(entry->category, to_screen);
        else
            out_char(field_sep, to_screen);
        return;
    }
    if (!entry)
        return;
    if (entry->comment) {
        if (p.comment_alone) {
            out_newline(to_screen);
            out_blanks(static_cast<int>(out_margin) + 3, to_screen);
        }
        out_text("  ", to_screen);
        out_text(entry->comment, to_screen);
    }
    if (entry->category) {
        if (p.category_alone) {
            out_newline(to_screen);
            out_blanks(static_cast<int>(out_margin) + 2, to_screen);
        }
        out_text("  (", to_screen);
        out_text(entry->category, to_screen);
        out_text(")", to_screen);
    }
}

// The sort question; false after ESC.
bool ask_order()
{
    for (;;) {
        out_text(SORT_QUESTION);
        out_text("ESC to abort");
        out_text(": ");
        int key = get_key_echo(0xFF);
        if (key == KEY_ESC)
            return false;
        int option = key - '0';
        if (option == 0 || option == 1 || option == 2 || option == UNSORTED) {
            vol_order = option;
            return true;
        }
        message("Invalid sort option", MSG_NOWAIT);
    }
}

// The comment map: for each volume the last volume comment entry (empty
// name, parent 0, with a comment or a category), or NO_COMMENT.
void map_comments()
{
    for (unsigned i = 0; i < nf; ++i) {
        const FileRecord& f = files[i];
        if (f.name[0] == '\0' && f.parent == 0 && (f.comment || f.category) && f.volume < nv)
            comment_of[f.volume] = static_cast<uint16_t>(i);
    }
}

// How the pages end.
enum Outcome { LISTED, LEFT };

// Prints from position `from` to the end of the order table. LEFT after a
// stop, Q or a write error (the error already shown).
Outcome print_volumes(long from, int to_screen, bool comments)
{
    int line = 2;  // the page begun before
    for (long o = from; o < static_cast<long>(nv); ++o) {
        const unsigned v = order[o] & ~PAGE_START;
        const FileRecord* entry =
            comments && comment_of[v] != NO_COMMENT ? &files[comment_of[v]] : nullptr;
        const Placement p = place(entry);
        line += p.extra_lines + 1;
        if (line > static_cast<int>(out_lines)) {
            order[o] |= PAGE_START;
            switch (vol_header(to_screen, &vol_page, &line)) {
            case FROM_TOP:
                o = -1;
                continue;
            case QUIT:
                return LEFT;
            case PAGE_BACK:
                o = page_back(o);
                continue;
            default:
                break;
            }
            line += 1 + p.extra_lines;
            if (output_failed()) {
                output_error(MSG_PLAIN);
                return LEFT;
            }
        }
        if (stop_check(STOP_CURRENT_LINE))
            return LEFT;
        out_blanks(static_cast<int>(out_margin), to_screen);
        volume_line(volumes[v], to_screen);
        if (comments)
            comment_fields(entry, p, to_screen);
        out_newline(to_screen);
        host_key_ready();  // lets a Ctrl-C typed meanwhile be noticed
        if (output_failed()) {
            output_error(MSG_PLAIN);
            return LEFT;
        }
    }
    return LISTED;
}

// The screen's last page: the End prompt, or the wait when there was one page.
// The position to print from again, or -2 to leave.
long end_prompt()
{
    if (vol_page < 3) {
        wait_main_menu();
        return -2;
    }
    scr_hilite("---End, PgUp or Q for main menu---");
    scr_cursor();
    for (;;) {
        switch (get_key()) {
        case KEY_PGUP:
            vol_page -= 2;
            return page_back(nv) + 1;
        case KEY_HOME:
            vol_page = 1;
            return 0;
        case 'Q':
        case 'q':
            return -2;
        default:
            break;
        }
    }
}

void list_volumes(bool comments, int quick)
{
    out_lines = config.page_lines;
    out_margin = config.left_margin;
    // The printer, a disk file and an export file place comments within the
    // printer's width less the margin, as the listings lay out their lines.
    out_width = config.printer_width > config.left_margin ? config.printer_width - config.left_margin : 0u;
    if (choose_output(quick, 1, 1))
        return;
    const int to_screen = out_dest == 'S';
    vol_page = 1;
    shown_before = 0;
    int line = 0;
    vol_header(to_screen, &vol_page, &line);
    if (output_failed()) {
        output_error(MSG_PLAIN);
        return;
    }
    order[0] |= PAGE_START;
    for (long from = 0; print_volumes(from, to_screen, comments) == LISTED;) {
        if (!to_screen) {
            if (want_headers && !config.page_pause)
                out_text("\f\r", 0);
            if (end_output())
                message(OUTPUT_ERROR, MSG_PLAIN);
            return;
        }
        from = end_prompt();
        if (from < 0)
            return;
        shown_before = 0;
        vol_header(to_screen, &vol_page, &line);
    }
}

}  // namespace

int compare_volumes(const uint16_t* a, const uint16_t* b)
{
    const VolumeRecord& x = volumes[*a & ~PAGE_START];
    const VolumeRecord& y = volumes[*b & ~PAGE_START];
    int first = 0;
    if (vol_order == 1) {
        const auto fx = static_cast<int32_t>(x.free_bytes), fy = static_cast<int32_t>(y.free_bytes);
        first = fx > fy ? -1 : fx < fy ? 1 : 0;  // more free space first
    } else if (vol_order == 2) {
        first = static_cast<int16_t>(y.date_indexed - x.date_indexed);  // newest first
    }
    if (first != 0)
        return first;
    return std::strcmp(x.label, y.label);
}

void vollist(int quick)
{
    if (!quick && !ask_order())
        return;
    // The listing's tables, released however the listing ends.
    struct Tables {
        Tables()
        {
            order = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * nv));
            comment_of = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * nv));
        }
        ~Tables()
        {
            std::free(order);
            std::free(comment_of);
            order = comment_of = nullptr;
        }
    } tables;
    if (!order || !comment_of) {
        message("Out of core in routine vollist", MSG_PLAIN);
        return;
    }
    for (unsigned i = 0; i < nv; ++i) {
        order[i] = static_cast<uint16_t>(i);
        comment_of[i] = NO_COMMENT;
    }
    if (vol_order < 3)
        fdk::qsort(order, nv, compare_volumes);
    bool comments = false;
    if (!quick) {
        out_text("Print comments? (Y/N): ");
        comments = yes_no(0) != 0;
        if (comments)
            map_comments();
    }
    list_volumes(comments, quick);
    end_output();
}
