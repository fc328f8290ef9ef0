// The terminal and the keyboard of the real host: raw mode while the program
// runs (restored on every way out), keys read and decoded from standard input
// with the 30 ms rule after an ESC, and the Ctrl-Break path (a Ctrl-C seen by
// the key-status check, or SIGINT from outside).
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "common/host/host.h"

namespace {

// Bytes that follow an ESC within this time belong to it.
constexpr int ESC_WAIT_MS = 30;
// Longest run of bytes handed to decode_key at once (a sequence never needs more).
constexpr std::size_t DECODE_WINDOW = 32;

// --- terminal state; read by the signal handlers, so kept to plain values.
int terminal_fd = 0;
struct termios saved_termios;
volatile sig_atomic_t terminal_saved = 0;  // saved_termios holds the normal mode
volatile sig_atomic_t terminal_is_raw = 0;

void (*volatile break_handler)() = nullptr;

// --- keyboard state.
int input_fd = 0;
std::deque<unsigned char> pending;  // bytes read ahead, not yet decoded
int held_key = 0;                   // a key decoded by key_ready, not yet delivered
bool input_ended = false;

// Only async-signal-safe calls: this runs inside signal handlers.
void restore_now()
{
    if (terminal_is_raw) {
        tcsetattr(terminal_fd, TCSANOW, &saved_termios);
        terminal_is_raw = 0;
    }
}

// SIGTERM, SIGHUP, SIGQUIT: installed with SA_RESETHAND, so raising the
// signal again ends the program as it would have without us.
void on_fatal_signal(int sig)
{
    restore_now();
    host_remove_temporaries();
    raise(sig);
}

// SIGINT is Ctrl-Break. Without a handler it ends the program, as the
// default Ctrl-Break handler of DOS did.
void on_interrupt(int sig)
{
    if (void (*h)() = break_handler) {
        h();
        return;
    }
    restore_now();
    host_remove_temporaries();
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_signal(int sig, void (*handler)(int), int flags)
{
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;  // ignored by whoever started us (nohup, a background job): keep it so
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// A program that returns from main ends here too: the emulated screen is
// drawn once more before the terminal goes back to normal.
void restore_at_exit()
{
    if (host_video_renderer)
        host_video_renderer();
    host_terminal_restore();
}

[[noreturn]] void keyboard_ended()
{
    host_terminal_restore();
    std::fputs("Keyboard input ended\n", stderr);
    host()->exit(2);
    std::abort();  // only a broken Host returns from exit
}

enum Fill { GOT_BYTES, NOTHING, ENDED };

// Reads what standard input has, waiting at most timeout_ms (-1: for ever).
Fill fill(int timeout_ms)
{
    if (input_ended)
        return ENDED;
    for (;;) {
        struct pollfd p = {input_fd, POLLIN, 0};
        int r = poll(&p, 1, timeout_ms);
        if (r < 0) {
            if (errno == EINTR)
                continue;  // a SIGINT has been handled; keep waiting
            input_ended = true;
            return ENDED;
        }
        if (r == 0)
            return NOTHING;
        unsigned char buf[64];
        ssize_t n = read(input_fd, buf, sizeof buf);
        if (n > 0) {
            pending.insert(pending.end(), buf, buf + n);
            return GOT_BYTES;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of file on a pipe, EIO after a terminal hang-up.
        input_ended = true;
        return ENDED;
    }
}

// The next key; when wait is false, 0 when none has arrived.
int take_key(bool wait)
{
    for (;;) {
        if (pending.empty()) {
            Fill f = fill(wait ? -1 : 0);
            if (f == ENDED) {
                if (wait)
                    keyboard_ended();
                return 0;
            }
            if (f == NOTHING)
                return 0;
        }
        unsigned char window[DECODE_WINDOW];
        std::size_t len = 0;
        for (; len < pending.size() && len < DECODE_WINDOW; ++len)
            window[len] = pending[len];
        int key = 0;
        std::size_t used = decode_key(window, len, false, &key);
        if (used == 0) {
            // An ESC and what came with it so far: wait a moment for the rest.
            if (fill(ESC_WAIT_MS) == GOT_BYTES)
                continue;
            used = decode_key(window, len, true, &key);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
        if (key != 0)
            return key;
    }
}

}  // namespace

void host_console_init()
{
    if (!host_is_real())
        return;  // a test's host has no terminal of ours to change
    static bool installed = false;
    if (!installed) {
        installed = true;
        std::atexit(restore_at_exit);
        catch_signal(SIGTERM, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGHUP, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGQUIT, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGINT, on_interrupt, SA_RESTART);
    }
    if (!terminal_saved && isatty(input_fd) && tcgetattr(input_fd, &saved_termios) == 0) {
        terminal_fd = input_fd;
        terminal_saved = 1;
    }
    host_terminal_raw();
}

void host_terminal_raw()
{
    if (!terminal_saved)
        return;
    struct termios raw = saved_termios;
    // Keys arrive one by one, unechoed, Ctrl-C/Ctrl-S/Ctrl-V as bytes and CR
    // as CR. Output processing stays on, so a line feed still reaches the
    // terminal as CR LF.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(terminal_fd, TCSADRAIN, &raw) == 0)
        terminal_is_raw = 1;
}

void host_terminal_restore()
{
    if (!terminal_is_raw)
        return;
    std::fflush(stdout);
    tcsetattr(terminal_fd, TCSADRAIN, &saved_termios);
    terminal_is_raw = 0;
}

void host_set_input_fd(int fd)
{
    host_terminal_restore();
    terminal_saved = 0;
    input_fd = fd;
    pending.clear();
    held_key = 0;
    input_ended = false;
}

void host_set_break_handler(void (*handler)()) { break_handler = handler; }

void host_ctrl_break()
{
    if (void (*h)() = break_handler)
        h();
}

int Host::get_key()
{
    if (host_video_renderer)
        host_video_renderer();
    std::fflush(console_stream());
    if (held_key != 0) {
        int key = held_key;
        held_key = 0;
        return key;
    }
    return take_key(true);
}

bool Host::key_ready()
{
    for (;;) {
        if (held_key == 0)
            held_key = take_key(false);
        if (held_key != KEY_CTRL_C)
            return held_key != 0;
        // DOS took a pending Ctrl-C out of the input and called the
        // Ctrl-Break handler.
        held_key = 0;
        host_ctrl_break();
    }
}
