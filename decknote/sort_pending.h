// Stand-in for the sort module of the print utility (qsort, compare_files
// and the sort state) until it is on this branch; removed at that merge.
#pragma once

#include <cstdint>

extern int sort_keys[11];
extern int sort_dirs[11];
extern int sort_count;

void qsort(uint16_t* array, unsigned n, int (*compare)(const uint16_t*, const uint16_t*));
int compare_files(const uint16_t* a, const uint16_t* b);
