// The terminal and the keyboard of the real host: raw mode while the program
// runs (restored on every way out, with the terminal's default attributes and
// its cursor shown), job control (Ctrl-Z and SIGTSTP stop the program with the
// terminal restored; a continue brings raw mode back and has the screen
// repainted), keys read and decoded from standard input with the 30 ms rule
// after an ESC, and the Ctrl-Break path (a Ctrl-C seen by the key-status
// check, or SIGINT from outside).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "common/host/host.h"
#include "common/host/video_adapter.h"

namespace {

// Bytes that follow an ESC within this time belong to it.
constexpr int ESC_WAIT_MS = 30;
// Longest run of bytes handed to decode_key at once (a sequence never needs more).
constexpr std::size_t DECODE_WINDOW = 32;

// --- terminal state; read by the signal handlers, so kept to plain values.
int terminal_fd = 0;
struct termios saved_termios;
struct termios raw_termios;                 // made from saved_termios beforehand
volatile sig_atomic_t terminal_saved = 0;  // saved_termios holds the normal mode
volatile sig_atomic_t terminal_is_raw = 0;
volatile sig_atomic_t raw_after_stop = 0;  // a stop restored the terminal from raw mode
// Standard output is a terminal whose attributes the program changes.
volatile sig_atomic_t output_is_terminal = 0;
// A stop, a continue or a window resize: the terminal no longer shows what
// the renderer last drew.
volatile sig_atomic_t screen_lost = 0;
// The handlers that set screen_lost also write a byte here, so that a key
// wait wakes even when the signal came just before it began to wait.
int wake_read = -1;
volatile sig_atomic_t wake_write = -1;

// SGR 0 and the cursor shown: the terminal's attributes as the program found them.
constexpr char DEFAULT_ATTRIBUTES[] = "\033[0m\033[?25h";

void (*volatile break_handler)() = nullptr;

// --- keyboard state.
int input_fd = 0;
std::deque<unsigned char> pending;  // bytes read ahead, not yet decoded
int held_key = 0;                   // a key decoded by key_ready, not yet delivered
bool input_ended = false;

// Only async-signal-safe calls from here to the handlers' end: they run
// inside signal handlers.
void default_attributes_now()
{
    if (output_is_terminal) {
        ssize_t ignored = write(STDOUT_FILENO, DEFAULT_ATTRIBUTES, sizeof DEFAULT_ATTRIBUTES - 1);
        (void)ignored;
    }
}

void restore_now()
{
    default_attributes_now();
    if (terminal_is_raw) {
        tcsetattr(terminal_fd, TCSANOW, &saved_termios);
        terminal_is_raw = 0;
    }
}

void wake_now()
{
    if (wake_write >= 0) {
        ssize_t ignored = write(wake_write, "", 1);
        (void)ignored;
    }
}

// After a stop: raw mode again if the program was in it, and the screen to
// be drawn afresh at the next key wait.
void resume_now()
{
    if (raw_after_stop || terminal_is_raw) {
        if (tcsetattr(terminal_fd, TCSADRAIN, &raw_termios) == 0)
            terminal_is_raw = 1;
        raw_after_stop = 0;
    }
    screen_lost = 1;
    wake_now();
}

void set_handler(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// SIGTSTP (Ctrl-Z typed, or sent): the terminal as the shell expects it,
// then the stop itself, which the default action does. Raising the signal
// returns once the program is continued, or at once when its process group
// may not stop (nobody could continue it).
void on_stop(int sig)
{
    const int saved_errno = errno;
    if (terminal_is_raw)
        raw_after_stop = 1;
    restore_now();
    set_handler(sig, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(sig);
    sigprocmask(SIG_BLOCK, &stop, nullptr);  // the handler's own mask until it returns
    set_handler(sig, on_stop, SA_RESTART);
    resume_now();
    errno = saved_errno;
}

// SIGCONT: also after a SIGSTOP, which no handler sees; the shell may have
// changed the terminal meanwhile.
void on_continue(int)
{
    const int saved_errno = errno;
    resume_now();
    errno = saved_errno;
}

void on_resize(int)
{
    const int saved_errno = errno;
    screen_lost = 1;
    wake_now();
    errno = saved_errno;
}

// SIGTERM, SIGHUP, SIGQUIT: installed with SA_RESETHAND, so raising the
// signal again ends the program as it would have without us. A file being
// rewritten is left as it was: its temporary goes.
void on_fatal_signal(int sig)
{
    host_remove_temporaries();
    restore_now();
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
    host_remove_temporaries();
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

void catch_signal(int sig, void (*handler)(int), int flags)
{
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;  // ignored by whoever started us (nohup, a background job): keep it so
    set_handler(sig, handler, flags);
}

// The screen as the renderer believes it is shown may be gone: the next
// draw sends every cell.
void forget_lost_screen()
{
    if (screen_lost) {
        screen_lost = 0;
        host_video_forget();
    }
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

// At a key wait (timeout_ms < 0) a screen the terminal lost is drawn afresh.
void repaint_if_waiting(int timeout_ms)
{
    if (timeout_ms < 0 && screen_lost && host_video_renderer) {
        forget_lost_screen();
        host_video_renderer();
    }
}

// Reads what standard input has, waiting at most timeout_ms (-1: for ever).
Fill fill(int timeout_ms)
{
    if (input_ended)
        return ENDED;
    for (;;) {
        struct pollfd p[2] = {{input_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
        int r = poll(p, wake_read >= 0 ? 2 : 1, timeout_ms);
        if (r < 0) {
            if (errno == EINTR) {
                repaint_if_waiting(timeout_ms);  // or a SIGINT was handled: keep waiting
                continue;
            }
            input_ended = true;
            return ENDED;
        }
        if (r == 0)
            return NOTHING;
        if (wake_read >= 0 && p[1].revents) {
            char drain[16];
            while (read(wake_read, drain, sizeof drain) > 0) {
            }
            repaint_if_waiting(timeout_ms);
            if (!p[0].revents) {
                if (timeout_ms == 0)
                    return NOTHING;
                continue;
            }
        }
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
        int wake[2];
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
            wake_read = wake[0];
            wake_write = wake[1];
        }
        catch_signal(SIGTERM, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGHUP, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGQUIT, on_fatal_signal, SA_RESETHAND);
        catch_signal(SIGINT, on_interrupt, SA_RESTART);
        catch_signal(SIGTSTP, on_stop, SA_RESTART);
        catch_signal(SIGCONT, on_continue, SA_RESTART);
        catch_signal(SIGWINCH, on_resize, SA_RESTART);
    }
    output_is_terminal = isatty(STDOUT_FILENO);
    if (!terminal_saved && isatty(input_fd) && tcgetattr(input_fd, &saved_termios) == 0) {
        terminal_fd = input_fd;
        raw_termios = saved_termios;
        // Keys arrive one by one, unechoed, Ctrl-C/Ctrl-S/Ctrl-V/Ctrl-\ as
        // bytes and CR as CR. Ctrl-Z alone still signals: it suspends the
        // program. Output processing stays on, so a line feed still reaches
        // the terminal as CR LF.
        raw_termios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
        raw_termios.c_lflag |= ISIG;
        raw_termios.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        raw_termios.c_cc[VINTR] = _POSIX_VDISABLE;
        raw_termios.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw_termios.c_cc[VSUSP] = 0x1A;
        raw_termios.c_cc[VMIN] = 1;
        raw_termios.c_cc[VTIME] = 0;
        terminal_saved = 1;
    }
    host_terminal_raw();
}

void host_terminal_raw()
{
    if (!terminal_saved)
        return;
    if (tcsetattr(terminal_fd, TCSADRAIN, &raw_termios) == 0)
        terminal_is_raw = 1;
}

void host_terminal_restore()
{
    std::fflush(stdout);
    default_attributes_now();
    if (!terminal_is_raw)
        return;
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
    forget_lost_screen();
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

bool Host::input_is_terminal() { return isatty(input_fd); }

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
