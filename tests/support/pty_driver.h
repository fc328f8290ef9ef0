// Runs a whole program in a pseudo-terminal of 80 x 25, types at it and
// reads the screen it draws, as a person at the terminal would.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/support/screen_model.h"

class PtyDriver {
public:
    PtyDriver() = default;
    ~PtyDriver();  // a child still running is killed
    PtyDriver(const PtyDriver&) = delete;
    PtyDriver& operator=(const PtyDriver&) = delete;

    // Starts path with args (argv[1] ...), the environment of this process
    // plus env (each pair set, replacing a variable of that name), in
    // directory dir ("" for the current one). False when the terminal could
    // not be made; a program that cannot be run ends with status 127.
    bool start(const std::string& path, const std::vector<std::string>& args = {},
               const std::vector<std::pair<std::string, std::string>>& env = {},
               const std::string& dir = "");

    void send(const std::string& bytes);
    // Reads until text is on the screen (ScreenModel::contains); false
    // when timeout_ms pass first
    // or the program ends without showing it.
    bool wait_for(const std::string& text, int timeout_ms);
    // Reads until done(screen) holds; false when timeout_ms pass first or
    // the program ends without it.
    bool wait_until(const std::function<bool(const ScreenModel&)>& done, int timeout_ms);
    ScreenModel& screen() { return screen_; }
    pid_t pid() const { return pid_; }  // the started process, for signals
    // Everything the program wrote, unchanged.
    const std::string& transcript() const { return transcript_; }
    // Waits for the program to end: its exit status, 128 + signal number when
    // a signal ended it, or -1 when timeout_ms passed (the program is then
    // killed).
    int wait_exit(int timeout_ms);

    // A built program (FDK_BIN/name) and a file of the source tree
    // (FDK_SOURCE/name); "" when the variable is not set.
    static std::string program(const std::string& name);
    static std::string source(const std::string& name);

private:
    // Reads what arrives within wait_ms: the number of bytes, -1 when the
    // terminal has no writer left.
    long pump(int wait_ms);
    bool reap(bool block);

    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    int status_ = -1;
    ScreenModel screen_;
    std::string transcript_;
};
