// DECKMERGE run as a script runs it: the built program, its command line and
// answers piped into standard input, its exit status read afterwards.
// Needs the programs built (FDK_BIN, as ctest sets it); skipped without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/catalogue/catalogue.h"
#include "tests/support/db_builder.h"
#include "tests/support/run_program.h"

namespace {

// A directory with the configuration file and the two inputs A.DIR, B.DIR.
struct Workdir : PipeDir {
    Workdir() : PipeDir("fdk-merge")
    {
        spit(dir + "A.DIR", DbBuilder().volume("ONE").file("F", "TXT").bytes());
        spit(dir + "B.DIR", DbBuilder().volume("TWO").file("G", "TXT", 0, 0, 0, 0, 0, "x", "y").bytes());
    }
    // Runs deckmerge in the directory; its exit status.
    int run(const std::string& args, const std::string& answers)
    {
        return PipeDir::run("deckmerge", args, answers);
    }
};

class MergePipe : public BuiltProgramTest {};

std::string merged(const char* category_of_first)
{
    return DbBuilder()
        .version(FDK_VERSION)
        .volume("ONE")
        .volume("TWO")
        .file("F", "TXT", 0, 0, 0, 0, 0, nullptr, category_of_first)
        .file("G", "TXT", 0, 0, 0, 1, 0, "x", "y")
        .bytes();
}

TEST_F(MergePipe, EverythingFromTheCommandLine)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' A B OUT - -", ""), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), merged(nullptr));
    w.expect_done();
}

TEST_F(MergePipe, AnswersFromAPipe)
{
    Workdir w;
    EXPECT_EQ(w.run("", "A\rB\rOUT\rTools\r\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), merged("Tools"));
}

// When the answers run out the program ends with status 2 and leaves
// neither the output nor its temporary file.
TEST_F(MergePipe, AnswersRunningOut)
{
    for (const char* answers : {"A\r", "A\rB\rOUT\rTools\r"}) {
        SCOPED_TRACE(answers);
        Workdir w;
        EXPECT_EQ(w.run("", answers), 2);
        EXPECT_NE(slurp(w.dir + "err").find("Keyboard input ended"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
        EXPECT_FALSE(w.leftovers());
    }
}

// A failure is status 1 for the script to see.
TEST_F(MergePipe, FailureIsStatusOne)
{
    Workdir w;
    spit(w.dir + "B.DIR", DbBuilder().release1().volume("OLD").bytes());
    EXPECT_EQ(w.run("'*' A B OUT - -", " "), 1);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
}

}  // namespace
