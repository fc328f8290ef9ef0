// --help, --version and a wrong option, answered by the built programs before
// their start-up: nothing on the screen, nothing read or written, and the
// file names of the command line still taken as file names.
// Needs the programs built (FDK_BIN, as ctest sets it); skipped without.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "tests/support/db_builder.h"
#include "tests/support/run_program.h"

namespace {

class Options : public BuiltProgramTest {};

// The programs that exist: the three of the suite that are always built, and
// those that are built once their code has landed.
std::vector<std::string> programs()
{
    std::vector<std::string> list = {"decklist", "deckmerge", "decktag"};
    for (const char* later : {"decknote", "deckscan"})
        if (std::filesystem::exists(std::string(std::getenv("FDK_BIN")) + "/" + later))
            list.push_back(later);
    return list;
}

// The names in the directory besides what PipeDir puts there.
std::vector<std::string> made_files(const PipeDir& d)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d.dir)) {
        std::string n = e.path().filename().string();
        if (n != "FILEDECK.CNF" && n != "answers" && n != "out" && n != "err")
            names.push_back(n);
    }
    return names;
}

TEST_F(Options, HelpAndVersion)
{
    for (const std::string& program : programs()) {
        SCOPED_TRACE(program);
        PipeDir d("fdk-options");
        std::string cnf = slurp(d.dir + "FILEDECK.CNF");

        EXPECT_EQ(d.run(program, "--help", ""), 0);
        std::string help = slurp(d.dir + "out");
        EXPECT_EQ(help.rfind("Usage: " + program + " [configuration-file", 0), 0u) << help;
        for (const char* part : {"\nEnvironment:\n", "  FDKDISP ", "  FDKICNF ", "\nExit status:\n",
                                 "  0  normal end\n", "\n  1  ", "\n  2  keyboard input ended",
                                 "--version"})
            EXPECT_NE(help.find(part), std::string::npos) << part;
        EXPECT_NE(help.find("man " + program + " (in the source tree: man -l man/" + program + ".1)"),
                  std::string::npos);
        // Plain text: no screen was started, no banner written.
        EXPECT_EQ(help.find('\x1b'), std::string::npos);
        EXPECT_EQ(help.find("version " FDK_VERSION " - "), std::string::npos);
        EXPECT_EQ(slurp(d.dir + "err"), "");

        EXPECT_EQ(d.run(program, "--version", ""), 0);
        EXPECT_EQ(slurp(d.dir + "out"),
                  program + " (FILEDECK) " FDK_VERSION " - " FDK_RELEASE_DATE "\n");
        EXPECT_EQ(slurp(d.dir + "err"), "");

        EXPECT_TRUE(made_files(d).empty());
        EXPECT_EQ(slurp(d.dir + "FILEDECK.CNF"), cnf);
    }
}

// The environment variables each program reads, and only those, are listed.
TEST_F(Options, EnvironmentPerProgram)
{
    struct Case {
        const char* program;
        bool fdkidir, printer;
    };
    for (const Case& c : {Case{"decklist", true, true}, Case{"deckmerge", false, false},
                          Case{"decktag", true, false}}) {
        SCOPED_TRACE(c.program);
        PipeDir d("fdk-options");
        ASSERT_EQ(d.run(c.program, "--help", ""), 0);
        std::string help = slurp(d.dir + "out");
        EXPECT_EQ(help.find("  FDKIDIR ") != std::string::npos, c.fdkidir);
        for (const char* name : {"  FDKPRINT ", "  FDKPRN ", "  COMSPEC, SHELL "})
            EXPECT_EQ(help.find(name) != std::string::npos, c.printer) << name;
    }
}

// Any other "--" argument, or --help beside other arguments, is refused with
// status 2, the reason and the usage line on standard error, and nothing run.
TEST_F(Options, WrongOptions)
{
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--frob", ": unknown option '--frob'\n"},
        {"--", ": unknown option '--'\n"},
        {"--HELP", ": unknown option '--HELP'\n"},
        {"'*' --version", ": --version takes no other arguments\n"},
        {"--help '*'", ": --help takes no other arguments\n"},
        {"'*' A --frob", ": unknown option '--frob'\n"},
    };
    for (const std::string& program : programs()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(program + " " + c.args);
            PipeDir d("fdk-options");
            EXPECT_EQ(d.run(program, c.args, "Q"), 2);
            std::string err = slurp(d.dir + "err");
            EXPECT_EQ(err.rfind(program + c.message + "Usage: " + program + " [", 0), 0u) << err;
            EXPECT_EQ(slurp(d.dir + "out"), "");
            EXPECT_TRUE(made_files(d).empty());
        }
    }
}

// Arguments that are not options keep their meaning: a single "-" is still a
// category, and a name that only contains "--" is still a file name.
TEST_F(Options, FileNamesAndCategoriesStayArguments)
{
    PipeDir d("fdk-options");
    spit(d.dir + "A--1.DIR", DbBuilder().volume("ONE").file("F", "TXT").bytes());
    spit(d.dir + "B.DIR", DbBuilder().volume("TWO").file("G", "TXT").bytes());
    EXPECT_EQ(d.run("deckmerge", "'*' A--1 B OUT - -", ""), 0) << slurp(d.dir + "err");
    EXPECT_EQ(slurp(d.dir + "OUT.DIR"), DbBuilder()
                                            .version(FDK_VERSION)
                                            .volume("ONE")
                                            .volume("TWO")
                                            .file("F", "TXT")
                                            .file("G", "TXT", 0, 0, 0, 1, 0)
                                            .bytes());
}

}  // namespace
