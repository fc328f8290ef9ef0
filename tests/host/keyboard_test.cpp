// The real host's keyboard fed from a pipe, its Ctrl-Break path, raw mode on
// a pseudo-terminal and its restoring on every way out.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "common/host/host.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts calls to the break handler; each Keyboard test starts it at zero and installs
// count_break, so a test sees only its own breaks.
int breaks = 0;
void count_break() { ++breaks; }

// Passing a null new action to sigaction only reads the current one; the answer is true only when
// that read succeeds and the disposition is SIG_IGN.
bool signal_ignored(int sig)
{
    struct sigaction sa;
    return sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN;
}

// Counts renderer calls; each test that uses it resets it before installing count_render.
int renders = 0;
void count_render() { ++renders; }

// Keys come from a pipe the test writes into.
class Keyboard : public testing::Test {
protected:
    // The read end goes to the host as its keyboard and the write end feeds it through type; -1
    // marks an end as closed, so TearDown never closes the same end twice.
    int fds[2] = {-1, -1};

    // The handler is installed after breaks is zeroed, so the count starts clean for each test.
    void SetUp() override
    {
        ASSERT_TRUE(host_is_real());
        ASSERT_EQ(pipe(fds), 0);
        host_set_input_fd(fds[0]);
        breaks = 0;
        host_set_break_handler(count_break);
    }
    // The host is pointed back at fd 0 before the pipe is closed, so it is never left holding the
    // closed read end.
    void TearDown() override
    {
        host_set_break_handler(nullptr);
        host_set_input_fd(0);
        close_writer();
        if (fds[0] >= 0)
            close(fds[0]);
    }
    void type(const std::string& bytes)
    {
        // Nothing reads until host_get_key runs, so the pipe must take every byte at once; the
        // short strings used here fit.
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_writer()
    {
        // Closing the write end is what makes the reader see end of input; resetting to -1 makes a
        // second call, as TearDown makes, do nothing.
        if (fds[1] >= 0)
            close(fds[1]);
        fds[1] = -1;
    }
};

TEST_F(Keyboard, KeysAreDecodedFromThePipe)
{
    // Traced: 'a' is one byte, ESC [ B is Down, CR is Enter, ESC [ 1 5 ~ is F5 and 0x7F is
    // Backspace; one write means every sequence arrives whole.
    type("a\x1b[B\r\x1b[15~\x7f");
    EXPECT_EQ(host_get_key(), 'a');
    EXPECT_EQ(host_get_key(), KEY_DOWN);
    EXPECT_EQ(host_get_key(), KEY_ENTER);
    EXPECT_EQ(host_get_key(), KEY_F5);
    EXPECT_EQ(host_get_key(), KEY_BACKSPACE);
}

TEST_F(Keyboard, EscAndLetterWrittenTogetherAreAlt)
{
    // One write puts both bytes in the pipe before the ESC's wait ends, so they decode together as
    // alt_key('B').
    type("\x1b" "b");
    EXPECT_EQ(host_get_key(), alt_key('B'));
}

TEST_F(Keyboard, EscThenAPauseThenALetterAreTwoKeys)
{
    // The pause is far longer than the 30 ms an ESC waits for its followers.
    std::thread writer([this] {
        type("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        type("b");
    });
    // host_get_key blocks on the pipe, so both reads run here while the other thread writes.
    int first = host_get_key();
    int second = host_get_key();
    writer.join();
    EXPECT_EQ(first, KEY_ESC);
    EXPECT_EQ(second, 'b');
}

TEST_F(Keyboard, UnknownSequenceGivesNoKey)
{
    // The unknown sequence is swallowed whole and yields no key, so the first key returned is the
    // 'x' after it.
    type("\x1b[99~x");
    EXPECT_EQ(host_get_key(), 'x');
}

TEST_F(Keyboard, EscBeforeTheEndOfInputIsAKey)
{
    // Closing the pipe ends the input, which cuts the ESC's wait short and lets it come out as a
    // key.
    type("\x1b");
    close_writer();
    EXPECT_EQ(host_get_key(), KEY_ESC);
}

TEST_F(Keyboard, KeyReadyReadsAheadWithoutLosingKeys)
{
    // The pipe is empty, so the answer is no, and the call must not block.
    EXPECT_FALSE(host_key_ready());
    type("ab\x1b[A");
    EXPECT_TRUE(host_key_ready());
    EXPECT_TRUE(host_key_ready());  // asking again takes nothing
    EXPECT_EQ(host_get_key(), 'a');
    EXPECT_EQ(host_get_key(), 'b');
    EXPECT_TRUE(host_key_ready());
    EXPECT_EQ(host_get_key(), KEY_UP);
    // The arrow was the last key, so nothing is left.
    EXPECT_FALSE(host_key_ready());
    EXPECT_EQ(breaks, 0);
}

TEST_F(Keyboard, KeyReadyTakesCtrlCOutAndBreaks)
{
    // host_key_ready takes the Ctrl-C out of the input and calls the break handler once; the 'y'
    // behind it stays for host_get_key.
    type("\x03y");
    EXPECT_TRUE(host_key_ready());
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(host_get_key(), 'y');

    // Both Ctrl-Cs are taken out, which moves breaks from 1 to 3, and with no key left behind them
    // the answer is no.
    type("\x03\x03");
    EXPECT_FALSE(host_key_ready());
    EXPECT_EQ(breaks, 3);
}

TEST_F(Keyboard, GetKeyDeliversCtrlCAsAKey)
{
    // Unlike host_key_ready, host_get_key hands Ctrl-C back as a key and never calls the break
    // handler.
    type("\x03");
    EXPECT_EQ(host_get_key(), KEY_CTRL_C);
    EXPECT_EQ(breaks, 0);
}

TEST_F(Keyboard, KeyReadyAtTheEndOfInputSaysNo)
{
    close_writer();
    EXPECT_FALSE(host_key_ready());
}

TEST_F(Keyboard, RendererDrawsBeforeTheWait)
{
    type("k");
    // The key is already waiting, yet the renderer must still run exactly once before the read.
    host_video_renderer = count_render;
    renders = 0;
    int key = host_get_key();
    host_video_renderer = nullptr;
    EXPECT_EQ(key, 'k');
    EXPECT_EQ(renders, 1);
}

TEST_F(Keyboard, EndOfInputEndsTheProgramWithStatusTwo)
{
    type("z");
    close_writer();
    EXPECT_EQ(host_get_key(), 'z');
    // EXPECT_EXIT runs this in a child process; the buffered 'z' is returned first, and only the
    // next read hits end of input, prints the message to stderr and exits with status 2.
    EXPECT_EXIT(host_get_key(), testing::ExitedWithCode(2), "^Keyboard input ended\n$");
}

TEST_F(Keyboard, SigintIsCtrlBreak)
{
    if (signal_ignored(SIGINT))
        GTEST_SKIP() << "SIGINT is ignored by whoever started the tests";
    // host_console_init sets up SIGINT to reach the break handler; raise delivers the signal
    // before it returns, so the count is already 1.
    host_console_init();
    raise(SIGINT);
    EXPECT_EQ(breaks, 1);
}

// On read-back the bits 0x83 are always set and only 0x20 follows the argument: 0xA3 comes back as
// 0xA3, 0x80 comes back as 0x83.
TEST(DeviceInfo, RawBitIsKeptAndTheRestIsACharacterDevice)
{
    unsigned info = 0;
    EXPECT_EQ(host_set_device_info(0xA3), 0);
    EXPECT_EQ(host_get_device_info(&info), 0);
    EXPECT_EQ(info, 0xA3u);
    EXPECT_EQ(host_set_device_info(0x80), 0);
    EXPECT_EQ(host_get_device_info(&info), 0);
    EXPECT_EQ(info, 0x83u);
}

// ---------------------------------------------------------------- the terminal

// A pseudo-terminal standing in for the user's terminal.
class Terminal : public testing::Test {
protected:
    // The test writes to master as the user would type; slave is both the host's input and the
    // terminal whose modes are checked. normal holds its modes before the host changes them.
    int master = -1, slave = -1;
    struct termios normal;

    void SetUp() override
    {
        // With null settings openpty gives default modes; ECHO must be on in them, or the raw-mode
        // checks below would prove nothing.
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &normal), 0);
        ASSERT_TRUE(normal.c_lflag & ECHO);
        host_set_input_fd(slave);
    }
    void TearDown() override
    {
        host_set_input_fd(0);
        close(slave);
        close(master);
    }
    // EXPECT is used rather than ASSERT because ASSERT cannot appear in a function that returns a
    // value.
    struct termios now()
    {
        struct termios t;
        EXPECT_EQ(tcgetattr(slave, &t), 0);
        return t;
    }
    // Only the three flag words are compared, not the control characters or the line speed.
    void expect_normal()
    {
        struct termios t = now();
        EXPECT_EQ(t.c_lflag, normal.c_lflag);
        EXPECT_EQ(t.c_iflag, normal.c_iflag);
        EXPECT_EQ(t.c_oflag, normal.c_oflag);
    }
};

TEST_F(Terminal, RawModeWhileRunningNormalModeAroundTheShell)
{
    host_console_init();
    struct termios raw = now();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    // Ctrl-C and Ctrl-\ come as bytes; only Ctrl-Z signals (it suspends).
    EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_TRUE(raw.c_lflag & ISIG);
    // 0x1A is Ctrl-Z.
    EXPECT_EQ(raw.c_cc[VSUSP], 0x1A);
    EXPECT_FALSE(raw.c_iflag & IXON);
    EXPECT_TRUE(raw.c_oflag & OPOST);
    // Output processing is left exactly as it was.
    EXPECT_EQ(raw.c_oflag, normal.c_oflag);

    // Restore and raw can be switched back and forth, and each restore gives back the exact
    // starting flags.
    host_terminal_restore();
    expect_normal();
    host_terminal_raw();
    EXPECT_FALSE(now().c_lflag & ECHO);
    host_terminal_restore();
    expect_normal();
}

TEST_F(Terminal, KeysComeUnechoedAndUnbuffered)
{
    host_console_init();
    // Bytes written to master arrive as input on slave; with VINTR and VQUIT disabled, 0x03 and
    // 0x1C come through as ordinary bytes.
    ASSERT_EQ(write(master, "\x03\x1cq", 3), 3);
    EXPECT_EQ(host_get_key(), KEY_CTRL_C);  // a byte, not a signal
    EXPECT_EQ(host_get_key(), 0x1C);        // Ctrl-\ too
    EXPECT_EQ(host_get_key(), 'q');
    host_terminal_restore();
}

// The command interpreter gets the terminal in its normal mode; raw mode
// comes back when it returns.
TEST_F(Terminal, ShellRunsInNormalMode)
{
    if (access("/bin/stty", X_OK) != 0)
        GTEST_SKIP() << "no stty to look at the terminal with";
    TempDir tmp("fdk-shell");
    const std::string shell = tmp.path("shell.sh"), seen = tmp.path("seen");
    // The script records the slave terminal's modes with stty at the moment the host runs it.
    ASSERT_TRUE(spit(shell, "#!/bin/sh\n/bin/stty -a -F " + std::string(ttyname(slave)) + " > " +
                                seen + "\n"));
    chmod(shell.c_str(), 0755);
    // The Terminal fixture does not restore the environment, so COMSPEC is saved here and put back
    // below.
    const char* old = std::getenv("COMSPEC");
    const std::string saved = old ? old : "";
    setenv("COMSPEC", shell.c_str(), 1);

    host_console_init();
    EXPECT_EQ(host_run_shell(), 0);
    EXPECT_FALSE(now().c_lflag & ECHO);  // raw again
    host_terminal_restore();

    if (old)
        setenv("COMSPEC", saved.c_str(), 1);
    else
        unsetenv("COMSPEC");
    const std::string text = slurp(seen);
    ASSERT_FALSE(text.empty());
    // stty -a lists a mode as "icanon" or "echo" when it is on and as "-icanon" or "-echo" when it
    // is off; the leading space in " echo " keeps "-echo" from matching.
    EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
    EXPECT_NE(text.find(" echo "), std::string::npos) << text;
    EXPECT_EQ(text.find("-icanon"), std::string::npos) << text;
}

// Each way out of the program, taken in a child: the terminal it leaves
// behind must be back in its normal mode.
TEST_F(Terminal, EveryWayOutRestoresTheTerminal)
{
    // how is the gtest predicate that the child's exit status must meet.
    const struct {
        const char* name;
        int signal;  // the signal of the way out, 0 for none
        std::function<void()> leave;
        std::function<bool(int)> how;
    } ways[] = {
        {"normal end", 0, [] { std::exit(0); }, testing::ExitedWithCode(0)},
        {"host_exit", 0, [] { host_exit(1); }, testing::ExitedWithCode(1)},
        {"SIGTERM", SIGTERM, [] { raise(SIGTERM); }, testing::KilledBySignal(SIGTERM)},
        {"SIGHUP", SIGHUP, [] { raise(SIGHUP); }, testing::KilledBySignal(SIGHUP)},
        {"SIGQUIT", SIGQUIT, [] { raise(SIGQUIT); }, testing::KilledBySignal(SIGQUIT)},
        {"SIGINT without a handler", SIGINT, [] { raise(SIGINT); },
         testing::KilledBySignal(SIGINT)},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        // An ignored disposition is kept across exec, so raising the signal would not end the
        // child and the case would hang or prove nothing.
        if (w.signal && signal_ignored(w.signal))
            continue;  // whoever started the tests ignores it, and so do we
        // In the child the break handler is cleared so SIGINT takes its default path. Statuses 99
        // and 98 fail every predicate: 99 means raw mode was never set, and 98 means leave
        // returned.
        EXPECT_EXIT(
            {
                host_set_break_handler(nullptr);
                host_console_init();
                if (now().c_lflag & ECHO)
                    _exit(99);  // never made raw: the test would prove nothing
                w.leave();
                _exit(98);
            },
            w.how, "");
        // The child changed the same pseudo-terminal the parent holds, so the modes it left behind
        // can be read here.
        expect_normal();
    }
}

}  // namespace
