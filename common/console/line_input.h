// Line input and prompts: the line editor with ESC and keyboard macros,
// numbers, lists of file specifications, and the file-name services.
#pragma once

#include <string>

struct filespec {
    char name[9];   // name pattern, "*" and "?" wild
    char ext[4];    // extension pattern
    filespec* next;
};

extern int input_aborted;
extern const unsigned char alt_letter[35];  // scan codes 10h..32h -> letter 1..26, 0 none

char* getname(int size, int upper);  // malloc'd line, or null (empty, ESC, no memory)
long get_number(long def);
filespec* GET_LIST();
// Set when the last list question (GET_LIST, or the search strings of the
// selection) ran out of memory, so the caller can tell that from an empty answer.
extern int list_out_of_memory;
void free_list(filespec* list);
void split_spec(const char* text, char* name, char* ext);
int check_drive(const char* path);   // 0 ready, 1 given up or invalid

// The four parts of a path; only their emptiness matters to most callers.
struct PathParts {
    std::string drive, dir, name, ext;
};
void split_path(const char* path, PathParts* parts);
std::string merge_path(const char* given, const char* def);
char* complete_name(char* primary, char* secondary, const char* fallback,
                    int free_primary, int free_secondary);  // malloc'd, null when out of memory
int blank_in_name(const char* name);
int confirm_overwrite(const char* name);
// Reads the answer to a file name question that the caller has written
// (getname(size, upper case)) and completes it from *name: each part the
// answer lacks comes from the old name, and an empty answer keeps it. When
// the completed name cannot be allocated the old name stays. Returns 1 after
// ESC (input_aborted set; *name unchanged), 0 otherwise.
int ask_file_name(char** name, int size);
void free_if(void* p);
