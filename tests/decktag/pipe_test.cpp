// DECKTAG run as a script runs it: the built program, its command line and
// answers piped into standard input, its exit status read afterwards.
// Needs the programs built (FDK_BIN, as ctest sets it); skipped without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/catalogue/catalogue.h"
#include "tests/support/db_builder.h"
#include "tests/support/run_program.h"

namespace {

// A directory with the configuration file and the input IN.DIR.
struct Workdir : PipeDir {
    Workdir() : PipeDir("fdk-tag")
    {
        spit(dir + "IN.DIR", DbBuilder().volume("ONE").file("F", "TXT", 0, 0, 0, 0, 0, "x", "y").bytes());
    }
    // Runs decktag in the directory; its exit status.
    int run(const std::string& args, const std::string& answers)
    {
        return PipeDir::run("decktag", args, answers);
    }
};

class TagPipe : public BuiltProgramTest {};

std::string tagged()
{
    return DbBuilder()
        .version(FDK_VERSION)
        .volume("ONE")
        .file("", "ID", 0, 0, 0, 0, 0)
        .file("F", "TXT", 0, 0, 0, 0, 0, "x", "y")
        .bytes();
}

TEST_F(TagPipe, InputFromTheCommandLineOutputPiped)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' IN", "OUT\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), tagged());
    w.expect_done();
}

TEST_F(TagPipe, AllAnswersPiped)
{
    Workdir w;
    EXPECT_EQ(w.run("", "IN\rOUT\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), tagged());
}

TEST_F(TagPipe, AnswersRunningOut)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' IN", ""), 2);
    EXPECT_NE(slurp(w.dir + "err").find("Keyboard input ended"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
    EXPECT_FALSE(w.leftovers());
}

// A read error ends through "** Done **" with status 1 and no output.
TEST_F(TagPipe, FailureIsStatusOne)
{
    Workdir w;
    std::string in = slurp(w.dir + "IN.DIR");
    spit(w.dir + "IN.DIR", in.substr(0, in.size() - 3));
    EXPECT_EQ(w.run("'*' IN", "OUT\r "), 1);
    EXPECT_NE(slurp(w.dir + "out").find("** Done **"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
    EXPECT_FALSE(w.leftovers());
}

}  // namespace
