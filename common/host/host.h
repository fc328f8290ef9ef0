// The host layer: the one place that knows the suite runs on Linux and not on
// MS-DOS. Everything above calls these plain functions, named after the DOS
// service they stand for. The services that a test must control (keys, the
// console stream, clock, environment, memory, shell, exit) go through one
// replaceable Host object; files are real files in every case, with a fault
// counter that tests set to make the Nth open, write, rename or close fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Keys as the DOS keyboard delivers them: an ordinary character as its code
// (1-255), an extended key as its scan code x 256.
enum : int {
    KEY_BACKSPACE = 0x08,
    KEY_ENTER = 0x0D,
    KEY_ESC = 0x1B,
    KEY_CTRL_C = 0x03,
    KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F3 = 0x3D00, KEY_F4 = 0x3E00, KEY_F5 = 0x3F00,
    KEY_F6 = 0x4000, KEY_F7 = 0x4100, KEY_F8 = 0x4200, KEY_F9 = 0x4300, KEY_F10 = 0x4400,
    KEY_HOME = 0x4700, KEY_UP = 0x4800, KEY_PGUP = 0x4900, KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00, KEY_END = 0x4F00, KEY_DOWN = 0x5000, KEY_PGDN = 0x5100,
    KEY_INS = 0x5200, KEY_DEL = 0x5300,
};

// The Alt+letter key of a letter 'A'..'Z' (scan code of the letter's key x 256).
int alt_key(char letter);

// Decodes the bytes a terminal sends into one key. bytes/len: what has arrived
// so far; complete: no more bytes follow at once (the 30 ms after an ESC have
// passed, or input ended). Result: the number of bytes used, 0 when more bytes
// are needed to decide. *key is the key, or 0 when the bytes made no key (an
// unknown sequence is swallowed whole).
std::size_t decode_key(const unsigned char* bytes, std::size_t len, bool complete, int* key);

struct HostDate { int year, month, day; };
struct HostTime { int hour, minute, second; };

// The replaceable services. The real host implements them on the terminal
// and the system; a test installs its own.
class Host {
public:
    virtual ~Host();
    // Waits for one key. When input has ended the real host restores the
    // terminal, writes "Keyboard input ended" and exits with status 2.
    virtual int get_key();
    // DOS function 0Bh: is a key waiting? A pending Ctrl-C is taken out of
    // the input and passed to the Ctrl-Break handler.
    virtual bool key_ready();
    // Keys come from a person at a terminal (not a pipe or a file): only
    // then is there anyone to read a banner while the program pauses.
    virtual bool input_is_terminal();
    // The stream behind standard output; console output and out_file share it.
    virtual std::FILE* console_stream();
    virtual HostDate date();
    virtual HostTime time();
    virtual const char* getenv(const char* name);
    virtual void setenv(const char* name, const char* value);
    // "Largest free block of memory": the memory the system reports available.
    virtual long memory_available();
    // The current directory with a trailing separator; "" when unknown.
    virtual std::string current_dir();
    // Runs the command interpreter interactively; 0 on success, -1 on failure.
    virtual int run_shell();
    // Ends the program (after the terminal is restored).
    [[noreturn]] virtual void exit(int status);
    // Opens the printer stream (FDKPRN or lp); null when neither can be opened.
    virtual std::FILE* open_printer();
    virtual int close_printer(std::FILE* f);
};

Host* host();
void host_install(Host* h);  // null puts the real host back
bool host_is_real();         // the real host is installed (not a test's)

// Terminal set-up: raw mode on a terminal, restore on every way out.
void host_console_init();
void host_terminal_restore();  // normal mode (before a shell, at the end)
void host_terminal_raw();      // back to raw mode
// Reads keys from fd instead of standard input (tests feed a pipe); forgets
// the bytes read ahead and the end of input.
void host_set_input_fd(int fd);

// Console and keyboard.
int host_get_key();
bool host_key_ready();
bool host_input_is_terminal();
void host_con_out(const char* bytes, std::size_t n);
void host_con_flush();
// The Ctrl-Break handler (SIGINT, and a Ctrl-C seen by host_key_ready).
void host_set_break_handler(void (*handler)());
void host_ctrl_break();  // what a Ctrl-Break does: calls the handler, if any

// Console device information (DOS IOCTL 4400h/4401h for standard output).
// Bit 5 is raw mode. Result 0 on success.
int host_get_device_info(unsigned* info);
int host_set_device_info(unsigned info);

// Clock, environment, memory, directories, command interpreter.
HostDate host_date();
HostTime host_time();
const char* host_getenv(const char* name);
void host_setenv(const char* name, const char* value);
long host_memory_available();
std::string host_current_dir();
int host_run_shell();
[[noreturn]] void host_exit(int status);

// Drive check of a path: the free-space question DOS answers.
enum HostDrive { DRIVE_READY, DRIVE_INVALID, DRIVE_ERROR };
HostDrive host_drive_status(const char* path, char* letter);

// Files. Names are DOS names: '\' and '/' separate directories, an existing
// file is found whatever its case. Modes as fopen's ("rb", "wb", "r", "w",
// "ab", "w+b"); a 't' or no 'b' means text mode (LF written as CR LF, CR LF
// read as LF, Ctrl-Z ends the file).
struct HostFile;
// "PRN" opened for writing is the printer, as host_printer.
HostFile* host_open(const char* name, const char* mode);
// Creates a file that replaces `name` only when host_close succeeds: the
// bytes go to a temporary file in the same directory, renamed into place at
// the close. mode is "wb" or "w+b". An existing file the user may not write
// is refused (as an open for writing would refuse it); a replaced file keeps
// its mode.
HostFile* host_create_replacing(const char* name, const char* mode);
// The reader brings its own buffer: the file is read without another one in
// between (DOS: the program gives the stream its buffer).
void host_read_unbuffered(HostFile* f);
int host_getc(HostFile* f);  // EOF at end of file or error
std::size_t host_read(HostFile* f, void* buf, std::size_t n);
std::size_t host_write(HostFile* f, const void* buf, std::size_t n);
int host_putc(int c, HostFile* f);  // c, or EOF on failure
int host_printf(HostFile* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int host_seek(HostFile* f, long offset);  // from the start; 0 on success
long host_file_size(HostFile* f);         // bytes in a disk file; -1 when not known
// Goes to the end of a binary file: 0 and its size in *size, or -1.
int host_seek_end(HostFile* f, std::uint64_t* size);
int host_flush(HostFile* f);
bool host_error(HostFile* f);
int host_close(HostFile* f);    // 0 on success; a replacing file is renamed into place
void host_abandon(HostFile* f); // closes; a replacing file's temporary is removed
// Removes the temporaries of every replacing file still open. Async-signal-
// safe: the fatal-signal handlers call it, and so does the end of the program.
void host_remove_temporaries();
HostFile* host_stdout();        // standard output as a HostFile (never closed)
HostFile* host_printer();       // the printer device PRN; null when it cannot be opened
int host_remove(const char* name);
// As on DOS, fails when `to` is another existing file (a change of case only
// is allowed); the new name is taken as given in its existing directory.
int host_rename(const char* from, const char* to);
// Makes `to` (which must not exist) a second name of the file `from` -- a
// hard link -- or, where the file system has none, a complete copy of it
// that appears under `to` only once it is whole. Counts as a rename against
// the fault counter. 0 on success, -1 on failure (nothing made).
int host_keep_copy(const char* from, const char* to);
bool host_exists(const char* name);
bool host_same_file(const char* a, const char* b);
// The real path of a DOS name: each existing part found whatever its case.
std::string host_resolve(const char* name);

// Faults for tests: when a counter is n > 0, the nth such operation from now
// fails (and the counter drops to 0). Operations on standard output do not
// count. A failed hard link (`link`) makes host_keep_copy copy instead.
struct HostFaults {
    int open = 0, write = 0, rename = 0, close = 0, seek = 0, link = 0;
};
extern HostFaults host_faults;
// Counts one open against host_faults.open: true when this one is to fail.
bool host_fault_open();

// The emulated video adapter of the direct video modes draws itself into the
// terminal through this hook, called before every wait for a key and before
// the program ends. Null while no direct video mode has been used.
extern void (*host_video_renderer)();

// Lets a waiting loop give up the processor for a moment (the banner pause
// reads the clock until its seconds have changed a few times).
void host_sleep_ms(int ms);

// Directory trees as the indexer reads them. Paths here are host paths as
// they are, not DOS names: the indexer walks what the host has.
enum HostEntryKind { ENTRY_FILE, ENTRY_DIR, ENTRY_LINK, ENTRY_OTHER };
struct HostDirEntry {
    std::string name;
    HostEntryKind kind;
    std::uint64_t size;
    std::int64_t mtime;      // seconds since 1970, UTC
    std::uint64_t device;    // the file system it lies on
};
// The entries of a directory, links not followed, "." and ".." left out.
// 0, or -1 with host_error_text() telling why. Reading counts as an open
// against the fault counter.
int host_read_dir(const std::string& path, std::vector<HostDirEntry>* entries);
// The directory itself (a link to it is followed): 0 and its file system in
// *device, or -1 when it is no readable directory.
int host_dir_device(const std::string& path, std::uint64_t* device);
// Size and free space of the file system that holds path; 0 or -1.
int host_fs_space(const std::string& path, std::uint64_t* total, std::uint64_t* free);
// The label of the file system mounted at path, when path is a mount point
// and the host knows a label for it; "" otherwise.
std::string host_fs_label(const std::string& path);
// The last component of a host path ("" for the root).
std::string host_base_name(const std::string& path);
// A host path joined with one more component.
std::string host_join(const std::string& dir, const std::string& name);
// Broken-down local time of a moment.
struct HostLocalTime { int year, month, day, hour, minute, second; };
HostLocalTime host_local_time(std::int64_t t);
// Opens a host path (as it is, not a DOS name) for binary reading.
HostFile* host_open_native(const std::string& path);
// Why the last failed host_read_dir, host_dir_device or host_fs_space failed.
const char* host_error_text();
