// Console output and keyboard: every word the suite shows and every key it
// reads goes through here. Each output operation takes to_screen: 1 writes
// to the screen, 0 to out_file (the printer or a disk file while printing).
#pragma once

#include "common/host/host.h"

// Screen modes.
enum { SCREEN_DOS = 0, SCREEN_MONO = 1, SCREEN_COLOUR = 2 };

// Console state. screen_mode, screen_seg and screen_rows live in the
// configuration record (config.screen_mode ...); these are the console's own.
extern int start_mode;
extern unsigned start_seg;
extern unsigned cursor_offset;     // direct video: row x 160 + column x 2
extern unsigned char cur_attr, normal_attr, hilite_attr, status_attr;
extern unsigned blank_cell;        // attribute x 256 + 20h
extern unsigned char display_off_value, display_on_value;
extern int menu_intact;
extern int below_used;
extern volatile int stop_requested;
// Raw-mode memory: the device information found the first time it was read.
extern unsigned saved_device_info;
extern int device_info_saved;

// Two program-wide values the console owns: it defines them, console_start
// points out_file at standard output, console_buffers allocates the work
// buffer, and console_reset_buffers puts both back to their start. Whoever
// switches out_file (a printer, a disk file) switches it back.
extern HostFile* out_file;         // where to_screen = 0 writes
extern char* work_buffer;          // 512-byte scratch area shared by all modules
enum { WORK_BUFFER_SIZE = 512 };
int console_buffers();             // 0: the work buffer is there (a block from before is kept); 1: no memory
void console_reset_buffers();      // out_file to standard output, the work buffer there and cleared

// Output operations.
void out_char(int c, int to_screen = 1);
void out_text(const char* s, int to_screen = 1);
void out_blanks(int count, int to_screen = 1);
void out_field(int width, const char* s, int to_screen = 1);
void out_newline(int to_screen = 1);
void out_line(const char* s, int to_screen = 1);
int out_long(long value, int width, int to_screen = 1);
int out_int(int value, int width, int to_screen = 1);

// Screen-only operations (they do nothing when to_screen is 0).
void scr_clear(int to_screen = 1);
void scr_clreol(int to_screen = 1);
void scr_goto(int col, int row, int to_screen = 1);
void scr_return();
void scr_cursor(int to_screen = 1);
void scr_clear_lines(int first, int last);
void scr_hilite(const char* s);
void scr_hilite_field(int width, const char* s);
void scr_beep();
void scr_attr(int item);
void scr_room(int n);                          // direct video: make room for n cells
void cga_registers(int mode_value, int colour_value);

// Colours.
int attr_byte(int item);
void scr_colours(int set_mode);

// Keyboard.
int get_key();
int get_key_echo(int def);   // def: a character, or 0xFF for none
int yes_no(int def);         // def 0 "N", 1 "Y", other: no default
void wait_main_menu();
void what(int how);

// Messages. how bits: 1 bottom line, 2 no bell, 4 no wait, 8 continue the line;
// none of them (MSG_PLAIN): a bell, a line of its own, and a wait for a key.
enum { MSG_PLAIN = 0, MSG_BOTTOM = 1, MSG_SILENT = 2, MSG_NOWAIT = 4, MSG_CONTINUE = 8 };
void message(const char* text, int how);
// message() of a text formatted into work_buffer; the arguments may point
// into work_buffer themselves.
void message_f(int how, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Console device and screen restore.
void raw_mode(int how);      // 0 cooked, 1 raw, 2 the mode found at start
void restore_screen();
void console_start();
void console_break_handler();  // sets stop_requested (installed by DECKLIST and DECKNOTE)
