// What the benchmarks share: a host whose console discards, one that also
// runs a whole program from a script, the clock and the median, the files
// they measure, and the timing of a program against a plain copy of its
// bytes. Header-only, because every bench/*.cpp is a program of its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bench/fdkgen_lib.h"
#include "common/host/host.h"

namespace bench {

// Answers every key wait at once and swallows the screen, so that the time
// measured is not that of a terminal.
class QuietHost : public Host {
public:
    QuietHost() : null_(std::fopen("/dev/null", "w")) {}
    int get_key() override { return ' '; }
    bool key_ready() override { return false; }
    std::FILE* console_stream() override { return null_; }

private:
    std::FILE* null_;
};

// The services a scripted run of a whole program needs beyond a quiet
// console: a clock that moves on one second at every reading (so the banner
// pause ends at once) and the data's directory as the current directory.
// Each benchmark answers the keys its program asks for.
class ScriptHost : public QuietHost {
public:
    explicit ScriptHost(std::string dir) : dir_(std::move(dir)) {}
    HostTime time() override
    {
        HostTime t = now_;
        now_.second = (now_.second + 1) % 60;
        return t;
    }
    std::string current_dir() override { return dir_; }

private:
    std::string dir_;
    HostTime now_{10, 0, 0};
};

// A script host that answers each key wait with the next of `answers`; a
// wait the script has no answer for ends the benchmark (the program asked a
// question the run did not expect).
class AnsweringHost : public ScriptHost {
public:
    AnsweringHost(std::string dir, const char* bench) : ScriptHost(std::move(dir)), bench_(bench) {}
    std::deque<int> answers;
    int get_key() override
    {
        if (answers.empty()) {
            std::fprintf(stderr, "%s: the program asked for an answer the script lacks\n", bench_);
            std::exit(1);
        }
        int k = answers.front();
        answers.pop_front();
        return k;
    }
    // The characters of s as answers, after those already there.
    void type(const std::string& s)
    {
        for (char c : s)
            answers.push_back(static_cast<unsigned char>(c));
    }

private:
    const char* bench_;
};

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// RUNS from the command line (default 7); 0, after the message, when it is
// not at least 1.
inline int runs_argument(const char* arg, const char* bench)
{
    const int runs = arg ? std::atoi(arg) : 7;
    if (runs >= 1)
        return runs;
    std::fprintf(stderr, "%s: RUNS must be at least 1\n", bench);
    return 0;
}

// The size of a file, or -1.
inline long file_size(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// A name as one word for the shell.
inline std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The directory part of a path, with its trailing slash.
inline std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Word k (0 nv, 1 ns, 2 nf) of a database header, or -1.
inline long header_word(const std::string& path, int k)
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

// Writes the default configuration file to `path` unless a file is there;
// false, after the message, when it cannot be written.
inline bool ensure_config(const std::string& path, const char* bench)
{
    if (file_size(path) >= 0)
        return true;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string bytes = fdkgen::config_bytes();
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", bench, path.c_str());
        return false;
    }
    return true;
}

// Runs a shell command: false when it failed; in *ms the time it took.
inline bool run_command(const std::string& command, double* ms)
{
    Clock::time_point start = Clock::now();
    int status = std::system(command.c_str());
    *ms = ms_since(start);
    return status == 0;
}

// Runs a program's whole main with these arguments (the program's name
// first); its status, and in *ms the time the call took.
inline int run_main(int (*program_main)(int, char**), std::vector<std::string> args, double* ms)
{
    std::vector<char*> av;
    for (std::string& a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    Clock::time_point start = Clock::now();
    int status = program_main(static_cast<int>(args.size()), av.data());
    *ms = ms_since(start);
    return status;
}

// One timed run: false when it failed; its time in *ms.
using TimedRun = std::function<bool(double* ms)>;

// Runs `program` and `baseline` once each untimed, then `runs` times each,
// alternately (the baseline first), so that both see the same state of the
// page cache; their times go to program_ms and baseline_ms. False at the
// first failure, after the message `warm_up_failed`, or "`run` N failed"
// for timed run N of the program; a failed baseline run in the timed loop
// ends it without a message.
inline bool time_alternately(int runs, const TimedRun& program, const TimedRun& baseline,
                             const char* warm_up_failed, const char* run,
                             std::vector<double>& program_ms, std::vector<double>& baseline_ms)
{
    double ms = 0;
    if (!program(&ms) || !baseline(&ms)) {
        std::fprintf(stderr, "%s\n", warm_up_failed);
        return false;
    }
    for (int i = 0; i < runs; ++i) {
        if (!baseline(&ms))
            return false;
        baseline_ms.push_back(ms);
        if (!program(&ms)) {
            std::fprintf(stderr, "%s %d failed\n", run, i + 1);
            return false;
        }
        program_ms.push_back(ms);
    }
    return true;
}

// The medians of a program and of its baseline command, and their ratio
// against the goal, in one column after the longer name.
inline void print_against(const std::string& program, const std::string& baseline,
                          const std::vector<double>& program_ms, const std::vector<double>& baseline_ms,
                          int runs, int goal)
{
    const double p = median(program_ms), c = median(baseline_ms);
    const int width = static_cast<int>(std::max(program.size(), baseline.size())) + 2;
    std::printf("%-*s%8.2f ms (median of %d)\n", width, (program + ":").c_str(), p, runs);
    std::printf("%-*s%8.2f ms (median of %d)\n", width, (baseline + ":").c_str(), c, runs);
    std::printf("%-*s%8.2f (goal: at most %d)\n", width, "ratio:", p / c, goal);
}

// The same against `cat` on the same bytes.
inline void print_against_cat(const std::string& program, const std::vector<double>& program_ms,
                              const std::vector<double>& cat_ms, int runs, int goal)
{
    print_against(program, "cat", program_ms, cat_ms, runs, goal);
}

}  // namespace bench
