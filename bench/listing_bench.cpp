// listing_bench: how long DECKLIST takes to print a two-column listing of
// every file of a database, sorted by disk, subdirectory and name, to a disk
// file, against `sort` ordering the same entries by the same three keys.
//
//   listing_bench DATABASE [RUNS]
//
// The database is loaded once. A timed listing is the whole print behind the
// menu's key 2: the selection (all files), the sort (keys 3, 4, 1), the
// destination (a disk file with headers, one blank line between disks) and
// the pages written. Its keys come from a script; its screen output goes to
// a console that discards it. The baseline writes one line per file once
// (disk, subdirectory, then the entry as the listing prints it, comment
// included) and times `LC_ALL=C sort -k1,1 -k2,2 -k3,3` of that file into
// another. Both are timed RUNS times (default 7), alternately, after one
// untimed warm-up of each; the medians and their ratio are printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_util.h"
#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/listing.h"
#include "decklist/menu.h"
#include "decklist/printdef.h"
#include "decklist/startup.h"

using namespace bench;

namespace {

// The configuration's printing defaults: 80 columns, 60 lines, every field.
void print_settings()
{
    default_printing();
    printer_loaded = 1;  // an empty definition: no control strings
    start_date = {1990, 3, 15};
    start_time = {9, 5, 0};
}

// One line per file: disk, subdirectory, name and the rest of the entry,
// separated by tabs, in catalogue order.
bool write_entry_lines(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    for (unsigned i = 0; i < nf; ++i) {
        const FileRecord& r = files[i];
        const FileRecord& lib = (r.volume & LIBRARY_MEMBER) ? files[r.parent] : r;
        const char* subdir = subdir_name[lib.parent] ? subdir_name[lib.parent] : "";
        std::fprintf(f, "%s\t%s\t%-9s%-3s%8lu  %2u/%2u/%2u  %2u:%02u:%02u  %s  %s\n",
                     volumes[r.volume & ~LIBRARY_MEMBER].label, subdir, r.name, r.ext,
                     static_cast<unsigned long>(r.size), (r.date >> 5) & 15u, r.date & 31u,
                     ((r.date >> 9) + 80) % 100, (r.time >> 11) & 31u, (r.time >> 5) & 63u,
                     2 * (r.time & 31u), r.comment ? r.comment : "", r.category ? r.category : "");
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: listing_bench DATABASE [RUNS]\n");
        return 2;
    }
    const std::string input = argv[1];
    const int runs = runs_argument(argc == 3 ? argv[2] : nullptr, "listing_bench");
    if (runs < 1)
        return 2;
    const std::string dir = directory_of(input);
    const std::string listing = dir + "LISTING.TXT", lines = dir + "ENTRIES.TXT",
                      sorted = dir + "SORTED.TXT";

    static AnsweringHost script(dir, "listing_bench");
    host_install(&script);
    console_reset_buffers();
    config.max_files = 65535;
    config.max_subdirs = 65535;
    config.max_volumes = 32767;
    if (!work_buffer || allocfdk() != 0) {
        std::fprintf(stderr, "listing_bench: cannot allocate the catalogue tables\n");
        return 1;
    }
    database_name = strdup(input.c_str());
    name_given = 1;
    getfdk();
    if (!database_loaded || nf == 0) {
        std::fprintf(stderr, "listing_bench: %s did not load\n", input.c_str());
        return 1;
    }
    print_settings();
    if (!write_entry_lines(lines)) {
        std::fprintf(stderr, "listing_bench: cannot write %s\n", lines.c_str());
        return 1;
    }
    const long entry_bytes = file_size(lines);

    auto print = [&](double* ms) {
        std::remove(listing.c_str());
        // All files; by disk, subdirectory and name; to a disk file with
        // headers; one blank line where the disk changes.
        script.type("\r3,4,1\rD" + listing + "\ry\r");
        print_columns = 2;
        Clock::time_point start = Clock::now();
        print_listing(LISTING_COLUMNS);
        *ms = ms_since(start);
        return script.answers.empty() && file_size(listing) > static_cast<long>(nf) * 20;
    };
    const std::string command = "LC_ALL=C sort -t \"$(printf '\\t')\" -k1,1 -k2,2 -k3,3 " +
                                quoted(lines) + " > " + quoted(sorted);
    auto sort = [&](double* ms) { return run_command(command, ms) && file_size(sorted) == entry_bytes; };

    std::vector<double> print_ms, sort_ms;
    if (!time_alternately(runs, print, sort, "listing_bench: the warm-up failed", "listing_bench: listing",
                          print_ms, sort_ms))
        return 1;
    std::printf("database: %u files, %u subdirectories, %u disks; listing %ld bytes, entries %ld bytes\n",
                nf, ns, nv, file_size(listing), entry_bytes);
    print_against("listing", "sort", print_ms, sort_ms, runs, 2);
    for (const std::string& f : {listing, lines, sorted})
        std::remove(f.c_str());
    releasefdk();
    return 0;
}
