// The in-place sort of arrays of fixed-size elements that may be larger than
// one 64 KB segment: DECKMERGE sorts the volume labels of both inputs with it
// so that duplicate labels come next to each other.
#pragma once

// Sorts count elements of size bytes at base into the order of compare,
// which answers like a string comparison (negative, zero, positive). The
// sort allocates nothing and is not stable.
void hugesort(void* base, unsigned count, unsigned size,
              int (*compare)(const void*, const void*));

// The most ranges that were pending at once during the last hugesort, so a
// test can see how deep the explicit stack went.
extern int hugesort_peak;
