/*
 * Implements the test host. The constructor points cwd at a new temporary directory, opens an
 * in-memory console stream, clears injected host faults, installs itself and resets program state.
 * The destructor undoes the install before freeing the stream. Keys come from a queue the test
 * fills, console output is read back from the memory buffer past a clear mark, and the clock moves
 * one second per read.
 */
#include "tests/support/fake_host.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/state.h"

FakeHost::FakeHost()
{
    cwd = dir_.dir();
    // open_memstream updates console_buf_ and console_size_ only on a flush, which is why output()
    // and clear_output() flush first.
    console_ = open_memstream(&console_buf_, &console_size_);
    if (!console_)
        throw std::runtime_error("cannot open the console stream");
    host_faults = HostFaults{};
    host_install(this);
    reset_program_state();
}

FakeHost::~FakeHost()
{
    host_faults = HostFaults{};
    host_install(nullptr);
    std::fclose(console_);
    std::free(console_buf_);
}

void FakeHost::keys(std::initializer_list<int> ks)
{
    script_.insert(script_.end(), ks.begin(), ks.end());
}

void FakeHost::type(const std::string& text)
{
    for (unsigned char c : text)
        script_.push_back(c);
}

std::string FakeHost::output()
{
    std::fflush(console_);
    // A size below the clear mark gives an empty string.
    if (cleared_at_ > console_size_)
        return {};
    return std::string(console_buf_ + cleared_at_, console_size_ - cleared_at_);
}

void FakeHost::clear_output()
{
    std::fflush(console_);
    cleared_at_ = console_size_;
}

void FakeHost::write_file(const std::string& name, const std::string& bytes) const
{
    if (!spit(path(name), bytes))
        throw std::runtime_error("cannot write " + path(name));
}

std::string FakeHost::read_file(const std::string& name) const
{
    if (!exists(name))
        throw std::runtime_error("cannot read " + path(name));
    return slurp(path(name));
}

bool FakeHost::exists(const std::string& name) const
{
    std::error_code ec;
    return std::filesystem::exists(path(name), ec);
}

int FakeHost::get_key()
{
    // Throwing ends a dialogue that waits for more keys, so the test does not hang.
    if (script_.empty())
        throw KeysExhausted{};
    int k = script_.front();
    script_.pop_front();
    return k;
}

bool FakeHost::key_ready()
{
    // A queued KEY_CTRL_C is consumed here and delivered as a break, so get_key never sees it if
    // key_ready is polled first. The result counts only the keys left after that.
    if (!script_.empty() && script_.front() == KEY_CTRL_C) {
        script_.pop_front();
        host_ctrl_break();
    }
    return !script_.empty();
}

std::FILE* FakeHost::console_stream() { return console_; }

HostDate FakeHost::date() { return today; }

HostTime FakeHost::time()
{
    // The value before the step is returned; 10:59:59 moves to 11:00:00, and 23:59:59 wraps to
    // 00:00:00 with today unchanged.
    HostTime t = now;
    if (++now.second == 60) {
        now.second = 0;
        if (++now.minute == 60) {
            now.minute = 0;
            now.hour = (now.hour + 1) % 24;
        }
    }
    return t;
}

const char* FakeHost::getenv(const char* name)
{
    auto it = env.find(name);
    // The pointer stays valid until that entry is changed or the map is destroyed.
    return it == env.end() ? nullptr : it->second.c_str();
}

void FakeHost::setenv(const char* name, const char* value) { env[name] = value; }

long FakeHost::memory_available() { return memory; }

std::string FakeHost::current_dir() { return cwd; }

int FakeHost::run_shell()
{
    ++shell_runs;
    return shell_result;
}

// Throws instead of ending the process, so a test can catch ProgramExit and check its status.
void FakeHost::exit(int status) { throw ProgramExit{status}; }

// Opening in append mode means each print job adds to what earlier jobs wrote to PRN.OUT.
std::FILE* FakeHost::open_printer() { return std::fopen(path("PRN.OUT").c_str(), "ab"); }

int FakeHost::close_printer(std::FILE* f) { return std::fclose(f); }
