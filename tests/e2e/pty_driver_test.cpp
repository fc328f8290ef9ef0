// The pseudo-terminal driver itself, driven against the system's shell and
// cat before the suite's own programs are run through it.
#include "tests/support/pty_driver.h"

#include <gtest/gtest.h>

namespace {

constexpr int WAIT = 10000;  // generous: a loaded machine must not fail a test

TEST(PtyDriver, ShellSeesAn80By25Terminal)
{
    PtyDriver p;
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "stty size; tty -s && echo on-a-tty"}));
    EXPECT_TRUE(p.wait_for("25 80", WAIT)) << p.transcript();
    EXPECT_TRUE(p.wait_for("on-a-tty", WAIT)) << p.transcript();
    EXPECT_EQ(p.wait_exit(WAIT), 0);
}

TEST(PtyDriver, TypedLinesReachTheProgramAndItsOutputTheScreen)
{
    PtyDriver p;
    ASSERT_TRUE(p.start("/bin/cat"));
    p.send("first line\r");
    ASSERT_TRUE(p.wait_for("first line", WAIT)) << p.transcript();
    // cat echoes through the terminal (echo) and writes it back itself:
    // the line appears twice, on rows 0 and 1.
    ASSERT_TRUE(p.wait_for("first line\nfirst line", WAIT)) << p.screen().text();
    p.send("\x04");  // end of input at the start of a line
    EXPECT_EQ(p.wait_exit(WAIT), 0);
}

TEST(PtyDriver, EnvironmentDirectoryAndArguments)
{
    PtyDriver p;
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "echo \"[$FDK_PROBE] [$(pwd)] [$0]\"", "zero"},
                        {{"FDK_PROBE", "given"}}, "/tmp"));
    EXPECT_TRUE(p.wait_for("[given] [/tmp] [zero]", WAIT)) << p.transcript();
    EXPECT_EQ(p.wait_exit(WAIT), 0);
}

TEST(PtyDriver, ExitStatusAndSignal)
{
    {
        PtyDriver p;
        ASSERT_TRUE(p.start("/bin/sh", {"-c", "exit 3"}));
        EXPECT_EQ(p.wait_exit(WAIT), 3);
    }
    {
        PtyDriver p;
        ASSERT_TRUE(p.start("/bin/sh", {"-c", "kill -TERM $$"}));
        EXPECT_EQ(p.wait_exit(WAIT), 128 + 15);
    }
    {
        PtyDriver p;
        ASSERT_TRUE(p.start("/nonexistent/program"));
        EXPECT_EQ(p.wait_exit(WAIT), 127);
    }
}

TEST(PtyDriver, ScreenFollowsCursorSequences)
{
    PtyDriver p;
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "printf 'abc\\033[25;10Hbottom'; sleep 30"}));
    ASSERT_TRUE(p.wait_for("bottom", WAIT)) << p.transcript();
    EXPECT_EQ(p.screen().row(24).substr(9, 6), "bottom");
    EXPECT_EQ(p.screen().row(0).substr(0, 3), "abc");
}

TEST(PtyDriver, GivesUpOnTextThatNeverComesAndKillsAHangingProgram)
{
    PtyDriver p;
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "echo ready; exec sleep 60"}));
    ASSERT_TRUE(p.wait_for("ready", WAIT));
    EXPECT_FALSE(p.wait_for("never shown", 200));
    EXPECT_EQ(p.wait_exit(200), -1);
}

}  // namespace
