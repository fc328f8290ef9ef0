// merge_bench: how long DECKMERGE takes to merge two databases, against
// `cat` copying the same bytes into one file.
//
//   merge_bench FIRST SECOND [RUNS]
//
// The whole program runs in this process, from its start-up to "** Done **",
// driven by its command line alone (configuration "*", both inputs, the
// output, "-" and "-" for no common categories), as a script would run it.
// Its banner pause is skipped by a clock that moves on one second at every
// reading, and its screen output goes to a console that discards it. The
// merged file and the cat copy are written beside FIRST and removed again.
// Both are timed RUNS times (default 7), alternately, after one untimed
// warm-up of each; the medians and their ratio are printed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/host/host.h"
#include "deckmerge/merge.h"

using namespace bench;

namespace {

// With every name on the command line only messages wait for a key: the
// duplicate label reports, one per group, so at most one per volume.
class MergeHost : public ScriptHost {
public:
    using ScriptHost::ScriptHost;
    long keys_left = 0;
    int get_key() override
    {
        if (keys_left-- <= 0) {
            std::fprintf(stderr, "merge_bench: the program asked for more keys than it has volumes\n");
            std::exit(1);
        }
        return ' ';
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: merge_bench FIRST SECOND [RUNS]\n");
        return 2;
    }
    const std::string first = argv[1], second = argv[2];
    const int runs = runs_argument(argc == 4 ? argv[3] : nullptr, "merge_bench");
    if (runs < 1)
        return 2;
    const std::string dir = directory_of(first);
    const std::string out = dir + "MERGE-BENCH.DIR", copy = dir + "CAT-BENCH.DIR";
    if (!ensure_config(dir + "FILEDECK.CNF", "merge_bench"))
        return 1;

    static MergeHost script(dir);
    host_install(&script);

    const long expected = file_size(first) + file_size(second);
    const long volumes = header_word(first, 0) + header_word(second, 0);
    auto merge = [&](double* ms) {
        std::remove(out.c_str());
        script.keys_left = volumes;
        int status = run_main(deckmerge_main, {"deckmerge", "*", first, second, out, "-", "-"}, ms);
        // The merged file drops the second input's header and Root record:
        // a little smaller than both inputs together, never larger.
        long size = file_size(out);
        return status == 0 && size > expected - 200 && size <= expected;
    };
    const std::string cat = "cat " + quoted(first) + " " + quoted(second) + " > " + quoted(copy);
    auto concatenate = [&](double* ms) { return run_command(cat, ms) && file_size(copy) == expected; };

    std::vector<double> merge_ms, cat_ms;
    if (!time_alternately(runs, merge, concatenate, "merge_bench: the warm-up merge or cat failed",
                          "merge_bench: merge", merge_ms, cat_ms))
        return 1;
    std::remove(out.c_str());
    std::remove(copy.c_str());

    std::printf("inputs: %ld bytes, %ld volumes in all\n", expected, volumes);
    print_against_cat("deckmerge", merge_ms, cat_ms, runs, 2);
    return 0;
}
