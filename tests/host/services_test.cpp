// The real host's services: command interpreter, printer, environment,
// directory, memory, clock, and the installed host.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "common/host/host.h"
#include "tests/support/temp_dir.h"

namespace {

// A temporary directory and the environment variables a test changes, put
// back afterwards.
class Services : public testing::Test {
protected:
    // tmp is a member, so the directory lasts as long as the fixture; paths are built by appending
    // names straight onto dir.
    TempDir tmp{"fdk-services"};
    std::string dir = tmp.dir();
    // Holds the value each variable had before its first change; nullopt means it was unset.
    std::map<std::string, std::optional<std::string>> saved;

    void SetUp() override
    {
        ASSERT_TRUE(host_is_real());
        // host_faults is reset so that no failure injected by an earlier test carries over.
        host_faults = HostFaults{};
    }
    void TearDown() override
    {
        // Each variable is put back to its original value, or removed if it was unset at the
        // start.
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value)
    {
        // Only the first change is recorded, so a second set of the same name still restores the
        // original value.
        if (!saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    // Writes the body after a shebang line, makes the file executable and returns its path.
    std::string script(const std::string& name, const std::string& body)
    {
        std::string p = dir + name;
        spit(p, "#!/bin/sh\n" + body + "\n");
        chmod(p.c_str(), 0755);
        return p;
    }
    std::string get(const std::string& name) { return slurp(dir + name); }
};

// ---------------------------------------------------------------- shell

const char* const REPORT = "printf '%s|%s|%s|%s' \"$0\" \"$PROMPT\" \"$PS1\" \"$#\" > ";

TEST_F(Services, ShellIsComspecWithTheExitPromptAndNoArguments)
{
    std::string comspec = script("command.sh", REPORT + dir + "ran");
    set("COMSPEC", comspec.c_str());
    set("SHELL", script("shell.sh", "echo shell > " + dir + "wrong").c_str());
    set("PS1", "$ ");
    EXPECT_EQ(host_run_shell(), 0);
    // Traced: $0 is the COMSPEC path, PROMPT and PS1 are both "EXIT to return>", and the argument
    // count is 0.
    EXPECT_EQ(get("ran"), comspec + "|EXIT to return>|EXIT to return>|0");
    // SHELL is not consulted while COMSPEC is set.
    EXPECT_FALSE(std::filesystem::exists(dir + "wrong"));
    EXPECT_STREQ(std::getenv("PS1"), "$ ");  // only the shell's environment has it
}

TEST_F(Services, ShellFallsBackToShell)
{
    set("COMSPEC", nullptr);
    std::string shell = script("shell.sh", REPORT + dir + "ran");
    set("SHELL", shell.c_str());
    EXPECT_EQ(host_run_shell(), 0);
    EXPECT_EQ(get("ran"), shell + "|EXIT to return>|EXIT to return>|0");
}

TEST_F(Services, ShellThatCannotStartIsAFailure)
{
    set("COMSPEC", (dir + "no-such-shell").c_str());
    // A missing file and a file without execute permission both give -1.
    EXPECT_EQ(host_run_shell(), -1);
    set("COMSPEC", script("not-executable", "true").c_str());
    // script made the file 0755; this takes execute permission away again.
    chmod((dir + "not-executable").c_str(), 0644);
    EXPECT_EQ(host_run_shell(), -1);
}

TEST_F(Services, ShellExitStatusIsNotAFailure)
{
    set("COMSPEC", script("fails.sh", "exit 3").c_str());
    // The shell's own exit status of 3 still counts as a successful run and gives 0.
    EXPECT_EQ(host_run_shell(), 0);
}

// ---------------------------------------------------------------- printer

TEST_F(Services, PrinterAppendsTextToFdkprn)
{
    // The existing text must survive, which shows that printer output is appended.
    spit(dir + "prn.out", "before\n");
    set("FDKPRN", (dir + "prn.out").c_str());
    for (const char* how : {"printer", "PRN", "prn"}) {
        SCOPED_TRACE(how);
        HostFile* f = std::string(how) == "printer" ? host_printer() : host_open(how, "w");
        ASSERT_NE(f, nullptr);
        host_printf(f, "%s\n", how);
        EXPECT_EQ(host_close(f), 0);
    }
    // Each "\n" written reaches the file as "\r\n".
    EXPECT_EQ(get("prn.out"), "before\nprinter\r\nPRN\r\nprn\r\n");
}

TEST_F(Services, PrinterThatCannotBeOpened)
{
    set("FDKPRN", (dir + "no-dir/prn").c_str());
    EXPECT_EQ(host_printer(), nullptr);
    EXPECT_EQ(host_open("PRN", "w"), nullptr);
}

TEST_F(Services, PrinterOpenIsCountedAsAnOpen)
{
    set("FDKPRN", (dir + "prn.out").c_str());
    // With host_faults.open set to 1, host_printer gives null and the file is never created, so
    // opening the printer goes through the same fault counting as any other open.
    host_faults.open = 1;
    EXPECT_EQ(host_printer(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir + "prn.out"));
    host_faults = HostFaults{};
}

TEST_F(Services, PrinterWithoutFdkprnIsTheSpooler)
{
    set("FDKPRN", nullptr);
    script("bin/lp", "/bin/cat > \"$LP_OUT\"\necho request id is lp-1");
    set("PATH", (dir + "bin").c_str());
    set("LP_OUT", (dir + "spooled").c_str());

    HostFile* f = host_printer();
    ASSERT_NE(f, nullptr);
    // Traced: "\n" becomes "\r\n" and the form feed passes through unchanged, though host_write
    // still reports the 8 bytes it was given.
    EXPECT_EQ(host_write(f, "page 1\n\f", 8), 8u);
    EXPECT_EQ(host_close(f), 0);  // waits for lp, so its output is complete
    EXPECT_EQ(get("spooled"), "page 1\r\n\f");
}

TEST_F(Services, SpoolerThatFailsMakesTheCloseFail)
{
    set("FDKPRN", nullptr);
    script("bin/lp", "/bin/cat > /dev/null\nexit 1");
    set("PATH", (dir + "bin").c_str());
    HostFile* f = host_printer();
    ASSERT_NE(f, nullptr);
    host_write(f, "x\n", 2);
    // lp exits with status 1, and host_close reports that as a failure.
    EXPECT_NE(host_close(f), 0);
}

TEST_F(Services, NoSpoolerNoPrinter)
{
    set("FDKPRN", nullptr);
    // A PATH holding only an empty directory has no lp, so there is no printer at all.
    std::filesystem::create_directory(dir + "empty");
    set("PATH", (dir + "empty").c_str());
    EXPECT_EQ(host_printer(), nullptr);
}

// ---------------------------------------------------------------- the rest

TEST_F(Services, Environment)
{
    set("FDK_HOST_TEST", nullptr);
    EXPECT_EQ(host_getenv("FDK_HOST_TEST"), nullptr);
    host_setenv("FDK_HOST_TEST", "one");
    EXPECT_STREQ(host_getenv("FDK_HOST_TEST"), "one");
    host_setenv("FDK_HOST_TEST", "two");
    // host_setenv changes the process environment, as std::getenv shows.
    EXPECT_STREQ(std::getenv("FDK_HOST_TEST"), "two");
}

TEST_F(Services, CurrentDirectoryEndsInASeparator)
{
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    std::filesystem::create_directory(dir + "here");
    ASSERT_EQ(chdir((dir + "here").c_str()), 0);
    std::string cwd = std::filesystem::current_path().string();
    // A separator is added to the path; the root directory stays "/" rather than becoming "//".
    EXPECT_EQ(host_current_dir(), cwd + "/");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(host_current_dir(), "/");
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(Services, MemoryIsWhatTheSystemReportsAvailable)
{
    // kb stays -1 when there is no MemAvailable line, which skips the range check below.
    long kb = -1;
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        if (std::sscanf(line.c_str(), "MemAvailable: %ld kB", &kb) == 1)
            break;
    }
    long bytes = host_memory_available();
    EXPECT_GT(bytes, 0);
    if (kb > 0) {
        // The figure moves while the test runs; it is in bytes, not kB.
        EXPECT_GT(bytes, kb * 1024 / 2);
        EXPECT_LT(bytes, kb * 1024 * 2);
    }
}

TEST_F(Services, ClockIsLocalTime)
{
    // The two reads are bracketed by before and after, and each field may match either one, so a
    // tick across a boundary during the test does not fail it.
    std::time_t before = std::time(nullptr);
    HostDate d = host_date();
    HostTime t = host_time();
    std::time_t after = std::time(nullptr);
    struct tm lo, hi;
    localtime_r(&before, &lo);
    localtime_r(&after, &hi);
    EXPECT_TRUE(d.year == lo.tm_year + 1900 || d.year == hi.tm_year + 1900);
    EXPECT_TRUE(d.month == lo.tm_mon + 1 || d.month == hi.tm_mon + 1);
    EXPECT_TRUE(d.day == lo.tm_mday || d.day == hi.tm_mday);
    EXPECT_TRUE(t.hour == lo.tm_hour || t.hour == hi.tm_hour);
    EXPECT_GE(t.minute, 0);
    EXPECT_LT(t.minute, 60);
    EXPECT_GE(t.second, 0);
    // 60 is allowed to leave room for a leap second.
    EXPECT_LE(t.second, 60);
}

// A host that records what reaches it.
struct ExitHost : Host {
    // Throwing the status lets the test catch the exit instead of ending the process; since it
    // always throws, it never returns, as [[noreturn]] requires.
    [[noreturn]] void exit(int status) override { throw status; }
    // Answers "mine" for every name.
    const char* getenv(const char*) override { return "mine"; }
};

int renders = 0;
void count_render() { ++renders; }

TEST_F(Services, InstalledHostAnswersUntilTheRealOneIsPutBack)
{
    ExitHost h;
    // While h is installed, the host_ calls answer from it; installing nullptr brings back the
    // real host.
    host_install(&h);
    EXPECT_EQ(host(), &h);
    EXPECT_FALSE(host_is_real());
    EXPECT_STREQ(host_getenv("PATH"), "mine");

    // host_exit draws the emulated screen one last time, then ends.
    renders = 0;
    host_video_renderer = count_render;
    int status = -1;
    try {
        host_exit(7);
    } catch (int s) {
        status = s;
    }
    host_video_renderer = nullptr;
    EXPECT_EQ(status, 7);
    EXPECT_EQ(renders, 1);

    host_install(nullptr);
    EXPECT_TRUE(host_is_real());
    EXPECT_NE(host(), &h);
}

}  // namespace
