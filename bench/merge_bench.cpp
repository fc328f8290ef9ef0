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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fdkgen_lib.h"
#include "common/host/host.h"
#include "deckmerge/merge.h"

namespace {

// The services a scripted run needs: keys for the messages, a console that
// discards, a fast clock, the inputs' directory as the current directory.
class ScriptHost : public Host {
public:
    explicit ScriptHost(std::string dir) : dir_(std::move(dir)), null_(std::fopen("/dev/null", "w")) {}
    // With every name on the command line only messages wait for a key:
    // the duplicate label reports, one per group, so at most one per volume.
    long keys_left = 0;
    int get_key() override
    {
        if (keys_left-- <= 0) {
            std::fprintf(stderr, "merge_bench: the program asked for more keys than it has volumes\n");
            std::exit(1);
        }
        return ' ';
    }
    bool key_ready() override { return false; }
    std::FILE* console_stream() override { return null_; }
    HostTime time() override
    {
        HostTime t = now_;
        now_.second = (now_.second + 1) % 60;
        return t;
    }
    std::string current_dir() override { return dir_; }

private:
    std::string dir_;
    std::FILE* null_;
    HostTime now_{10, 0, 0};
};

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long file_size(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Word k (0 nv, 1 ns, 2 nf) of a database header, or -1.
long header_word(const std::string& path, int k)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    int lines = 0, c = 0;
    while (lines < 2 && (c = std::fgetc(f)) != EOF)
        lines += c == '\n';
    unsigned char w[6];
    long n = lines == 2 && std::fread(w, 1, 6, f) == 6 ? w[2 * k] | w[2 * k + 1] << 8 : -1;
    std::fclose(f);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: merge_bench FIRST SECOND [RUNS]\n");
        return 2;
    }
    const std::string first = argv[1], second = argv[2];
    const int runs = argc == 4 ? std::atoi(argv[3]) : 7;
    if (runs < 1) {
        std::fprintf(stderr, "merge_bench: RUNS must be at least 1\n");
        return 2;
    }
    const std::string dir = directory_of(first);
    const std::string out = dir + "MERGE-BENCH.DIR", copy = dir + "CAT-BENCH.DIR";
    const std::string config = dir + "FILEDECK.CNF";
    if (file_size(config) < 0) {
        std::FILE* f = std::fopen(config.c_str(), "wb");
        std::string bytes = fdkgen::config_bytes();
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "merge_bench: cannot write %s\n", config.c_str());
            return 1;
        }
    }

    static ScriptHost script(dir);
    host_install(&script);

    const long expected = file_size(first) + file_size(second);
    const long volumes = header_word(first, 0) + header_word(second, 0);
    auto merge = [&](double* ms) {
        std::remove(out.c_str());
        script.keys_left = volumes;
        std::vector<std::string> args = {"deckmerge", "*", first, second, out, "-", "-"};
        std::vector<char*> av;
        for (std::string& a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        Clock::time_point start = Clock::now();
        int status = deckmerge_main(static_cast<int>(args.size()), av.data());
        *ms = ms_since(start);
        // The merged file drops the second input's header and Root record:
        // a little smaller than both inputs together, never larger.
        long size = file_size(out);
        return status == 0 && size > expected - 200 && size <= expected;
    };
    const std::string cat = "cat " + quoted(first) + " " + quoted(second) + " > " + quoted(copy);
    auto concatenate = [&](double* ms) {
        Clock::time_point start = Clock::now();
        int status = std::system(cat.c_str());
        *ms = ms_since(start);
        return status == 0 && file_size(copy) == expected;
    };

    double ms = 0;
    if (!merge(&ms) || !concatenate(&ms)) {
        std::fprintf(stderr, "merge_bench: the warm-up merge or cat failed\n");
        return 1;
    }
    std::vector<double> merge_ms, cat_ms;
    for (int i = 0; i < runs; ++i) {
        if (!concatenate(&ms))
            return 1;
        cat_ms.push_back(ms);
        if (!merge(&ms)) {
            std::fprintf(stderr, "merge_bench: merge %d failed\n", i + 1);
            return 1;
        }
        merge_ms.push_back(ms);
    }
    std::remove(out.c_str());
    std::remove(copy.c_str());

    const double m = median(merge_ms), c = median(cat_ms);
    std::printf("inputs: %ld bytes, %ld volumes in all\n", expected, volumes);
    std::printf("deckmerge: %8.2f ms (median of %d)\n", m, runs);
    std::printf("cat:       %8.2f ms (median of %d)\n", c, runs);
    std::printf("ratio:     %8.2f (goal: at most 2)\n", m / c);
    return 0;
}
