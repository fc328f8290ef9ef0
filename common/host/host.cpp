// The real host: the services of the Host object on Linux (clock,
// environment, memory, current directory, command interpreter, printer, the
// end of the program), the installed host and the free functions that reach
// it, console output and the emulated device information of standard output.
#include "common/host/host.h"
#include "common/host/video_adapter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

extern char** environ;

void (*host_video_renderer)() = nullptr;

namespace {

Host real_host;
Host* current = &real_host;

// Bit 5 (raw) of the console's device information, as last set. The terminal
// itself stays as it is: output post-processing is needed on Linux.
unsigned device_raw_bit = 0;

// The lp processes behind open printer streams.
std::map<std::FILE*, pid_t> printer_pids;

const char* const SHELL_PROMPT = "EXIT to return>";

// Waits for a child, whatever signals arrive meanwhile; its status or -1.
int wait_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// After a fork: the exec either succeeded (the CLOEXEC pipe closes with
// nothing in it) or the child wrote its errno there.
bool exec_failed(int status_fd)
{
    int err = 0;
    ssize_t n;
    do
        n = read(status_fd, &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(status_fd);
    return n > 0;
}

[[noreturn]] void child_failed(int status_fd)
{
    int err = errno;
    ssize_t ignored = write(status_fd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// The environment of the command interpreter: ours with PROMPT and PS1 set.
std::vector<std::string> shell_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "PROMPT=", 7) != 0 && std::strncmp(*e, "PS1=", 4) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("PROMPT=") + SHELL_PROMPT);
    env.push_back(std::string("PS1=") + SHELL_PROMPT);
    return env;
}

}  // namespace

// ---------------------------------------------------------------- the Host object

Host::~Host() = default;

std::FILE* Host::console_stream() { return stdout; }

HostDate Host::date()
{
    std::time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return HostDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

HostTime Host::time()
{
    std::time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return HostTime{t.tm_hour, t.tm_min, t.tm_sec};
}

const char* Host::getenv(const char* name) { return std::getenv(name); }

void Host::setenv(const char* name, const char* value) { ::setenv(name, value, 1); }

long Host::memory_available()
{
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        long kb = -1;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "MemAvailable: %ld kB", &kb) == 1)
                break;
        }
        std::fclose(f);
        if (kb >= 0)
            return kb * 1024;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? pages * size : 0;
}

std::string Host::current_dir()
{
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return "";
        buf.resize(buf.size() * 2);
    }
    std::string dir(buf.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

int Host::run_shell()
{
    const char* program = nullptr;
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = getenv(name);
        if (value && *value) {
            program = value;
            break;
        }
    }
    if (!program)
        program = "/bin/sh";

    std::vector<std::string> env = shell_environment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argv0 = program;
    char* argv[] = {argv0.data(), nullptr};

    std::fflush(console_stream());
    std::fflush(stdout);
    std::fflush(stderr);
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0)
        return -1;
    host_terminal_restore();
    pid_t pid = fork();
    if (pid == 0) {
        close(status_pipe[0]);
        execve(program, argv, envp.data());
        child_failed(status_pipe[1]);
    }
    close(status_pipe[1]);
    int result = -1;
    if (pid > 0) {
        // Ctrl-C and Ctrl-\ typed in the shell are the shell's business.
        struct sigaction ignore = {}, old_int, old_quit;
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);
        bool failed = exec_failed(status_pipe[0]);
        wait_child(pid);
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        result = failed ? -1 : 0;
    } else {
        close(status_pipe[0]);
    }
    host_terminal_raw();
    return result;
}

void Host::exit(int status)
{
    host_terminal_restore();
    std::fflush(console_stream());
    std::fflush(stdout);
    std::exit(status);
}

std::FILE* Host::open_printer()
{
    if (const char* device = getenv("FDKPRN"); device && *device)
        return std::fopen(device, "ab");

    // The print spooler: lp reads the printout from a pipe. Its own chatter
    // ("request id is ...") would land on our screen, so it goes nowhere.
    // A spooler that ends early must give a write error, not kill us.
    signal(SIGPIPE, SIG_IGN);
    int data[2], status_pipe[2];
    if (pipe2(data, O_CLOEXEC) != 0)
        return nullptr;
    if (pipe2(status_pipe, O_CLOEXEC) != 0) {
        close(data[0]);
        close(data[1]);
        return nullptr;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(status_pipe[0]);
        dup2(data[0], 0);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        char lp[] = "lp";
        char* argv[] = {lp, nullptr};
        execvp("lp", argv);
        child_failed(status_pipe[1]);
    }
    close(data[0]);
    close(status_pipe[1]);
    if (pid < 0) {
        close(status_pipe[0]);
        close(data[1]);
        return nullptr;
    }
    if (exec_failed(status_pipe[0])) {
        close(data[1]);
        wait_child(pid);
        return nullptr;
    }
    std::FILE* f = fdopen(data[1], "wb");
    if (!f) {
        close(data[1]);
        wait_child(pid);
        return nullptr;
    }
    printer_pids[f] = pid;
    return f;
}

int Host::close_printer(std::FILE* f)
{
    // The stream is the key of its spooler process: look it up before the close.
    auto it = printer_pids.find(f);
    int result = std::fclose(f);
    if (it != printer_pids.end()) {
        int status = wait_child(it->second);
        printer_pids.erase(it);
        if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result = EOF;
    }
    return result;
}

// ---------------------------------------------------------------- installed host

Host* host() { return current; }

void host_install(Host* h) { current = h ? h : &real_host; }

bool host_is_real() { return current == &real_host; }

// ---------------------------------------------------------------- free functions

int host_get_key() { return host()->get_key(); }

bool host_key_ready() { return host()->key_ready(); }

bool host_input_is_terminal() { return host()->input_is_terminal(); }

void host_con_out(const char* bytes, std::size_t n)
{
    std::fwrite(bytes, 1, n, host()->console_stream());
}

void host_con_flush() { std::fflush(host()->console_stream()); }

int host_get_device_info(unsigned* info)
{
    // A character device (80h) that is standard input and output (03h).
    *info = 0x80 | 0x03 | device_raw_bit;
    return 0;
}

int host_set_device_info(unsigned info)
{
    device_raw_bit = info & 0x20;
    return 0;
}

HostDate host_date() { return host()->date(); }
HostTime host_time() { return host()->time(); }
const char* host_getenv(const char* name) { return host()->getenv(name); }
void host_setenv(const char* name, const char* value) { host()->setenv(name, value); }
long host_memory_available() { return host()->memory_available(); }
std::string host_current_dir() { return host()->current_dir(); }
int host_run_shell()
{
    int result = host()->run_shell();
    // The shell wrote over whatever the emulated screen showed.
    host_video_forget();
    return result;
}

void host_exit(int status)
{
    // The emulated screen is drawn once more, while the terminal still shows it.
    if (host_video_renderer)
        host_video_renderer();
    host()->exit(status);
    std::abort();  // only a broken Host returns from exit
}
