// The printer definition file: everything DECKLIST knows about the printer
// (control strings, label stock, cover geometry, box characters), read from
// a text file the user edits. Default name FDKPRINT.DEF, or FDKPRINT.
#pragma once

#include <cstdint>

// A counted byte string: bytes[0] is the count, the bytes follow; they are
// sent as they are.
template <int MAX>
struct Counted {
    enum { max = MAX };
    unsigned char bytes[MAX + 1];
    int count() const { return bytes[0]; }
    const unsigned char* data() const { return bytes + 1; }
};

struct PrinterDef {
    char* label_id;               // last line of every label; "" for none
    Counted<50> listing_init;     // "printer 1,2,... init"
    Counted<50> label_init;       // "printer label init"
    Counted<50> cover_init;       // "printer cover init"
    Counted<10> deinit;           // "printer deinit"
    unsigned char label_margin, label_columns, label_width, label_separation, label_length,
        label_printable;
    unsigned char cover_margin, cover_width, cover_length;
    Counted<10> cover_advance;    // the single byte 00h: pause between covers instead
    unsigned char box_side, box_top, box_upper_left, box_upper_right, box_lower_left,
        box_lower_right;
};

extern PrinterDef printer;
extern int printer_loaded;   // a complete file has been read
extern char* printer_file;   // the name asked for last (null before the first read)

// Loads the definition unless it is loaded: asks for the file name and reads
// it. 0 loaded; 1 cancelled or the file cannot be read (the reason shown).
int getprint();
// Reads the named file into the definition; 0 when every field was read.
int read_printdef(const char* name);

// The value scanner of one value line, a pure function.
enum ScanStatus {
    SCAN_DONE,      // the field is complete
    SCAN_CONTINUE,  // the line ended in a backslash: the next line continues it
    SCAN_SYNTAX,    // error_at: characters up to and including the offending one
    SCAN_TOO_LONG,  // more values than the field holds
};
// Scans line for a field of capacity max (1: a one-byte field, which takes
// the first value and ignores the rest). Values go to out[*count] onwards;
// *count counts them across continuation lines (start it at 0).
ScanStatus scan_values(const char* line, int max, unsigned char* out, int* count, int* error_at);
