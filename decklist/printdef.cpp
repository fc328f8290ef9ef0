// The printer definition file and its reader.
//
// A text file, read line by line (bit 7 ignored, lines cut at 254
// characters; every line, the last one too, ends with a line end):
//
//   any comment lines, up to and including the first line starting "----"
//   then pairs of lines, a description (ignored) and a value line:
//
//   #   field (name in messages)   storage                      value line
//   1   printer name               not stored, shown            plain text
//   2   label id                   heap string                  plain text
//   3   printer 1,2,... init       counted, at most 50 bytes    values
//   4   printer label init         counted, at most 50 bytes    values
//   5   printer cover init         counted, at most 50 bytes    values
//   6   printer deinit             counted, at most 10 bytes    values
//   7   label margin               one byte                     first value
//   8   label columns              one byte                     first value
//   9   label width                one byte                     first value
//   10  label separation           one byte                     first value
//   11  label length               one byte                     first value
//   12  label printable length     one byte                     first value
//   13  cover margin               one byte                     first value
//   14  cover width                one byte                     first value
//   15  cover length               one byte                     first value
//   16  cover page advance         counted, at most 10 bytes    values
//   17  box side                   one byte                     first value
//   18  box top                    one byte                     first value
//   19  box upper left             one byte                     first value
//   20  box upper right            one byte                     first value
//   21  box lower left             one byte                     first value
//   22  box lower right            one byte                     first value
//
// Values are separated by blanks or commas and each gives one byte:
//
//   form                              example   byte
//   digit 1-9, then digits (decimal)  27        1Bh
//   0 then octal digits               033       1Bh
//   0X or 0x then hexadecimal digits  0x1b      1Bh
//   a lone 0                          0         00h
//   any other character but blank,    E         'E' (case kept; ESC is three bytes)
//     comma and backslash
//   \N \R \T \S \B \C \E \F \\        \E        0Ah 0Dh 09h 20h 08h 2Ch 1Bh 0Ch 5Ch
//   backslash and a digit             \7        the digit character '7'
//
// A number must end at a blank, a comma or the end of the line, and may not
// exceed 255. A backslash at the end of a value line continues it on the
// next line. An empty value line gives 0 (one byte) or an empty string.
#include "decklist/printdef.h"

#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

PrinterDef printer = {};
int printer_loaded = 0;
char* printer_file = nullptr;

namespace {

enum { LINE_SIZE = 255 };

struct Field {
    const char* name;
    unsigned char* storage;  // one byte, or a counted string
    int max;                 // 1 for one byte, else the counted string's capacity
};

template <int N>
Field counted(const char* name, Counted<N>& c)
{
    return {name, c.bytes, N};
}
Field byte(const char* name, unsigned char& b) { return {name, &b, 1}; }

// Fields 3 to 22, in file order.
const Field FIELDS[] = {
    counted("printer 1,2,... init", printer.listing_init),
    counted("printer label init", printer.label_init),
    counted("printer cover init", printer.cover_init),
    counted("printer deinit", printer.deinit),
    byte("label margin", printer.label_margin),
    byte("label columns", printer.label_columns),
    byte("label width", printer.label_width),
    byte("label separation", printer.label_separation),
    byte("label length", printer.label_length),
    byte("label printable length", printer.label_printable),
    byte("cover margin", printer.cover_margin),
    byte("cover width", printer.cover_width),
    byte("cover length", printer.cover_length),
    counted("cover page advance", printer.cover_advance),
    byte("box side", printer.box_side),
    byte("box top", printer.box_top),
    byte("box upper left", printer.box_upper_left),
    byte("box upper right", printer.box_upper_right),
    byte("box lower left", printer.box_lower_left),
    byte("box lower right", printer.box_lower_right),
};

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The byte of a backslash escape, or -1 for an escape that does not exist.
int escape_value(int c)
{
    static const struct {
        char letter;
        unsigned char value;
    } escapes[] = {
        {'N', 10}, {'R', 13}, {'T', 9}, {'S', 32}, {'B', 8},
        {'C', 44}, {'E', 27}, {'F', 12}, {'\\', 92},
    };
    if (c >= '0' && c <= '9')
        return c;
    for (const auto& e : escapes)
        if (upper(c) == e.letter)
            return e.value;
    return -1;
}

int digit_value(int c, int base)
{
    int u = upper(c);
    int d = u >= '0' && u <= '9' ? u - '0' : u >= 'A' && u <= 'F' ? u - 'A' + 10 : 99;
    return d < base ? d : -1;
}

// Reads one field: skips its description line, then scans its value line
// and any continuation lines.
int read_field(HostFile* f, const Field& field)
{
    field.storage[0] = 0;
    unsigned char* out = field.max == 1 ? field.storage : field.storage + 1;
    int count = 0;
    bool first = true;
    for (;;) {
        if ((first && !fgetline(work_buffer, LINE_SIZE, f)) || !fgetline(work_buffer, LINE_SIZE, f)) {
            message_f(MSG_NOWAIT, "Error reading %s field from printer config file", field.name);
            return 1;
        }
        first = false;
        int error_at = 0;
        ScanStatus s = scan_values(work_buffer, field.max, out, &count, &error_at);
        if (field.max > 1)
            field.storage[0] = static_cast<unsigned char>(count);
        switch (s) {
        case SCAN_DONE:
            return 0;
        case SCAN_CONTINUE:
            continue;
        case SCAN_SYNTAX:
            work_buffer[error_at] = '\0';
            message_f(MSG_NOWAIT,
                      "%s\nError interpreting %s field from printer config file"
                      "\nError detected after scanning characters shown above",
                      work_buffer, field.name);
            return 1;
        case SCAN_TOO_LONG:
            message_f(MSG_NOWAIT, "Field %s in printer configuration file is too long", field.name);
            return 1;
        }
    }
}

// Reads the comments, the printer name, the label id and the fields.
int read_definition(HostFile* f)
{
    do {
        if (!fgetline(work_buffer, LINE_SIZE, f)) {
            message("Unable to find string ---- marking end of comments", MSG_NOWAIT);
            return 1;
        }
    } while (std::strncmp(work_buffer, "----", 4) != 0);
    if (!fgetline(work_buffer, LINE_SIZE, f) || !fgetline(work_buffer, LINE_SIZE, f)) {
        message("Error reading printer name field", MSG_NOWAIT);
        return 1;
    }
    out_text("Configured for ");
    out_line(work_buffer);
    if (!fgetline(work_buffer, LINE_SIZE, f) || !fgetline(work_buffer, LINE_SIZE, f)) {
        message("Error reading label id field", MSG_NOWAIT);
        return 1;
    }
    std::free(printer.label_id);
    printer.label_id = strdup(work_buffer);
    if (!printer.label_id) {
        message("Out of memory reading printer configuration", MSG_NOWAIT);
        return 1;
    }
    for (const Field& field : FIELDS)
        if (read_field(f, field) != 0)
            return 1;
    return 0;
}

}  // namespace

ScanStatus scan_values(const char* line, int max, unsigned char* out, int* count, int* error_at)
{
    enum { BETWEEN, ESCAPE, ZERO, DECIMAL, OCTAL, HEX } state = BETWEEN;
    unsigned value = 0;
    for (int i = 0;; ++i) {
        int c = static_cast<unsigned char>(line[i]);
        bool end = c == '\0';
        bool separator = end || c == ' ' || c == ',';
        bool complete = false;
        switch (state) {
        case BETWEEN:
            if (end)
                return SCAN_DONE;
            if (separator)
                continue;
            if (c == '\\') {
                state = ESCAPE;
                continue;
            }
            if (c >= '0' && c <= '9') {
                state = c == '0' ? ZERO : DECIMAL;
                value = static_cast<unsigned>(c - '0');
                continue;
            }
            value = static_cast<unsigned>(c);  // a literal character, as written
            complete = true;
            break;
        case ESCAPE:
            if (end)
                return SCAN_CONTINUE;
            if (escape_value(c) < 0) {
                *error_at = i + 1;
                return SCAN_SYNTAX;
            }
            value = static_cast<unsigned>(escape_value(c));
            complete = true;
            break;
        case ZERO:
            if (upper(c) == 'X') {
                state = HEX;
                continue;
            }
            state = OCTAL;
            [[fallthrough]];
        case DECIMAL:
        case OCTAL:
        case HEX: {
            if (separator) {
                complete = true;
                break;
            }
            int base = state == DECIMAL ? 10 : state == OCTAL ? 8 : 16;
            int d = digit_value(c, base);
            if (d < 0 || (value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d)) > 255) {
                *error_at = i + 1;
                return SCAN_SYNTAX;
            }
            continue;
        }
        }
        if (complete) {
            state = BETWEEN;
            if (max == 1) {
                out[0] = static_cast<unsigned char>(value);
                *count = 1;
                return SCAN_DONE;
            }
            if (*count >= max)
                return SCAN_TOO_LONG;
            out[(*count)++] = static_cast<unsigned char>(value);
            if (end)
                return SCAN_DONE;
        }
    }
}

int read_printdef(const char* name)
{
    HostFile* f = host_open(name, "r");
    if (!f) {
        message_f(MSG_NOWAIT, "File %s not found", name);
        return 1;
    }
    int result = read_definition(f);
    host_close(f);
    printer_loaded = result == 0;
    return result;
}

int getprint()
{
    if (printer_loaded)
        return 0;
    // The name asked for last time, completed from FDKPRINT, then FDKPRINT.DEF.
    char* def = complete_name(printer_file, const_cast<char*>(host_getenv("FDKPRINT")),
                              "FDKPRINT.DEF", 1, 0);
    printer_file = nullptr;
    out_text("\nName of printer configuration file (default ");
    out_text(def ? def : "");
    out_line("):");
    char* answer = getname(60, 1);
    printer_file = complete_name(answer, def, "", 1, 1);
    if (input_aborted || !printer_file)
        return 1;
    if (check_drive(printer_file) != 0)
        return 1;
    return read_printdef(printer_file);
}
