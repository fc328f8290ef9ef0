// The volume listing: one line per disk of the catalogue, to the screen a
// page at a time, to the printer or a disk file in pages with titles, or to
// an export file as separated fields.
#pragma once

#include <cstdint>

// The remembered sort order: 0 volume name, 1 free space, 2 date indexed,
// 37 unsorted (the key U less the digit 0).
extern int vol_order;

// quick = 0 asks for the order, the comments and the destination; 1 lists
// by vol_order on the screen without a question.
void vollist(int quick);

// The order of two volumes by vol_order 0, 1 or 2 (ties by label); the
// comparator of the program's sort routine.
int compare_volumes(const uint16_t* a, const uint16_t* b);
