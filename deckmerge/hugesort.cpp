// hugesort: a quicksort with an explicit stack of 20 pending ranges, which
// leaves stretches of fewer than seven elements alone and finishes the whole
// array with one insertion pass. The smaller side of every partition is
// sorted first, so a 16-bit count never needs more than 17 pending ranges.
// Elements are exchanged byte by byte, so no element-sized buffer is needed,
// and every element address is computed from its index, so the array may be
// larger than a segment.
#include "deckmerge/hugesort.h"

#include <cstddef>

#include "common/console/console.h"

int hugesort_peak = 0;

namespace {

enum { STACK_SIZE = 20, SHORT_RANGE = 6 };

struct Array {
    unsigned char* base;
    std::size_t size;
    int (*compare)(const void*, const void*);

    unsigned char* at(long i) const { return base + static_cast<std::size_t>(i) * size; }
    int cmp(long a, long b) const { return compare(at(a), at(b)); }

    void exchange(long a, long b) const
    {
        unsigned char* p = at(a);
        unsigned char* q = at(b);
        for (std::size_t k = 0; k < size; ++k) {
            unsigned char t = p[k];
            p[k] = q[k];
            q[k] = t;
        }
    }
};

struct Range {
    long low, high;
};

}  // namespace

void hugesort(void* base, unsigned count, unsigned size,
              int (*compare)(const void*, const void*))
{
    hugesort_peak = 0;
    if (count < 2)
        return;
    Array a{static_cast<unsigned char*>(base), size, compare};

    Range stack[STACK_SIZE];
    int pending = 0;
    stack[pending++] = Range{0, static_cast<long>(count) - 1};
    hugesort_peak = 1;

    while (pending > 0) {
        Range r = stack[--pending];
        long low = r.low, high = r.high;
        if (high < low + SHORT_RANGE)
            continue;  // the final pass sorts short stretches

        a.exchange(low + (high - low) / 2, low);  // element low is the pivot
        long i = low + 1, j = high;
        while (j >= i) {
            while (i < j && a.cmp(i, low) < 0)
                ++i;
            while (j >= i && a.cmp(low, j) < 0)
                --j;
            if (i >= j)
                break;
            a.exchange(i, j);
            ++i;
            --j;
        }
        a.exchange(low, j);
        long p = j;

        // The side pushed last is popped first: the smaller one.
        if (high - p < p - low) {
            if (low + 1 < p)
                stack[pending++] = Range{low, p - 1};
            if (p + 1 < high)
                stack[pending++] = Range{p + 1, high};
        } else {
            if (p + 1 < high)
                stack[pending++] = Range{p + 1, high};
            if (low + 1 < p)
                stack[pending++] = Range{low, p - 1};
        }
        if (pending > hugesort_peak)
            hugesort_peak = pending;
        if (pending >= STACK_SIZE) {
            // Cannot happen with a 16-bit count; the insertion pass below
            // still sorts whatever partitioning was left undone.
            message("hugesort failure", MSG_PLAIN);
            break;
        }
    }

    for (long i = 1; i < static_cast<long>(count); ++i)
        for (long d = i; d > 0 && a.cmp(d - 1, d) > 0; --d)
            a.exchange(d - 1, d);
}
