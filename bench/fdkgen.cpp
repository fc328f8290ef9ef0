// fdkgen: writes FILEDECK databases for the benchmarks, and the sample
// catalogue and configuration file of examples/.
//
//   fdkgen --files N [--volumes V] [--subdirs S] [--comment-every K]
//          [--category-every K] [--seed X] OUT
//   fdkgen --sample OUT      the sample catalogue
//   fdkgen --config OUT      the default configuration file
//
// The same options and seed always give the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/fdkgen_lib.h"

namespace {

// Printed to stdout for -h or --help, and to stderr before an unknown option or a missing output
// or mode.
const char USAGE[] =
    "usage: fdkgen --files N [--volumes V] [--subdirs S] [--comment-every K]\n"
    "              [--category-every K] [--seed X] OUT\n"
    "       fdkgen --sample OUT\n"
    "       fdkgen --config OUT\n"
    "  N <= 65535 files, V <= 32767 volumes, S <= 65535 subdirectories (Root\n"
    "  included); K = 0 gives no comments or categories. Counts of 65535 are\n"
    "  written as asked, but every reader of the format takes a word FFFFh for\n"
    "  the end of the file, so such a database does not load.\n";

// Every error ends here with status 2, the same status a plain usage error returns.
[[noreturn]] void fail(const std::string& text)
{
    std::fprintf(stderr, "fdkgen: %s\n", text.c_str());
    std::exit(2);
}

// Base 0 lets strtoull take 0x hex and leading-zero octal, so "--seed 010" gives 8. The '-' check
// is needed because strtoull would wrap "-1" to the largest value; "12k" fails because *end must
// be the NUL.
unsigned long long number(const char* option, const char* text)
{
    if (!text)
        fail(std::string(option) + " needs a value");
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(text, &end, 0);
    if (errno || end == text || *end || text[0] == '-')
        fail(std::string(option) + ": not a number: " + text);
    return n;
}

// The 0xFFFFFF cap only keeps the cast from truncating; the format's real limits (65535 files,
// 32767 volumes, 65535 subdirectories) are left to settle().
unsigned count(const char* option, const char* text)
{
    unsigned long long n = number(option, text);
    if (n > 0xFFFFFFu)
        fail(std::string(option) + ": too large: " + text);
    return static_cast<unsigned>(n);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fail("cannot create " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well as fwrite, since buffered bytes may fail only when flushed at
    // close.
    if (std::fclose(f) != 0 || !ok)
        fail("error writing " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    fdkgen::Options o;
    // o.files already defaults to 1000, so this flag alone shows whether --files was given.
    bool files_given = false;
    std::string mode, out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is last, so number() reports a missing value instead of reading
        // past argv.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--files") {
            o.files = count("--files", value);
            files_given = true;
            ++i;
        } else if (a == "--volumes") {
            o.volumes = count("--volumes", value);
            ++i;
        } else if (a == "--subdirs") {
            o.subdirs = count("--subdirs", value);
            // settle() treats 0 as "choose a count", so an explicit 0 is refused here rather than
            // silently replaced.
            if (o.subdirs == 0)
                fail("--subdirs counts Root and is at least 1");
            ++i;
        } else if (a == "--comment-every") {
            o.comment_every = count("--comment-every", value);
            ++i;
        } else if (a == "--category-every") {
            o.category_every = count("--category-every", value);
            ++i;
        } else if (a == "--seed") {
            o.seed = number("--seed", value);
            ++i;
        } else if (a == "--sample" || a == "--config") {
            // The last of --sample and --config wins; generation options given alongside either
            // are parsed but ignored.
            mode = a;
        } else if (a == "-h" || a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fputs(USAGE, stderr);
            fail("unknown option " + a);
        } else if (out.empty()) {
            out = a;
        } else {
            fail("more than one output file: " + a);
        }
    }
    if (out.empty() || (mode.empty() && !files_given)) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    if (mode == "--sample") {
        write_file(out, fdkgen::database_bytes(fdkgen::sample()));
    } else if (mode == "--config") {
        write_file(out, fdkgen::config_bytes());
    } else {
        // For "--files 1000", settle() picks 1000/150+1 = 7 volumes and 1+1000/25 = 41
        // subdirectories.
        std::string problem = fdkgen::settle(o);
        if (!problem.empty())
            fail(problem);
        write_file(out, fdkgen::database_bytes(fdkgen::generate(o)));
        // Printed after settle(), so the chosen counts are shown.
        std::fprintf(stderr, "%s: %u files, %u volumes, %u subdirectories\n", out.c_str(),
                     o.files, o.volumes, o.subdirs);
    }
    return 0;
}
