// The programs and the terminal they run in: fatal signals in the middle of
// a rewrite, job control (Ctrl-Z, SIGTSTP, the continue), the emulated
// screen repainted whenever the terminal lost it, and the terminal's own
// attributes back on every way out.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/support/db_builder.h"
#include "tests/support/pty_driver.h"
#include "tests/support/run_program.h"

namespace {

constexpr int WAIT = 15000;

class TerminalE2E : public BuiltProgramTest {};

// DECKMERGE holds its output's temporary open while it asks for the common
// categories: a fatal signal there ends it, and the temporary goes with it.
TEST_F(TerminalE2E, FatalSignalDuringARewriteLeavesNoTemporary)
{
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        PipeDir w("fdk-signal");
        spit(w.dir + "A.DIR", DbBuilder().volume("ONE").file("F", "TXT").bytes());
        spit(w.dir + "B.DIR", DbBuilder().volume("TWO").file("G", "TXT").bytes());
        PtyDriver p;
        ASSERT_TRUE(p.start(PtyDriver::program("deckmerge"), {"*", "A", "B", "OUT"},
                            {{"FDKICNF", "FILEDECK.CNF"}}, w.dir));
        ASSERT_TRUE(p.wait_for("Enter common category for files from first database:", WAIT))
            << p.transcript();
        ASSERT_TRUE(w.leftovers());  // the rewrite is under way
        kill(p.pid(), sig);
        EXPECT_EQ(p.wait_exit(WAIT), 128 + sig);
        EXPECT_FALSE(w.leftovers());
        EXPECT_EQ(slurp(w.dir + "OUT.DIR"), "");
    }
}

}  // namespace
