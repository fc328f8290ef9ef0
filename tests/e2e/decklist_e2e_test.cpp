// DECKLIST as a person meets it: started in a terminal on the sample
// catalogue, typed at, and left with the terminal restored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/pty_driver.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WAIT = 15000;

// A working directory holding a copy of the sample catalogue.
struct Workdir {
    TempDir tmp{"fdk-e2e"};
    std::string dir = tmp.dir();
    Workdir()
    {
        for (const char* name : {"FILEDECK.CNF", "SAMPLE.DIR"})
            spit(dir + name, slurp(PtyDriver::source(std::string("examples/") + name)));
    }
};

TEST(DecklistE2E, MenuStatisticsLoadAndQuit)
{
    Workdir w;
    PtyDriver p;
    ASSERT_TRUE(p.start(PtyDriver::program("decklist"), {"FILEDECK.CNF", "sample.dir"},
                        {{"FDKICNF", "FILEDECK.CNF"}, {"FDKDISP", "D"}}, w.dir));
    ASSERT_TRUE(p.wait_for("DECKLIST - Filedeck custom print utility", WAIT)) << p.transcript();
    ASSERT_TRUE(p.wait_for("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X:", WAIT)) << p.screen().text();
    EXPECT_NE(p.screen().row(0).find("Options: 1,2,...,9"), std::string::npos);

    p.send("d");
    ASSERT_TRUE(p.wait_for("Current database name: ", WAIT)) << p.screen().text();
    EXPECT_TRUE(p.wait_for("sample.dir", WAIT)) << p.screen().text();
    EXPECT_NE(p.screen().text().find("files          (3000 max)"), std::string::npos);

    // G with a lower-case partial name, completed from the default and found
    // whatever its case.
    p.send("g");
    ASSERT_TRUE(p.wait_for("ESC to abort:", WAIT)) << p.screen().text();
    p.send("sample\r");
    ASSERT_TRUE(p.wait_for("Ready", WAIT)) << p.screen().text();

    // Arrows and a lone ESC are told apart: an arrow at the menu is "What?".
    p.send("\033[A");
    ASSERT_TRUE(p.wait_for("What?", WAIT)) << p.screen().text();

    p.send("q");
    ASSERT_TRUE(p.wait_for("Return to DOS (Y/N)?", WAIT)) << p.screen().text();
    p.send("y");
    EXPECT_EQ(p.wait_exit(WAIT), 0);
}

// Piped answers work as typed keys; when they run out the program cannot go
// on asking: it says so on standard error and ends with status 2.
TEST(DecklistE2E, PipedInputThatEndsGivesStatusTwo)
{
    Workdir w;
    PtyDriver p;
    std::string cmd = "printf 'dq' | '" + PtyDriver::program("decklist") +
                      "' FILEDECK.CNF SAMPLE.DIR >/dev/null 2>err.txt; echo \"status=$?\"; cat err.txt";
    ASSERT_TRUE(p.start("/bin/sh", {"-c", cmd}, {{"FDKICNF", "FILEDECK.CNF"}}, w.dir));
    ASSERT_TRUE(p.wait_for("status=2", WAIT)) << p.transcript();
    EXPECT_TRUE(p.wait_for("Keyboard input ended", WAIT)) << p.transcript();
    EXPECT_EQ(p.wait_exit(WAIT), 0);
}

}  // namespace

// On the emulated colour adapter the menu and the configuration display look
// as they do with DOS calls: the renderer draws the emulated screen into the
// terminal. Without a configuration file the start-up mode stays in force.
TEST(DecklistE2E, ColourAdapterLooksLikeDosCalls)
{
    std::string screens[2];
    const char* modes[2] = {"D", "C"};
    for (int i = 0; i < 2; ++i) {
        Workdir w;
        std::remove((w.dir + "FILEDECK.CNF").c_str());
        PtyDriver p;
        ASSERT_TRUE(p.start(PtyDriver::program("decklist"), {"*", "SAMPLE.DIR"},
                            {{"FDKICNF", "FILEDECK.CNF"}, {"FDKDISP", modes[i]}}, w.dir));
        ASSERT_TRUE(p.wait_for("Configuration unchanged - hit any key", WAIT)) << p.transcript();
        p.send(" ");
        ASSERT_TRUE(p.wait_for("read in a configuration file? ", WAIT)) << p.screen().text();
        std::string display = p.screen().text();
        EXPECT_NE(display.find(i == 0 ? "Screen I/O uses DOS calls" : "Screen I/O uses direct video writes"),
                  std::string::npos)
            << display;
        p.send("n");
        ASSERT_TRUE(p.wait_for("Do you want to save configuration info? ", WAIT)) << p.screen().text();
        p.send("n");
        ASSERT_TRUE(p.wait_for("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ", WAIT)) << p.screen().text();
        // The menu is whole once the cursor waits for the key after the prompt.
        ASSERT_TRUE(p.wait_until([](const ScreenModel& s) { return s.cursor_row() == 7 && s.cursor_col() == 40; },
                                 WAIT))
            << p.screen().text();
        screens[i] = p.screen().text();
        EXPECT_EQ(p.screen().attr(21, 0), 0x0F) << modes[i];  // the highlighted "1"
        p.send("\x11");
        EXPECT_EQ(p.wait_exit(WAIT), 0);
    }
    EXPECT_EQ(screens[0], screens[1]);
}
