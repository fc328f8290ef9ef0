// DECKNOTE run as a script runs it: the built program with its answers
// piped in. Needs the programs built (FDK_BIN, as ctest sets it); skipped
// without.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/catalogue/catalogue.h"
#include "tests/support/db_builder.h"
#include "tests/support/run_program.h"

namespace {

std::string before()
{
    return DbBuilder().volume("ONE").file("F", "TXT").file("G", "COM", 0, 0, 0, 0, 0, "kept").bytes();
}

// The notes name F in lower case, and also G.COM, whose comment stays because the answers refuse
// replacing.
struct Workdir : PipeDir {
    Workdir() : PipeDir("fdk-note")
    {
        spit(dir + "IN.DIR", before());
        spit(dir + "NOTES.TXT", "f        txt A comment\nG        COM Not replaced\n");
    }
    int run(const std::string& answers) { return PipeDir::run("decknote", "'*' IN NOTES.TXT", answers); }
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

class NotePipe : public BuiltProgramTest {};

TEST_F(NotePipe, OnePassAndTheSave)
{
    Workdir w;
    // The answers trace as: N (not fn.ext), three Returns taking the default columns, N (don't
    // replace), an empty category, N (no other pass), and Return for the default output name. On
    // failure the program's error output is shown.
    EXPECT_EQ(w.run("N\r\r\rN\rN\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "IN.DIR"), DbBuilder()
                                           .version(FDK_VERSION)
                                           .volume("ONE")
                                           .file("F", "TXT", 0, 0, 0, 0, 0, "A comment")
                                           .file("G", "COM", 0, 0, 0, 0, 0, "kept")
                                           .bytes());
    EXPECT_EQ(slurp(w.dir + "IN.BAK"), before());
    // Only F gains a comment; G's line finds a comment already there.
    EXPECT_NE(slurp(w.dir + "out").find("1 different comments added to 1 database entries"), std::string::npos);
    EXPECT_EQ(slurp(w.dir + "err"), "");
}

// Answers that run out at the save question: nothing is written.
TEST_F(NotePipe, AnswersRunningOutSaveNothing)
{
    Workdir w;
    // Without the last Return, input ends at the save question and the program exits with 2.
    EXPECT_EQ(w.run("N\r\r\rN\rN"), 2);
    EXPECT_NE(slurp(w.dir + "err").find("Keyboard input ended"), std::string::npos);
    EXPECT_EQ(slurp(w.dir + "IN.DIR"), before());
    // Only the inputs and the run's own files are present, so no backup or new catalogue was
    // written.
    EXPECT_EQ(w.entries(), (std::set<std::string>{"FILEDECK.CNF", "IN.DIR", "NOTES.TXT", "answers", "out", "err"}));
}

}  // namespace
