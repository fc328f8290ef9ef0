// Sorting of the selected file indices: the sort dialogue, the program's own
// sort routine for arrays of 16-bit indices, the multi-key file comparator
// and the group test of the listings. DECKNOTE links this module too and
// sets the keys itself.
#pragma once

#include <cstdint>

enum { SORT_KEYS = 11 };  // key numbers 1 to 11; 0 is "nothing"

extern int sort_keys[SORT_KEYS];  // in order of precedence
extern int sort_dirs[SORT_KEYS];  // +1 increasing, -1 decreasing
extern int sort_count;            // keys in use
// The disk the backup report checks (an index into volumes); key 11 puts its
// files first. The report sets it; it lives here so every program that links
// the comparator has it.
extern unsigned checked_disk;

// Compares two array elements: negative, 0 or positive.
using ElementCompare = int (*)(const uint16_t*, const uint16_t*);

namespace fdk {
// Room of the range stack of qsort.
enum { QSORT_STACK = 20 };
// Sorts n 16-bit elements in place: a non-recursive quicksort that leaves
// ranges of six or fewer to one final insertion pass. Not stable: equal
// elements end where this procedure leaves them, and listings show that
// order. stack_room is the range stack's size (tests give a smaller one).
void qsort(uint16_t* array, unsigned n, ElementCompare compare, int stack_room = QSORT_STACK);

// The procedure itself, for elements of any type and any comparator called
// as compare(const T*, const T*): qsort is this on 16-bit elements. Sorting
// records that carry their own keys makes exactly the comparisons and moves
// that sorting their indices would, so it leaves them in the same order.
void report_qsort_failure();  // "qsort failure"
template <class T, class Compare>
void sort_elements(T* a, unsigned n, Compare compare, int stack_room = QSORT_STACK)
{
    if (n < 2)
        return;
    if (stack_room > QSORT_STACK || stack_room < 1)
        stack_room = QSORT_STACK;
    struct Range {
        unsigned lo, hi;
    } stack[QSORT_STACK];
    int top = 0;
    bool reported = false;
    auto swap = [](T& x, T& y) {
        T t = x;
        x = y;
        y = t;
    };
    // A full stack cannot happen for the arrays this program holds, since the
    // smaller side is always taken next. Should it happen, a range that does
    // not fit is not pushed: it stays as it is and the final insertion pass
    // sorts it, so the result is still sorted and the stack never overflows.
    auto push = [&](unsigned lo, unsigned hi) {
        if (top < stack_room)
            stack[top++] = {lo, hi};
    };
    stack[top++] = {0, n - 1};
    while (top > 0) {
        Range r = stack[--top];
        unsigned lo = r.lo, hi = r.hi;
        if (hi - lo < 6)
            continue;
        swap(a[lo], a[lo + (hi - lo) / 2]);
        const T* pivot = &a[lo];
        unsigned i = lo + 1, j = hi;
        while (i <= j) {
            while (i < j && compare(&a[i], pivot) < 0)
                ++i;
            while (j >= i && compare(pivot, &a[j]) < 0)
                --j;
            if (i >= j)
                break;
            swap(a[i], a[j]);
            ++i;
            --j;
        }
        swap(a[lo], a[j]);
        bool left = lo + 1 < j, right = j + 1 < hi;
        if (j - lo > hi - j) {
            if (left)
                push(lo, j - 1);
            if (right)
                push(j + 1, hi);
        } else {
            if (right)
                push(j + 1, hi);
            if (left)
                push(lo, j - 1);
        }
        if (top == stack_room && !reported) {
            report_qsort_failure();
            reported = true;
        }
    }
    for (unsigned i = 1; i < n; ++i)
        for (unsigned k = i; k > 0 && compare(&a[k - 1], &a[k]) > 0; --k)
            swap(a[k - 1], a[k]);
}
}  // namespace fdk

// mode 0 asks, 1 sorts by the current keys without a dialogue, 2 asks with
// the current keys shown as the start of the list. 0 sorted (or left
// unsorted), 1 abandoned or no key given.
int sort_files(int mode);
int compare_files(const uint16_t* a, const uint16_t* b);
// 1 when prev is an entry (not 0xFFFF), the first key is not 0 and the two
// files differ by the keys in use.
int group_changed(unsigned prev, unsigned cur);

// The option lists of the dialogues: tokens separated by commas and blanks.
// Takes the next token from *p into token; false when none is left.
bool next_option(const char** p, char* token, int size);
// Reads a number at the start of a token as "%d" does (leading blanks, a
// sign, digits; what follows is ignored); false when no number is there.
bool read_option(const char* token, int* value);
