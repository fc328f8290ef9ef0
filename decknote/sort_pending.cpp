// Stand-in for the sort module (see sort_pending.h): file name and
// extension keys only, with the rule that entries without a name come first.
#include "decknote/sort_pending.h"

#include <algorithm>
#include <cstring>

#include "common/catalogue/catalogue.h"

int sort_keys[11];
int sort_dirs[11];
int sort_count;

void qsort(uint16_t* array, unsigned n, int (*compare)(const uint16_t*, const uint16_t*))
{
    std::sort(array, array + n, [&](uint16_t a, uint16_t b) { return compare(&a, &b) < 0; });
}

int compare_files(const uint16_t* a, const uint16_t* b)
{
    const FileRecord& A = files[*a];
    const FileRecord& B = files[*b];
    for (int k = 0; k < sort_count; ++k) {
        if (!A.name[0] && B.name[0])
            return -1;
        if (A.name[0] && !B.name[0])
            return 1;
        if (!A.name[0] && !B.name[0])
            continue;
        const char* x = sort_keys[k] == 1 ? A.name : A.ext;
        const char* y = sort_keys[k] == 1 ? B.name : B.ext;
        int d = std::strcmp(x, y);
        if (d != 0)
            return d * sort_dirs[k];
    }
    return 0;
}
