// The programs and the terminal they run in: fatal signals in the middle of
// a rewrite, job control (Ctrl-Z, SIGTSTP, the continue), the emulated
// screen repainted whenever the terminal lost it, and the terminal's own
// attributes back on every way out.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/db_builder.h"
#include "tests/support/pty_driver.h"
#include "tests/support/run_program.h"

namespace {

constexpr int WAIT = 15000;

class TerminalE2E : public BuiltProgramTest {};

const char* const MENU_PROMPT = "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X:";
const char* const STATISTICS = "Current database name:";

// A directory with a configuration in white on blue (so that the terminal's
// default attributes can be told from the program's), in DOS-call mode ("D")
// or on the emulated colour adapter ("C"), and a database X.DIR.
struct Scene : PipeDir {
    explicit Scene(const char* mode) : PipeDir("fdk-terminal")
    {
        ConfigBuilder cnf;
        cnf.colour_wanted = 1;
        cnf.colour(0, 0, 7, 4);
        if (*mode == 'C') {
            cnf.screen_mode = 2;
            cnf.screen_seg = 0xB800;
        }
        spit(dir + "FILEDECK.CNF", cnf.bytes());
        spit(dir + "X.DIR", DbBuilder().volume("ONE").file("F", "TXT").bytes());
    }
};

std::vector<std::pair<std::string, std::string>> program_env()
{
    return {{"FDKICNF", "FILEDECK.CNF"}, {"COMSPEC", "/bin/sh"}};
}

// A shell command line that runs a built program with these arguments.
std::string command(const std::string& program, const std::string& args)
{
    return "'" + PtyDriver::program(program) + "' " + args;
}

// The process the shell started (the program, already showing its screen);
// -1 when there is none.
pid_t child_of(pid_t shell)
{
    std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                     "/children");
    pid_t pid = -1;
    return in >> pid ? pid : -1;
}

// The attribute of the first cell of text on the screen; -1 when it is not there.
int attr_of(const ScreenModel& screen, const std::string& text)
{
    for (int r = 0; r < screen.rows(); ++r) {
        std::size_t col = screen.row(r).find(text);
        if (col != std::string::npos)
            return screen.attr(static_cast<int>(col), r);
    }
    return -1;
}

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

// Ctrl-Z typed and SIGTSTP sent stop the program as a job-control shell
// expects: the terminal back in its normal mode and default attributes
// first. After fg it is in raw mode again (a key acts without Enter) and the
// emulated screen is drawn afresh, so the shell's lines are gone from it.
TEST_F(TerminalE2E, StopAndContinue)
{
    const std::string state = "$(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon)";
    for (const char* mode : {"D", "C"}) {
        for (bool typed : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (typed ? " Ctrl-Z" : " SIGTSTP"));
            Scene w(mode);
            PtyDriver p;
            const std::string script = "set -m; " + command("decklist", "FILEDECK.CNF X.DIR") +
                                       "; s=$?; echo; echo \"[stopped $s] [" + state +
                                       "]\"; read go; fg >/dev/null; echo \"[ended $?]\"";
            ASSERT_TRUE(p.start("/bin/sh", {"-c", script}, program_env(), w.dir));
            ASSERT_TRUE(p.wait_for(MENU_PROMPT, WAIT)) << p.transcript();
            const int program_attr = attr_of(p.screen(), "Enter option");
            ASSERT_NE(program_attr, 0x07);
            if (typed) {
                p.send("\x1a");
            } else {
                pid_t program = child_of(p.pid());
                ASSERT_GT(program, 0);
                kill(program, SIGTSTP);
            }
            ASSERT_TRUE(p.wait_for("[stopped 148] [icanon]", WAIT)) << p.screen().text();
            EXPECT_EQ(attr_of(p.screen(), "[stopped"), 0x07);

            p.send("fg\r");
            p.send("d");
            ASSERT_TRUE(p.wait_for(STATISTICS, WAIT)) << p.screen().text();
            if (std::string(mode) == "C") {
                EXPECT_FALSE(p.screen().contains("[stopped")) << p.screen().text();
            }
            p.send("\x11");
            EXPECT_TRUE(p.wait_for("[ended 0]", WAIT)) << p.screen().text();
            EXPECT_EQ(p.wait_exit(WAIT), 0);
        }
    }
}

// The emulated screen is drawn whole after the shell (S) returns and after
// a window resize, whatever the terminal showed meanwhile.
TEST_F(TerminalE2E, EmulatedScreenIsRepaintedAfterTheShellAndAResize)
{
    for (bool shell : {true, false}) {
        SCOPED_TRACE(shell ? "shell" : "resize");
        Scene w("C");
        PtyDriver p;
        ASSERT_TRUE(p.start(PtyDriver::program("decklist"), {"FILEDECK.CNF", "X.DIR"},
                            program_env(), w.dir));
        ASSERT_TRUE(p.wait_for(MENU_PROMPT, WAIT)) << p.transcript();
        if (shell) {
            p.send("s");
            ASSERT_TRUE(p.wait_for("EXIT to return>", WAIT)) << p.screen().text();
            p.send("echo LEFT-$((6*7))\r");
            ASSERT_TRUE(p.wait_for("LEFT-42", WAIT)) << p.screen().text();
            p.send("exit\r");
        } else {
            // What a real terminal may do to its contents when resized.
            p.screen().feed("\033[5;1HLEFT-42");
            kill(p.pid(), SIGWINCH);
        }
        p.send("d");
        ASSERT_TRUE(p.wait_for(STATISTICS, WAIT)) << p.screen().text();
        EXPECT_FALSE(p.screen().contains("LEFT-")) << p.screen().text();
        EXPECT_TRUE(p.screen().contains("Options: 1,2,...,9")) << p.screen().text();
        p.send("\x11");
        EXPECT_EQ(p.wait_exit(WAIT), 0);
    }
}

// Whatever colours the program used, the shell's next line comes in the
// terminal's defaults, with the cursor shown, on every way out.
TEST_F(TerminalE2E, EveryWayOutLeavesTheDefaultAttributes)
{
    enum How { KEYS, SIGNAL };
    const struct {
        const char* name;
        const char* program;
        const char* args;
        How how;
        const char* keys;  // typed at the prompt, or the signal's name
        int signal;
        const char* status;
    } ways[] = {
        {"^Q", "decklist", "FILEDECK.CNF X.DIR", KEYS, "\x11", 0, "[after 0]"},
        {"Q", "decklist", "FILEDECK.CNF X.DIR", KEYS, "qy", 0, "[after 0]"},
        {"exit status 1", "deckmerge", "'*' BAD X OUT - -", KEYS, " ", 0, "[after 1]"},
        {"end of input", "decklist", "FILEDECK.CNF X.DIR </dev/null", KEYS, "", 0, "[after 2]"},
        {"SIGHUP", "decklist", "FILEDECK.CNF X.DIR", SIGNAL, "", SIGHUP, "[after 129]"},
        {"SIGTERM", "decklist", "FILEDECK.CNF X.DIR", SIGNAL, "", SIGTERM, "[after 143]"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Scene w("D");
        spit(w.dir + "BAD.DIR", "not a database\r\n");
        PtyDriver p;
        const std::string script =
            command(way.program, way.args) + "; echo \"[after $?]\"";
        ASSERT_TRUE(p.start("/bin/sh", {"-c", script}, program_env(), w.dir));
        if (std::string(way.name) == "end of input") {
            ASSERT_TRUE(p.wait_for(way.status, WAIT)) << p.screen().text();
            EXPECT_NE(p.transcript().find("\033[0;0;0;37;44m"), std::string::npos);
        } else {
            ASSERT_TRUE(p.wait_for(std::string(way.program) == "deckmerge" ? "hit any key" : MENU_PROMPT,
                                   WAIT))
                << p.transcript();
            if (way.how == KEYS) {
                p.send(way.keys);
            } else {
                pid_t program = child_of(p.pid());
                ASSERT_GT(program, 0);
                kill(program, way.signal);
            }
            ASSERT_TRUE(p.wait_for(way.status, WAIT)) << p.screen().text();
        }
        EXPECT_EQ(attr_of(p.screen(), "[after"), 0x07) << p.screen().text();
        const std::string& t = p.transcript();
        const std::size_t shown = t.rfind("\033[?25h");
        ASSERT_NE(shown, std::string::npos);
        EXPECT_EQ(t.find("\033[0;", shown), std::string::npos);  // no colour set after it
        EXPECT_EQ(p.wait_exit(WAIT), 0);
    }
}

}  // namespace
