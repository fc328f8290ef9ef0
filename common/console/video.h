// The direct video branch of the console operations (screen modes 1 and 2):
// cells written straight into the emulated adapter's video memory.
#pragma once

void video_out_char(int c);
void video_out_text(const char* s);
void video_out_blanks(int count);
void video_out_field(int width, const char* s, unsigned char attr);
void video_out_newline();
void video_scr_clear();
void video_scr_clreol();
void video_scr_goto(int col, int row);
void video_scr_return();
void video_scr_cursor();
void video_scr_hilite(const char* s);

// Rows of video memory the driver uses: screen_rows, kept between 1 and
// what a 64 KB segment holds, so no write leaves video memory whatever a
// configuration file says.
unsigned video_rows();

// Shows the emulated screen on the terminal (the host's renderer hook, set
// the first time a direct video mode writes). In DOS-call mode it only
// notes that the terminal no longer shows the emulated screen.
void video_render();
