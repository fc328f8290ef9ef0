// tag_bench: how long DECKTAG takes to copy a database and add its
// identifier entries, against `cat` copying the same bytes.
//
//   tag_bench INPUT [RUNS]
//
// The whole program runs in this process, from its start-up to "** Done **",
// driven by its command line (configuration "*" and INPUT) and one piped-in
// answer, Enter, which takes the default output name ID-ADDED beside INPUT.
// Its banner pause is skipped by a clock that moves on one second at every
// reading, and its screen output goes to a console that discards it. The
// tagged file and the cat copy are removed again at the end. Both are timed
// RUNS times (default 7), alternately, after one untimed warm-up of each;
// the medians and their ratio are printed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/host/host.h"
#include "decktag/tag.h"

using namespace bench;

namespace {

// The keys come from the script of answers.
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tag_bench INPUT [RUNS]\n");
        return 2;
    }
    const std::string input = argv[1];
    const int runs = runs_argument(argc == 3 ? argv[2] : nullptr, "tag_bench");
    if (runs < 1)
        return 2;
    const std::string dir = directory_of(input);
    const std::string base = input.substr(dir.size());
    const std::size_t dot = base.rfind('.');
    const std::string out = dir + "ID-ADDED" + (dot == std::string::npos ? "" : base.substr(dot));
    const std::string copy = dir + "CAT-BENCH.DIR";
    if (!ensure_config(dir + "FILEDECK.CNF", "tag_bench"))
        return 1;

    static AnsweringHost script(dir, "tag_bench");
    host_install(&script);

    const long size = file_size(input), files = header_word(input, 2);
    long entries = -1;
    auto tag = [&](double* ms) {
        std::remove(out.c_str());
        script.answers = {'\r'};
        int status = run_main(decktag_main, {"decktag", "*", input}, ms);
        // Each identifier entry is 25 bytes and two blank markers.
        entries = header_word(out, 2) - files;
        return status == 0 && entries >= 0 && file_size(out) == size + 27 * entries;
    };
    const std::string cat = "cat " + quoted(input) + " > " + quoted(copy);
    auto concatenate = [&](double* ms) { return run_command(cat, ms) && file_size(copy) == size; };

    std::vector<double> tag_ms, cat_ms;
    if (!time_alternately(runs, tag, concatenate, "tag_bench: the warm-up run of decktag or cat failed",
                          "tag_bench: run", tag_ms, cat_ms))
        return 1;
    std::remove(out.c_str());
    std::remove(copy.c_str());

    std::printf("input: %ld bytes, %ld files; %ld .ID entries made\n", size, files, entries);
    print_against_cat("decktag", tag_ms, cat_ms, runs, 2);
    return 0;
}
