// File and disk selection: the options dialogue, the tests every file or
// disk must pass, and the pattern matcher used for every name test of the
// print utility.
#pragma once

#include <cstdint>

struct filespec;

// One universal search string: "*" followed by the text typed.
struct search_entry {
    char* pattern;
    search_entry* next;
};

enum { SEL_MAX = 18, SEL_LOWEST = -5, SEL_HIGHEST = 11 };

// Selection criteria. select_disks fills the count, options, flags, disk
// pattern and dates (its options 1 and 2 use the flags of 1 and 2).
extern int sel_count;
extern int sel_options[SEL_MAX];
extern int sel_used[SEL_HIGHEST - SEL_LOWEST + 1];  // index: option + 5
extern filespec* sel_specs;
extern char* sel_subdir;
extern char* sel_disk;
extern char* sel_comment;   // null: "none" (the answer was empty)
extern char* sel_category;
extern uint16_t sel_from_date, sel_to_date;
extern uint32_t sel_min_size, sel_max_size;
extern filespec* rej_specs;
extern char* rej_subdir;
extern char* rej_disk;
extern char* rej_comment;
extern char* rej_category;
extern search_entry* sel_search;
// Set while the backup report selects: subdirectory selection then applies
// only to checked_disk.
extern int backup_check;

int select_files();            // 0 files selected; 1 none, abandoned or empty list
int file_rejected(unsigned i); // 1 when file i fails the criteria
int select_disks();            // 0 files of selected disks selected; 1 otherwise
int volume_rejected(unsigned v);
int match_pattern(const char* pattern, const char* text);
int contains_text(const char* part, const char* text);
search_entry* get_zip();
void free_zip(search_entry* list);
// Releases the lists and pattern strings of the last dialogue.
void free_selection();
