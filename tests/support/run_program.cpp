// Running the programs from the tests. The built program is started through
// the shell so that its standard input, output and error are plain files,
// as they are for a script.
#include "tests/support/run_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/db_builder.h"

// The argv entries point into `program` and into this function's own copy of `args`, and both live
// until program_main returns. A final null entry is pushed so that argv[argc] is null, as for a
// real main.
int run_main(int (*program_main)(int, char**), const char* name, std::vector<std::string> args)
{
    std::vector<char*> argv;
    std::string program = name;
    argv.push_back(program.data());
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        // argc counts `name` as well as the arguments, so two arguments give an argc of 3.
        return program_main(static_cast<int>(args.size()) + 1, argv.data());
    } catch (const ProgramExit& e) {
        return e.status;
    }
}

std::string console_text(FakeHost& fake)
{
    std::string out = fake.output();
    std::string plain;
    // Only a CR that comes right before an LF is dropped; a lone CR stays. For example, "a\r\nb\r"
    // becomes "a\nb\r".
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n'))
            plain += out[i];
    return plain;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Each search starts one past the last match, so overlapping matches count: "aa" occurs 3
    // times in "aaaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

PipeDir::PipeDir(const std::string& prefix) : tmp(prefix), dir(tmp.dir())
{
    spit(dir + "FILEDECK.CNF", ConfigBuilder().bytes());
}

int PipeDir::run(const std::string& program, const std::string& args, const std::string& answers)
{
    // The answers file must exist before the shell opens it for the `< answers` redirection.
    spit(dir + "answers", answers);
    // FDKICNF shortens the banner pause to one or two seconds.
    std::string cmd = "cd '" + dir + "' && FDKICNF=FILEDECK.CNF '" + std::getenv("FDK_BIN") + "/" +
                      program + "' " + args + " < answers > out 2> err";
    int status = std::system(cmd.c_str());
    // A run that a signal ended yields -1 instead of a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PipeDir::leftovers() const
{
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".OUT", 0) == 0)
            return true;
    return false;
}

void PipeDir::expect_done() const
{
    std::string out = slurp(dir + "out");
    // The size check comes first so that substr is never asked for more than the output holds; 11
    // is the length of "** Done **\n".
    ASSERT_GE(out.size(), 11u);
    EXPECT_EQ(out.substr(out.size() - 11), "** Done **\n");
    EXPECT_EQ(slurp(dir + "err"), "");
}

void BuiltProgramTest::SetUp()
{
    if (!std::getenv("FDK_BIN"))
        GTEST_SKIP() << "FDK_BIN is not set: the programs are not built";
}
