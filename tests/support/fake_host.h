// A host for dialogue tests: scripted keys in, captured console output out,
// a clock that only moves when it is read, an environment of its own and a
// fresh temporary directory as the current directory. Constructing one
// installs it and puts the program-wide state back to its start values;
// destroying it puts the real host back.
#pragma once

#include <cstdio>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>

#include "common/host/host.h"
#include "tests/support/temp_dir.h"

// Thrown by get_key when the script has no keys left: a dialogue asked for
// more than the test typed.
struct KeysExhausted {};

// Thrown by exit(): the program ended with this status.
struct ProgramExit {
    int status;
};

class FakeHost : public Host {
public:
    FakeHost();
    ~FakeHost() override;
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The key script. keys() queues key values as get_key returns them
    // (KEY_F1, alt_key('B'), 'y' ...); type() queues each byte of a string as
    // a key ('\r' Enter, '\x1b' ESC, '\b' backspace).
    void keys(std::initializer_list<int> ks);
    void type(const std::string& text);
    std::size_t keys_left() const { return script_.size(); }

    // Everything written to the console stream so far.
    std::string output();
    void clear_output();

    // The clock: every time() call returns now and then moves it on by one
    // second, so loops that wait for the seconds to change always end.
    HostDate today{2026, 12, 12};
    HostTime now{10, 0, 0};

    std::map<std::string, std::string> env;
    long memory = 600000;
    std::string cwd;          // a temporary directory with a trailing '/'
    bool terminal = true;     // keys come from a terminal (false: a script)
    int shell_result = 0;     // what run_shell answers
    int shell_runs = 0;       // how often run_shell was called

    // Files in the temporary directory.
    std::string path(const std::string& name) const { return cwd + name; }
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Host services.
    int get_key() override;
    bool key_ready() override;
    bool input_is_terminal() override { return terminal; }
    std::FILE* console_stream() override;
    HostDate date() override;
    HostTime time() override;
    const char* getenv(const char* name) override;
    void setenv(const char* name, const char* value) override;
    long memory_available() override;
    std::string current_dir() override;
    int run_shell() override;
    [[noreturn]] void exit(int status) override;
    std::FILE* open_printer() override;
    int close_printer(std::FILE* f) override;

private:
    TempDir dir_{"fdk-test"};
    std::deque<int> script_;
    std::FILE* console_ = nullptr;
    char* console_buf_ = nullptr;
    std::size_t console_size_ = 0;
    std::size_t cleared_at_ = 0;  // output before this offset was cleared
};
