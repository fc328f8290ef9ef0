// Running a program of the suite from a test, and reading what it left: its
// whole main in this process against the fake host, or the built program in
// a directory of its own with its answers piped in, as a script runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

// Runs a program's main with these arguments, `name` put before them as
// argv[0]; its exit status, whether main returned or the program ended
// through host_exit.
int run_main(int (*program_main)(int, char**), const char* name, std::vector<std::string> args);

// What the program wrote to the fake console, its CR LF line ends as LF.
std::string console_text(FakeHost& fake);

// How often `what` stands in `text`, overlapping places included.
std::size_t occurrences(const std::string& text, const std::string& what);

// A fresh directory under /tmp (named after `prefix`) holding the default
// configuration file FILEDECK.CNF, where a built program runs as a script
// runs it. Removed with everything in it at the end.
struct PipeDir {
    TempDir tmp;
    std::string dir;  // with a trailing '/'

    explicit PipeDir(const std::string& prefix);

    // Runs `program` from FDK_BIN in the directory with these arguments
    // (shell words) and `answers` as its standard input; its standard output
    // and error go to the files "out" and "err" there. Its exit status, -1
    // when it did not exit.
    int run(const std::string& program, const std::string& args, const std::string& answers);
    // Whether the temporary of an output named OUT (".OUT...") was left behind.
    bool leftovers() const;
    // The last run ended normally: "** Done **" last on its standard
    // output, nothing on its standard error.
    void expect_done() const;
};

// The tests that run the built programs: skipped when FDK_BIN (as ctest
// sets it) does not say where they are.
class BuiltProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
};
