// DECKSCAN run as a script runs it: the built program, its command line and
// answers piped into standard input, its exit status read afterwards.
// Needs the programs built (FDK_BIN, as ctest sets it); skipped without.
#include <gtest/gtest.h>

#include <string>

#include "tests/deckscan/tree.h"
#include "tests/support/run_program.h"

namespace {

class ScanPipe : public BuiltProgramTest {};

TEST_F(ScanPipe, SavedThenRefused)
{
    PipeDir d("fdk-scan");
    tree::dir(d.dir + "tree");
    tree::file(d.dir + "tree/notes.txt", "notes");
    tree::link("notes.txt", d.dir + "tree/link.txt");

    // All four arguments; the only answer is Enter at the save's name.
    EXPECT_EQ(d.run("deckscan", "'*' NEW.DIR tree 'my disk'", "\r"), 0);
    const std::string saved = slurp(d.dir + "NEW.DIR");
    EXPECT_EQ(saved.rfind("FILEDECK\n", 0), 0u);
    EXPECT_NE(saved.find("MY DISK    "), std::string::npos);
    EXPECT_NE(saved.find("NOTES"), std::string::npos);
    EXPECT_EQ(saved.find("LINK"), std::string::npos);
    EXPECT_NE(slurp(d.dir + "out").find("Disk MY DISK: 1 files, 0 library members, 0 subdirectories"),
              std::string::npos);

    // A directory that is not there: status 1, the database as it was.
    EXPECT_EQ(d.run("deckscan", "'*' NEW.DIR nowhere X", " "), 1);
    EXPECT_EQ(slurp(d.dir + "NEW.DIR"), saved);
    EXPECT_FALSE(d.leftovers());
}

}  // namespace
