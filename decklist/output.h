// Output destinations: where a print goes (printer, screen, disk file or
// export file), the layout values that go with it, and what every print
// loop shares: export fields, the printer-ready pause, the stop check and
// the end of a print.
#pragma once

#include <cstdint>

extern char out_dest;           // 'P' printer, 'S' screen, 'D' disk file, 'E' export file
extern int export_mode;         // 1 when out_dest is 'E'
extern int want_headers;        // titles, headings and printer control strings wanted
extern unsigned out_margin;     // blanks at the start of every printed line
extern unsigned out_lines;      // lines per page
extern unsigned out_width;      // usable line width
extern char field_sep;          // export: written before every field but the first
extern int quote_all;           // export: every string field in double quotes

// Asks for the destination and opens it. 0 ready (out_file is the stream);
// 1 cancelled or not opened (out_file is standard output).
int choose_output(int screen_only, int fit_screen, int allow_export);
// Writes one export field that follows an earlier field of its line.
void put_field(const char* text, int to_screen);
// "Ready printer": waits for a key before output goes to the printer.
void ready_printer();

// Where "Abort printing (Y/N)? " is asked.
enum StopStyle { STOP_BOTTOM_LINE, STOP_CURRENT_LINE };
// The check every print loop makes once for each line it writes: lets a
// pending Ctrl-C be noticed, and after Ctrl-Break (or Ctrl-C) asks whether
// to stop. 1 when the user wants the print stopped.
int stop_check(StopStyle style);

// The error indicator of out_file (a full disk, typically).
int output_failed();
// Ends a print: closes out_file unless the output is the screen and puts
// standard output back. 1 when the close reported a failure.
int end_output();
// After a write error: ends the output and shows "Output error (full disk?)".
void output_error(int how);
