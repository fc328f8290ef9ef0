// load_bench: how long getfdk takes to load a database, against reading the
// same bytes in one go (one fread of the whole file into memory).
//
//   load_bench DATABASE [RUNS]
//
// Both are timed RUNS times (default 7), alternately so that both see the
// same state of the page cache, after one untimed warm-up of each; the
// medians and their ratio are printed. The catalogue of the previous run is
// released before each timed load, as at start-up, so the time is the
// load's own and not that of freeing thousands of strings. The loader's
// screen output goes to a console of its own that discards it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"

using namespace bench;

namespace {

// The whole file in one fread; the byte count, or 0 on failure.
std::size_t read_whole(const char* path, std::vector<char>& buf)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    buf.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    return got == buf.size() ? got : 0;
}

// The file count in the database header (after the magic and version lines).
unsigned header_files(const std::vector<char>& b)
{
    std::size_t p = 0;
    for (int lines = 0; lines < 2 && p < b.size(); ++p)
        lines += b[p] == '\n';
    if (p + 6 > b.size())
        return 0;
    return static_cast<unsigned char>(b[p + 4]) | static_cast<unsigned char>(b[p + 5]) << 8;
}

// One getfdk of path; false unless it loaded `expected` files.
bool load(const char* path, unsigned expected, double* ms)
{
    freefdk();
    std::free(database_name);
    database_name = strdup(path);
    name_given = 1;
    Clock::time_point start = Clock::now();
    getfdk();
    *ms = ms_since(start);
    return database_loaded && nf == expected;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: load_bench DATABASE [RUNS]\n");
        return 2;
    }
    const char* path = argv[1];
    const int runs = runs_argument(argc == 3 ? argv[2] : nullptr, "load_bench");
    if (runs < 1)
        return 2;

    // The loader's messages land in the quiet console; a key wait (only on a
    // failed load) is answered at once, and the failure shows in the count
    // check.
    static QuietHost quiet;
    host_install(&quiet);
    console_reset_buffers();
    config.max_files = 65535;
    config.max_subdirs = 65535;
    config.max_volumes = 32767;
    if (!work_buffer || allocfdk() != 0) {
        std::fprintf(stderr, "load_bench: cannot allocate the catalogue tables\n");
        return 1;
    }

    std::vector<char> bytes;
    const std::size_t size = read_whole(path, bytes);
    if (size == 0) {
        std::fprintf(stderr, "load_bench: cannot read %s\n", path);
        return 1;
    }
    const unsigned expected = header_files(bytes);

    double ms = 0;
    if (!load(path, expected, &ms)) {
        std::fprintf(stderr, "load_bench: %s did not load: %u files in core, %u in its header\n",
                     path, nf, expected);
        return 1;
    }
    std::vector<double> load_ms, read_ms;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        if (read_whole(path, bytes) != size) {
            std::fprintf(stderr, "load_bench: reading %s failed\n", path);
            return 1;
        }
        read_ms.push_back(ms_since(start));
        if (!load(path, expected, &ms)) {
            std::fprintf(stderr, "load_bench: load %d of %s failed\n", i + 1, path);
            return 1;
        }
        load_ms.push_back(ms);
    }

    const double load_median = median(load_ms), read_median = median(read_ms);
    std::printf("database: %u files, %u subdirectories, %u disks, %zu bytes\n", nf, ns, nv, size);
    std::printf("getfdk:        median %8.3f ms of %d runs\n", load_median, runs);
    std::printf("one fread:     median %8.3f ms of %d runs\n", read_median, runs);
    std::printf("ratio:         %.2f (goal: at most 3)\n", load_median / read_median);
    releasefdk();
    return 0;
}
