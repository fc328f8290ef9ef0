// Disk labels. A row of labels is laid out in a buffer of P lines before it
// is printed: label j of a row starts at character j x (W + S) of each line,
// and a row line is R = W x C + S x (C - 1) + 2 characters wide.
//
// Texts go into the row as the printer will show them. A label's text that
// is longer than the label runs on into the next label's room until that
// label's own text covers it; the text of the last label of a row ends its
// line. An empty line ends the line at the label's start only where no other
// label's text can follow it: line 2 of every label and the empty lines of
// the last label.
//
// Nothing is written outside the row: each line keeps one byte beyond its R
// characters for its end, and a text that reaches the end of the row (the
// last label's lines are often wider than the label) is cut there, so the
// last label of a row shows at most W + 2 characters of a line -- what a
// printed line of R characters would show of it anyway. Lines below the
// label's printable length are not written.
#include "decklist/labels.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "decklist/titles.h"

namespace {

// The sample label of the alignment record.
const char* const SAMPLE_TITLE = "FILEDECKSMP   360K, 123K free";
const char* const SAMPLE_DATES[2] = {"01/01/80  222 files, 2 subdirs",
                                     "01-Jan-80  222 files, 2 subdirs"};
const char* const SAMPLE_COMMENT = "Comment about this disk";
const char* const SAMPLE_FILES[2] = {"Filename Ext   123456  01/01/80",
                                     "Filename Ext   123456  01-Jan-80"};

class LabelRow {
public:
    int columns;  // C, at least 1
    int lines;    // P
    int width;    // R

    LabelRow()
    {
        columns = printer.label_columns > 0 ? printer.label_columns : 1;
        lines = printer.label_printable;
        width = printer.label_width * columns + printer.label_separation * (columns - 1) + 2;
        stride_ = static_cast<std::size_t>(width) + 1;
        buffer_ = static_cast<char*>(std::malloc(stride_ * static_cast<std::size_t>(lines) + 1));
    }
    ~LabelRow() { std::free(buffer_); }
    LabelRow(const LabelRow&) = delete;
    LabelRow& operator=(const LabelRow&) = delete;

    bool allocated() const { return buffer_ != nullptr; }

    void clear()
    {
        for (int l = 0; l < lines; ++l) {
            std::memset(line(l), ' ', static_cast<std::size_t>(width));
            line(l)[width] = '\0';
        }
    }

    // Text at label j's place on line l. last: label j ends the row.
    void put(int l, int j, bool last, const char* text)
    {
        if (l < 0 || l >= lines || start(j) >= width)
            return;
        int at = start(j);
        int n = static_cast<int>(strnlen(text, static_cast<std::size_t>(width - at)));
        std::memcpy(line(l) + at, text, static_cast<std::size_t>(n));
        if (last)
            line(l)[at + n] = '\0';
        else if (at + n < width)
            line(l)[at + n] = ' ';
    }

    void put_f(int l, int j, bool last, const char* format, ...) __attribute__((format(printf, 5, 6)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(work_buffer, WORK_BUFFER_SIZE, format, args);
        va_end(args);
        put(l, j, last, work_buffer);
    }

    // Line l of label j is empty: the line ends at the label's start.
    void end_at(int l, int j)
    {
        if (l >= 0 && l < lines && start(j) < width)
            line(l)[start(j)] = '\0';
    }

    // An empty line of label j: it ends the line only for the last label of
    // the row; line 2 ends it always (no label has text there).
    void empty(int l, int j, bool last)
    {
        if (last || l == 2)
            end_at(l, j);
    }

    // Writes the row and the feed to the top of the next row. 1 when
    // out_file reports a write error.
    int print(int to_screen)
    {
        for (int l = 0; l < lines; ++l) {
            out_blanks(static_cast<int>(out_margin), to_screen);
            out_field(width, line(l), to_screen);
            out_newline(to_screen);
        }
        for (int l = lines; l < printer.label_length; ++l)
            out_newline(to_screen);
        return to_screen ? 0 : output_failed();
    }

private:
    char* buffer_;
    std::size_t stride_;

    char* line(int l) { return buffer_ + stride_ * static_cast<std::size_t>(l); }
    int start(int j) const { return j * (printer.label_width + printer.label_separation); }
};

unsigned volume_at(unsigned k) { return files[selection[k]].volume & ~LIBRARY_MEMBER; }

// N: the lines of a label above its label id (all of them without one).
int content_lines(const LabelRow& row)
{
    return printer.label_id && printer.label_id[0] ? row.lines - 2 : row.lines;
}

// Label id, when there is one: an empty line before it where there is room.
int put_label_id(LabelRow& row, int l, int j, bool last)
{
    if (!printer.label_id || !printer.label_id[0])
        return l;
    if (l < row.lines - 1)
        row.empty(l++, j, last);
    if (l < row.lines)
        row.put(l++, j, last, printer.label_id);
    return l;
}

void alignment_record(LabelRow& row)
{
    const int style3 = config.date_style == 3;
    const int n = content_lines(row);
    row.clear();
    for (int j = 0; j < row.columns; ++j) {
        const bool last = j == row.columns - 1;
        row.put(0, j, last, SAMPLE_TITLE);
        row.put(1, j, last, SAMPLE_DATES[style3]);
        row.empty(2, j, last);
        int l = 3;
        if (n > 3) {
            row.put(3, j, last, SAMPLE_COMMENT);
            row.empty(4, j, last);
            l = 5;
        }
        for (; l < n; ++l)
            row.put(l, j, last, SAMPLE_FILES[style3]);
        put_label_id(row, n, j, last);
    }
}

// A date as labels print it: the named format in date style 3 (day, month
// name, year), otherwise the numeric one with the parts in the configured
// order.
std::string label_date(unsigned date, const char* numeric, const char* named)
{
    DateParts d = date_parts(date);
    char text[48];
    if (config.date_style == 3)
        std::snprintf(text, sizeof text, named, d.part[1], month_of(d.part[0]), d.part[2]);
    else
        std::snprintf(text, sizeof text, numeric, d.part[date_first], d.part[date_second],
                      d.part[date_third]);
    return text;
}

// The label of the disk of the entry at *k, at place j of the row; *k moves
// past the files shown.
void put_label(LabelRow& row, unsigned* k, int j, bool last)
{
    const unsigned v = volume_at(*k);
    const VolumeRecord& vol = volumes[v];
    row.put_f(0, j, last, "%11s  %ldK, %ldK free", vol.label, static_cast<long>(vol.total_bytes / 1000),
              static_cast<long>(vol.free_bytes / 1000));
    char counts[48];
    int used = std::snprintf(counts, sizeof counts, "  %d files", vol.file_count);
    if (vol.subdir_count > 0)
        std::snprintf(counts + used, sizeof counts - static_cast<std::size_t>(used), ",  %d subdirs",
                      vol.subdir_count);
    row.put_f(1, j, last, "%s%s", label_date(vol.date_indexed, "%u/%2u/%2u", "%2u-%.3s-%2u").c_str(),
              counts);
    row.empty(2, j, last);

    const int n = content_lines(row);
    int l = 3;
    bool commented = false;
    for (unsigned p = *k; l < n && p < selection_count && volume_at(p) == v; ++p) {
        const FileRecord& f = files[selection[p]];
        if (f.name[0] == '\0' && f.comment) {
            row.put_f(l++, j, last, "%.*s", static_cast<int>(printer.label_width), f.comment);
            commented = true;
        }
    }
    if (commented)
        row.empty(l++, j, last);

    for (; l < n && *k < selection_count; ++l, ++*k) {
        const FileRecord& f = files[selection[*k]];
        if (volume_at(*k) != v || f.name[0] == '\0')
            break;
        row.put_f(l, j, last, "%-9s%-3s %8ld%s", f.name, f.ext, static_cast<long>(f.size),
                  label_date(f.date, "  %2u/%2u/%2u", "  %2u-%.3s-%2u").c_str());
    }
    l = put_label_id(row, l, j, last);
    if (last)
        for (; l < row.lines; ++l)
            row.empty(l, j, last);
}

}  // namespace

void print_labels()
{
    if (getprint())
        return;
    LabelRow row;
    if (!row.allocated()) {
        message("Not enough memory to print labels", MSG_SILENT);
        return;
    }
    if (select_disks())
        return;
    out_margin = printer.label_margin;
    if (choose_output(0, 0, 0))
        return;
    const int keys[] = {3, 5, 1, 2, 4}, dirs[] = {1, -1, 1, 1, 1};
    std::memcpy(sort_keys, keys, sizeof keys);
    std::memcpy(sort_dirs, dirs, sizeof dirs);
    sort_count = 5;
    sort_files(1);

    const int to_screen = out_dest == 'S';
    if (out_dest == 'P')
        ready_printer();
    if (!to_screen)
        for (int i = 0; i < printer.label_init.count(); ++i)
            out_char(printer.label_init.data()[i], 0);

    bool failed = false;
    alignment_record(row);
    for (;;) {
        out_text("Do you want to print an alignment record? ");
        if (!yes_no(1))
            break;
        if (row.print(to_screen)) {
            failed = true;
            break;
        }
    }

    bool stopped = false;
    row.clear();
    int j = 0;
    for (unsigned k = 0; !failed && k < selection_count;) {
        if (stop_check(STOP_BOTTOM_LINE)) {
            stopped = true;
            break;
        }
        const unsigned v = volume_at(k);
        const bool last = j + 1 == row.columns;
        put_label(row, &k, j++, last);
        if (last) {
            failed = row.print(to_screen) != 0;
            row.clear();
            j = 0;
        }
        while (k < selection_count && volume_at(k) == v)
            ++k;
    }
    if (!failed && !stopped && j > 0) {
        for (int l = 0; l < row.lines; ++l)
            row.end_at(l, j);
        failed = row.print(to_screen) != 0;
    }

    if (failed) {
        output_error(MSG_BOTTOM);
    } else if (to_screen) {
        wait_main_menu();
    } else {
        for (int i = 0; i < printer.deinit.count(); ++i)
            out_char(printer.deinit.data()[i], 0);
        if (output_failed() || end_output())
            output_error(MSG_BOTTOM);
    }
    end_output();
}
