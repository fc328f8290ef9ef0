// libFuzzer target: any bytes as a database file, loaded under limits the
// input chooses. The loader must either load a catalogue whose every index
// lies inside its tables or leave the empty one; the sanitizers catch any
// read outside them.
//
// The input: three 16-bit little-endian words, the limits max_files,
// max_subdirs and max_volumes (any value a configuration may hold, so
// counts at and around the format's own limits are tried), then the
// database file. The tables are allocated once at the largest limits and
// everything past the input's limits is poisoned, so that a step beyond a
// limit is caught as it would be in tables of exactly that size, without
// allocating megabytes for every input.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "fuzz/quiet_host.h"

namespace {

constexpr unsigned LARGEST = 0xFFFF;
constexpr size_t LIMIT_BYTES = 6;

void setup()
{
    fuzz::install_quiet_console();
    config.max_files = config.max_subdirs = config.max_volumes = LARGEST;
    if (allocfdk() != 0)
        std::abort();
}

// Entries from `used` on of a table of LARGEST entries are out of bounds;
// the table keeps at least one entry, as it does when allocated.
template <class T>
void limit(T* table, unsigned used)
{
    ASAN_UNPOISON_MEMORY_REGION(table, LARGEST * sizeof(T));
    if (used == 0)
        used = 1;
    ASAN_POISON_MEMORY_REGION(table + used, (LARGEST - used) * sizeof(T));
}

void set_limits(const uint8_t* words)
{
    // The previous catalogue is released while every entry of it is still
    // within bounds.
    freefdk();
    config.max_files = static_cast<uint16_t>(words[0] | words[1] << 8);
    config.max_subdirs = static_cast<uint16_t>(words[2] | words[3] << 8);
    config.max_volumes = static_cast<uint16_t>(words[4] | words[5] << 8);
    limit(files, config.max_files);
    limit(selection, config.max_files);
    limit(subdir_name, config.max_subdirs);
    limit(subdir_volume, config.max_subdirs);
    limit(volumes, config.max_volumes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < LIMIT_BYTES)
        return 0;
    const std::string& path = fuzz::input_file(data + LIMIT_BYTES, size - LIMIT_BYTES, setup);
    set_limits(data);
    std::free(database_name);
    database_name = strdup(path.c_str());
    name_given = 1;
    getfdk();
    // The root directory is there under any limit, 0 included.
    const unsigned subdirs = config.max_subdirs ? config.max_subdirs : 1;
    if (ns < 1 || ns > subdirs || nv > config.max_volumes || nf > config.max_files || !subdir_name[0])
        std::abort();
    for (unsigned i = 1; i < ns; ++i)
        if (subdir_volume[i] >= nv || !subdir_name[i])
            std::abort();
    for (unsigned i = 0; i < nf; ++i) {
        const FileRecord& r = files[i];
        if ((r.volume & ~LIBRARY_MEMBER) >= nv)
            std::abort();
        if (!(r.volume & LIBRARY_MEMBER) ? r.parent >= ns
                                         : r.parent >= nf || (files[r.parent].volume & LIBRARY_MEMBER))
            std::abort();
    }
    return 0;
}
