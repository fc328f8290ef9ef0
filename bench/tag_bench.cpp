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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bench/fdkgen_lib.h"
#include "common/host/host.h"
#include "decktag/tag.h"

namespace {

// The services a scripted run needs: answers from a script, a console that
// discards, a fast clock, the inputs' directory as the current directory.
class ScriptHost : public Host {
public:
    explicit ScriptHost(std::string dir) : dir_(std::move(dir)), null_(std::fopen("/dev/null", "w")) {}
    std::deque<int> answers;
    int get_key() override
    {
        if (answers.empty()) {
            std::fprintf(stderr, "tag_bench: the program asked for an answer the script lacks\n");
            std::exit(1);
        }
        int k = answers.front();
        answers.pop_front();
        return k;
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

// The file count in a database header, or -1.
long header_files(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    int lines = 0, c = 0;
    while (lines < 2 && (c = std::fgetc(f)) != EOF)
        lines += c == '\n';
    unsigned char w[6];
    long n = lines == 2 && std::fread(w, 1, 6, f) == 6 ? w[4] | w[5] << 8 : -1;
    std::fclose(f);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tag_bench INPUT [RUNS]\n");
        return 2;
    }
    const std::string input = argv[1];
    const int runs = argc == 3 ? std::atoi(argv[2]) : 7;
    if (runs < 1) {
        std::fprintf(stderr, "tag_bench: RUNS must be at least 1\n");
        return 2;
    }
    const std::string dir = directory_of(input);
    const std::string base = input.substr(dir.size());
    const std::size_t dot = base.rfind('.');
    const std::string out = dir + "ID-ADDED" + (dot == std::string::npos ? "" : base.substr(dot));
    const std::string copy = dir + "CAT-BENCH.DIR";
    const std::string config = dir + "FILEDECK.CNF";
    if (file_size(config) < 0) {
        std::FILE* f = std::fopen(config.c_str(), "wb");
        std::string bytes = fdkgen::config_bytes();
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "tag_bench: cannot write %s\n", config.c_str());
            return 1;
        }
    }

    static ScriptHost script(dir);
    host_install(&script);

    const long size = file_size(input), files = header_files(input);
    long entries = -1;
    auto tag = [&](double* ms) {
        std::remove(out.c_str());
        script.answers = {'\r'};
        std::vector<std::string> args = {"decktag", "*", input};
        std::vector<char*> av;
        for (std::string& a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        Clock::time_point start = Clock::now();
        int status = decktag_main(static_cast<int>(args.size()), av.data());
        *ms = ms_since(start);
        // Each identifier entry is 25 bytes and two blank markers.
        entries = header_files(out) - files;
        return status == 0 && entries >= 0 && file_size(out) == size + 27 * entries;
    };
    const std::string cat = "cat " + quoted(input) + " > " + quoted(copy);
    auto concatenate = [&](double* ms) {
        Clock::time_point start = Clock::now();
        int status = std::system(cat.c_str());
        *ms = ms_since(start);
        return status == 0 && file_size(copy) == size;
    };

    double ms = 0;
    if (!tag(&ms) || !concatenate(&ms)) {
        std::fprintf(stderr, "tag_bench: the warm-up run of decktag or cat failed\n");
        return 1;
    }
    std::vector<double> tag_ms, cat_ms;
    for (int i = 0; i < runs; ++i) {
        if (!concatenate(&ms))
            return 1;
        cat_ms.push_back(ms);
        if (!tag(&ms)) {
            std::fprintf(stderr, "tag_bench: run %d failed\n", i + 1);
            return 1;
        }
        tag_ms.push_back(ms);
    }
    std::remove(out.c_str());
    std::remove(copy.c_str());

    const double t = median(tag_ms), c = median(cat_ms);
    std::printf("input: %ld bytes, %ld files; %ld .ID entries made\n", size, files, entries);
    std::printf("decktag: %8.2f ms (median of %d)\n", t, runs);
    std::printf("cat:     %8.2f ms (median of %d)\n", c, runs);
    std::printf("ratio:   %8.2f (goal: at most 2)\n", t / c);
    return 0;
}
