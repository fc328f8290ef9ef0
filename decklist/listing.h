// The page engine of DECKLIST and the three products printed with it: file
// listings in 1 to 9 columns (kind 1), the report of files without current
// backups (kind 2) and disk covers (kind 3).
#pragma once

enum { LISTING_COLUMNS = 1, LISTING_BACKUPS = 2, LISTING_COVERS = 3 };

// Blank lines written when the first sort key changes; kept for the next print.
extern unsigned blank_lines;
// The user answered Y to "Abort printing (Y/N)? " during the last print.
extern int print_aborted;

// The whole print of one kind, from its dialogues to the end of its output;
// every outcome ends back at the main menu.
void print_listing(int kind);
