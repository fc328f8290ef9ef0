// note_bench: how long DECKNOTE takes to apply a comment file with one line
// for every file of a database and save it, against loading and saving the
// same database with nothing applied.
//
//   note_bench DATABASE [RUNS]
//
// The comment file is made here from the database (see comment_lines): one
// line per file, name in column 1, extension in column 10 and a comment of
// its own in column 14. DECKNOTE runs whole in this process, from its start-up
// to its end, driven by its command line (a configuration whose limits hold
// the database, the database, the comment file) and the answers of one
// pass: columns format, the default columns, replace, no category, no
// second pass, save under the same name (the old file becomes its .BAK).
// The comparison is getfdk and putfdk of the same database, saved the same
// way. Before each run the database is put back as it was and the previous
// catalogue released, untimed, so both start from the same state. Both are
// timed RUNS times (default 7), alternately, after one untimed warm-up of
// each; the medians and their ratio are printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/catalogue/catalogue.h"
#include "common/catalogue/saver.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decknote/comment_import.h"

using namespace bench;

namespace {

std::string slurp(const std::string& path)
{
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

bool spit(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The default configuration with table limits that hold any database that loads.
std::string roomy_config()
{
    std::string c = fdkgen::config_bytes();
    std::size_t p = 12;  // after "FDKconfig" LF and the two drive letters
    for (int line = 0; line < 26; ++line)
        p = c.find('\n', p) + 1;
    p += 30;  // the flags, extraction flags and reserved byte
    // Files, volumes, subdirectories; a word FFFFh would read as the end of the file.
    const unsigned limits[3] = {65534, 32767, 65534};
    for (unsigned w : limits) {
        c[p++] = static_cast<char>(w & 0xFF);
        c[p++] = static_cast<char>(w >> 8);
    }
    return c;
}

// One line per file of the catalogue in core, in file order: the first file
// of each name and extension gets a line that gives every entry of that name
// its comment, as a listing of the files with their descriptions would; the
// others a line of their name with an extension no file has, as a listing
// names files that were never catalogued. Every entry is changed once.
std::string comment_lines()
{
    std::string out;
    std::set<std::string> seen;
    char line[128];
    for (unsigned i = 0; i < nf; ++i) {
        const bool first = seen.insert(std::string(files[i].name) + "." + files[i].ext).second;
        std::snprintf(line, sizeof line, "%-8s %-3s Imported comment %u of %s\n", files[i].name,
                      first ? files[i].ext : "$$$", i, files[i].name);
        out += line;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: note_bench DATABASE [RUNS]\n");
        return 2;
    }
    const std::string original = argv[1];
    const int runs = runs_argument(argc == 3 ? argv[2] : nullptr, "note_bench");
    if (runs < 1)
        return 2;
    const std::string dir = directory_of(original);
    const std::string db = dir + "NOTE-BENCH.DIR", notes = dir + "NOTE-BENCH.TXT",
                      cnf = dir + "NOTE-BENCH.CNF";
    const std::string bytes = slurp(original);
    const long files_in_db = header_word(original, 2);
    if (bytes.empty() || files_in_db < 0 || !spit(cnf, roomy_config()) || !spit(db, bytes)) {
        std::fprintf(stderr, "note_bench: cannot read %s or write beside it\n", original.c_str());
        return 1;
    }

    static AnsweringHost script(dir, "note_bench");
    host_install(&script);
    out_file = host_stdout();
    work_buffer = static_cast<char*>(std::calloc(WORK_BUFFER_SIZE, 1));
    config.max_files = 65535;
    config.max_subdirs = 65535;
    config.max_volumes = 32767;
    if (!work_buffer || allocfdk() != 0) {
        std::fprintf(stderr, "note_bench: cannot allocate the catalogue tables\n");
        return 1;
    }
    database_name = strdup(db.c_str());
    name_given = 1;
    getfdk();
    if (nf != static_cast<unsigned>(files_in_db) || !spit(notes, comment_lines())) {
        std::fprintf(stderr, "note_bench: %s did not load, or the comment file cannot be written\n",
                     original.c_str());
        return 1;
    }
    const std::size_t size = bytes.size();

    // Each run starts from the original file and an empty catalogue.
    auto fresh = [&] {
        freefdk();
        return spit(db, bytes);
    };
    auto note = [&](double* ms) {
        if (!fresh())
            return false;
        script.answers = {'N', '\r', '\r', '\r', 'Y', '\r', '\r', '\r'};
        int status = run_main(decknote_main, {"decknote", cnf, db, notes}, ms);
        return status == 0 && script.answers.empty() && header_word(db, 2) == files_in_db &&
               static_cast<std::size_t>(file_size(db)) > size;
    };
    auto load_and_save = [&](double* ms) {
        if (!fresh())
            return false;
        std::free(database_name);
        database_name = strdup(db.c_str());
        name_given = 1;
        script.answers = {'\r'};
        Clock::time_point start = Clock::now();
        getfdk();
        putfdk();
        *ms = ms_since(start);
        return nf == static_cast<unsigned>(files_in_db) && script.answers.empty() &&
               static_cast<std::size_t>(file_size(db)) == size;
    };

    std::vector<double> note_ms, base_ms;
    bool ok = time_alternately(runs, note, load_and_save,
                               "note_bench: the warm-up run of decknote or of load and save failed",
                               "note_bench: run", note_ms, base_ms);
    for (const std::string& f : {db, notes, cnf, dir + "NOTE-BENCH.BAK"})
        std::remove(f.c_str());
    if (!ok)
        return 1;

    const double n = median(note_ms), b = median(base_ms);
    std::printf("database: %ld files, %zu bytes; comment file: %ld lines\n", files_in_db, size, files_in_db);
    std::printf("decknote:       %8.2f ms (median of %d)\n", n, runs);
    std::printf("load and save:  %8.2f ms (median of %d)\n", b, runs);
    std::printf("ratio:          %8.2f (goal: at most 2)\n", n / b);
    releasefdk();
    return 0;
}
