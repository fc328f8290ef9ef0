// scan_bench: how long DECKSCAN takes to catalogue a directory tree and save
// the database, against `find DIR -printf '%s %T@ %p\n'`, which reads the
// same directories and the same file attributes and prints them.
//
//   scan_bench TREE WORKDIR [RUNS]
//
// The whole program runs in this process, from its start-up to the saved
// database, driven by its command line (a configuration in WORKDIR whose
// limits take the tree, the database SCAN.DIR in WORKDIR, TREE, the label
// BENCH) and one answer, Enter, at the save's name question. The database
// is removed before each run, so every run catalogues the tree afresh. Both
// are timed RUNS times (default 7), alternately, after one untimed warm-up
// of each (which also fills the page cache); the medians and their ratio
// are printed.
//
//   scan_bench --make TREE DIRS FILES
//
// makes the tree: DIRS directories (in two levels) holding FILES files
// between them, one in eight with a long name, small contents, times spread
// over the years.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/host/host.h"
#include "deckscan/deckscan.h"

using namespace bench;

namespace {

bool make_tree(const std::string& root, int dirs, int files)
{
    if (mkdir(root.c_str(), 0755) != 0)
        return false;
    std::vector<std::string> all;
    const int top = 50;
    for (int t = 0; t < top && static_cast<int>(all.size()) < dirs; ++t) {
        std::string d = root + "/dir" + std::to_string(t);
        if (mkdir(d.c_str(), 0755) != 0)
            return false;
        all.push_back(d);
    }
    for (int k = 0; static_cast<int>(all.size()) < dirs; ++k) {
        std::string d = all[static_cast<std::size_t>(k % top)] + "/Sub Directory " + std::to_string(k);
        if (mkdir(d.c_str(), 0755) != 0)
            return false;
        all.push_back(d);
    }
    unsigned seed = 1;
    for (int i = 0; i < files; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string& d = all[static_cast<std::size_t>(i) % all.size()];
        std::string name = i % 8 == 0 ? "A long file name number " + std::to_string(i) + ".document"
                                      : "f" + std::to_string(i) + ".txt";
        std::string path = d + "/" + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const std::size_t size = seed >> 24;
        std::string bytes(size, 'x');
        bool ok = write(fd, bytes.data(), size) == static_cast<ssize_t>(size);
        close(fd);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = 400000000 + static_cast<time_t>(seed % 1000000000u);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        if (!ok || utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0)
        return make_tree(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: scan_bench TREE WORKDIR [RUNS]\n       scan_bench --make TREE DIRS FILES\n");
        return 2;
    }
    const std::string tree = argv[1];
    std::string dir = argv[2];
    if (dir.back() != '/')
        dir += '/';
    const int runs = runs_argument(argc == 4 ? argv[3] : nullptr, "scan_bench");
    if (runs < 1)
        return 2;
    const std::string config = dir + "SCANBIG.CNF";
    const std::string database = dir + "SCAN.DIR";
    {
        std::FILE* f = std::fopen(config.c_str(), "wb");
        std::string bytes = fdkgen::config_bytes(65534, 300, 65534);
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "scan_bench: cannot write %s\n", config.c_str());
            return 1;
        }
    }

    static AnsweringHost script(dir, "scan_bench");
    host_install(&script);

    long files = -1;
    auto scan = [&](double* ms) {
        std::remove(database.c_str());
        script.answers = {'\r'};
        int status = run_main(deckscan_main, {"deckscan", config, database, tree, "BENCH"}, ms);
        files = header_word(database, 2);
        return status == 0 && files > 0;
    };
    const std::string command = "find " + quoted(tree) + " -printf '%s %T@ %p\\n' > /dev/null";
    auto find = [&](double* ms) { return run_command(command, ms); };

    std::vector<double> scan_ms, find_ms;
    if (!time_alternately(runs, scan, find, "scan_bench: the warm-up run of deckscan or find failed",
                          "scan_bench: run", scan_ms, find_ms))
        return 1;
    std::remove(database.c_str());
    std::remove(config.c_str());

    const double s = median(scan_ms), f = median(find_ms);
    std::printf("tree: %ld entries catalogued\n", files);
    std::printf("deckscan: %8.2f ms (median of %d)\n", s, runs);
    std::printf("find:     %8.2f ms (median of %d)\n", f, runs);
    std::printf("ratio:    %8.2f (goal: at most 1.5)\n", s / f);
    return 0;
}
