/*
 * Runs a program under a pseudo-terminal of 25 rows and 80 columns and talks to it as a user
 * would. start() forks the child and keeps a non-blocking master descriptor. send() writes keys to
 * it, and pump() is the only reader, adding every byte to a transcript and feeding the same bytes
 * to a ScreenModel. wait_for, wait_until and wait_exit call pump in short steps until a condition
 * holds, the child exits or a deadline passes; reap() records the exit status once. The destructor
 * kills a child that is still running.
 */
#include "tests/support/pty_driver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline)
{
    // Clamped to zero so poll never gets a negative timeout, which would mean waiting without
    // limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string from_env(const char* var, const std::string& name)
{
    const char* dir = std::getenv(var);
    // An unset or empty variable gives an empty path that callers can test for; otherwise a value
    // "/x" and name "prog" give "/x/prog".
    if (!dir || !*dir)
        return "";
    return std::string(dir) + "/" + name;
}

}  // namespace

PtyDriver::~PtyDriver()
{
    // A child not yet reaped is killed and then waited for, so it does not remain a zombie.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (fd_ >= 0)
        close(fd_);
}

std::string PtyDriver::program(const std::string& name) { return from_env("FDK_BIN", name); }

std::string PtyDriver::source(const std::string& name) { return from_env("FDK_SOURCE", name); }

bool PtyDriver::start(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& dir)
{
    // Everything the child needs is built before the fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> argv_s{path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    // An inherited variable is dropped when any override has the same name. The overrides are
    // appended afterwards, so each name appears once with the given value.
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : env)
            replaced = replaced || n == name;
        if (!replaced)
            env_s.push_back(entry);
    }
    for (const auto& [n, v] : env)
        env_s.push_back(n + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    // forkpty makes the terminal's slave side the child's standard streams, with this window size.
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0)
        return false;
    if (pid == 0) {
        // A failed change of directory exits with 127, the same status as a failed execve, which
        // wait_exit then reports.
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    fd_ = fd;
    exited_ = false;
    status_ = -1;
    // Non-blocking reads let pump drain what is pending and stop on EAGAIN instead of blocking.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyDriver::send(const std::string& bytes)
{
    std::size_t done = 0;
    // A partial write is continued from where it stopped; any other error or a zero-byte write
    // gives up with the rest unsent.
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The program is not reading yet; take its output meanwhile so
            // neither side waits for the other.
            if (pump(10) < 0)
                return;
        } else {
            return;
        }
    }
}

// Returns the number of bytes read. It returns 0 when nothing arrived within wait_ms or poll was
// interrupted, and -1 when there is no terminal or it closed before anything was read.
long PtyDriver::pump(int wait_ms)
{
    if (fd_ < 0)
        return -1;
    struct pollfd p {fd_, POLLIN, 0};
    int r = poll(&p, 1, wait_ms);
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r == 0)
        return 0;
    long got = 0;
    char buf[4096];
    // Reads repeatedly until the descriptor is empty, so one call takes everything that is
    // pending.
    for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
            std::string chunk(buf, static_cast<std::size_t>(n));
            transcript_ += chunk;
            screen_.feed(chunk);
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return got;
        // EIO: every holder of the terminal's other side has closed it.
        return got > 0 ? got : -1;
    }
}

bool PtyDriver::wait_for(const std::string& text, int timeout_ms)
{
    return wait_until([&](const ScreenModel& s) { return s.contains(text); }, timeout_ms);
}

bool PtyDriver::wait_until(const std::function<bool(const ScreenModel&)>& done, int timeout_ms)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The condition is checked before any read, so one already met returns at once. Reads are
        // at most 50 ms apart, so it is rechecked often.
        if (done(screen_))
            return true;
        // At the deadline, or once the terminal has closed, one final check decides the result.
        if (ms_left(deadline) == 0 || pump(std::min(ms_left(deadline), 50)) < 0)
            return done(screen_);
    }
}

bool PtyDriver::reap(bool block)
{
    if (pid_ <= 0 || exited_)
        return exited_;
    int st = 0;
    pid_t r;
    do
        r = waitpid(pid_, &st, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exited_ = true;
        // A normal exit gives its exit code, a signal gives 128 plus the signal number (SIGKILL
        // gives 137), and anything else gives -1.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    }
    return exited_;
}

int PtyDriver::wait_exit(int timeout_ms)
{
    // A driver that was never started returns -1 at once.
    if (pid_ <= 0)
        return -1;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Output is read while waiting: a program blocked on a full terminal
        // would otherwise never end.
        long got = pump(std::min(ms_left(deadline), 20));
        if (reap(false)) {
            // After the exit, output still buffered in the terminal is read, so the transcript and
            // the screen are complete.
            while (pump(0) > 0) {
            }
            return status_;
        }
        if (ms_left(deadline) == 0) {
            // On timeout the child is killed and reaped, and -1 is returned rather than the status
            // the kill produced.
            kill(pid_, SIGKILL);
            reap(true);
            return -1;
        }
        // Once the terminal has closed, pump returns at once without waiting, so a 5 ms pause
        // keeps the loop from spinning until the exit is seen.
        if (got < 0)
            poll(nullptr, 0, 5);  // the terminal is closed; only the exit is awaited
    }
}
