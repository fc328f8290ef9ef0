// Files under DOS names: '\' or '/' between the parts, each existing part
// found whatever its case; binary and text mode; files that replace an
// existing one only when they were written completely; the drive check; and
// the fault counters that let tests make any open, write, rename, close or
// seek fail.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/host/host.h"

HostFaults host_faults = {};

struct HostFile {
    std::FILE* fp = nullptr;
    bool text = false;     // LF written as CR LF, CR LF read as LF, Ctrl-Z ends it
    bool console = false;  // the Host's console stream: never closed, never faulted
    bool printer = false;  // closed through Host::close_printer
    bool failed = false;   // a write failed: the file is not what the program wrote
    bool ended = false;    // text mode met the Ctrl-Z
    std::string temp;      // replacing: the temporary written to ...
    std::string target;    // ... and the name it replaces at the close
    int temp_slot = -1;    // the temporary's entry in the table of open ones
};

namespace {

constexpr int CTRL_Z = 0x1A;

HostFile console_file = [] {
    HostFile f;
    f.console = true;
    return f;
}();

// The nth operation of a kind fails when its counter, set to n, runs down.
bool fault(int& counter)
{
    if (counter <= 0)
        return false;
    if (--counter == 0) {
        errno = EIO;
        return true;
    }
    return false;
}

std::FILE* stream(HostFile* f) { return f->console ? host()->console_stream() : f->fp; }

struct Mode {
    char fopen_mode[4];
    bool text;
    bool writes;
    bool plus;
};

bool parse_mode(const char* mode, Mode* m)
{
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    m->plus = std::strchr(mode, '+') != nullptr;
    m->text = std::strchr(mode, 'b') == nullptr;
    m->writes = mode[0] != 'r' || m->plus;
    char* p = m->fopen_mode;
    *p++ = mode[0];
    if (m->plus)
        *p++ = '+';
    *p++ = 'b';
    *p = '\0';
    return true;
}

// Replacing files not yet closed or abandoned. A program that ends while
// one is open leaves no temporary behind: they are removed at exit, and by
// the fatal-signal handlers, which may only unlink names made beforehand.
// So the names live in a fixed table of plain entries: a slot's name is
// complete before `used` says so, and `used` is cleared only once the name
// is gone (renamed into place or unlinked).
struct TempSlot {
    volatile sig_atomic_t used;
    char name[PATH_MAX];
};
// Far more than any program keeps open at once (one output each).
constexpr int TEMP_SLOTS = 16;
TempSlot temp_slots[TEMP_SLOTS];

void remove_temporaries() { host_remove_temporaries(); }

// Makes the temporary beside `target` under a name of the table, with the
// fatal signals held off between its creation and its entry, so that no
// signal finds it made but not listed. Its descriptor, or -1 (errno set).
int make_temporary(const std::string& dir, const std::string& base, int* slot)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(remove_temporaries);
    }
    std::string temp = dir + "." + base + ".XXXXXX";
    if (temp.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int free_slot = -1;
    for (int i = 0; i < TEMP_SLOTS && free_slot < 0; ++i)
        if (!temp_slots[i].used)
            free_slot = i;
    if (free_slot < 0) {
        errno = EMFILE;
        return -1;
    }
    TempSlot& s = temp_slots[free_slot];
    std::memcpy(s.name, temp.c_str(), temp.size() + 1);
    sigset_t fatal, old;
    sigemptyset(&fatal);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT})
        sigaddset(&fatal, sig);
    sigprocmask(SIG_BLOCK, &fatal, &old);
    int fd = mkstemp(s.name);
    if (fd >= 0) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.used = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    *slot = free_slot;
    return fd;
}

// The temporary's name is gone: its slot may be used again.
void release_temporary(int slot)
{
    if (slot >= 0 && slot < TEMP_SLOTS)
        temp_slots[slot].used = 0;
}

bool same_ignoring_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// The entry of dir ("" for the current directory, else ending in '/') that
// part names: itself when it exists, else the first entry that matches it
// whatever the case, in sorted order so the choice never depends on the
// order of the directory. *found is false when there is none.
std::string find_entry(const std::string& dir, const std::string& part, bool* found)
{
    struct stat st;
    *found = true;
    if (lstat((dir + part).c_str(), &st) == 0)
        return part;
    std::vector<std::string> matches;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (same_ignoring_case(e->d_name, part.c_str()))
                matches.emplace_back(e->d_name);
        }
        closedir(d);
    }
    if (matches.empty()) {
        *found = false;
        return part;
    }
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// The directory part of a resolved path, with its trailing '/': "" when there is none.
std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The name DOS knows as the printer.
bool is_printer_name(const char* name)
{
    return same_ignoring_case(name, "PRN") || same_ignoring_case(name, "PRN:");
}

mode_t new_file_permissions()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

HostFile* wrap(std::FILE* fp, bool text)
{
    HostFile* f = new HostFile;
    f->fp = fp;
    f->text = text;
    return f;
}

HostFile* open_printer_file()
{
    std::FILE* fp = host()->open_printer();
    if (!fp)
        return nullptr;
    HostFile* f = wrap(fp, true);  // the printer gets text: CR LF line ends
    f->printer = true;
    return f;
}

// Writes without counting a fault; the bytes of buf used.
std::size_t write_bytes(HostFile* f, const void* buf, std::size_t n)
{
    std::FILE* fp = stream(f);
    const char* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    if (!f->text) {
        done = std::fwrite(p, 1, n, fp);
    } else {
        while (done < n) {
            const char* nl = static_cast<const char*>(std::memchr(p + done, '\n', n - done));
            std::size_t run = nl ? static_cast<std::size_t>(nl - (p + done)) : n - done;
            std::size_t put = std::fwrite(p + done, 1, run, fp);
            done += put;
            if (put != run || !nl)
                break;
            if (std::fwrite("\r\n", 1, 2, fp) != 2)
                break;
            ++done;
        }
    }
    if (done != n && !f->console)
        f->failed = true;
    return done;
}

int read_char(HostFile* f)
{
    std::FILE* fp = stream(f);
    if (!f->text)
        return std::fgetc(fp);
    if (f->ended)
        return EOF;
    int c = std::fgetc(fp);
    if (c == CTRL_Z) {
        f->ended = true;
        return EOF;
    }
    if (c == '\r') {
        int next = std::fgetc(fp);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, fp);
    }
    return c;
}

}  // namespace

std::string host_resolve(const char* name)
{
    if (!name)
        return {};
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    const bool absolute = !s.empty() && s.front() == '/';
    const bool trailing = !s.empty() && s.back() == '/';

    std::vector<std::string> parts;
    for (std::size_t pos = 0; pos <= s.size();) {
        std::size_t next = s.find('/', pos);
        if (next == std::string::npos)
            next = s.size();
        if (next > pos)
            parts.push_back(s.substr(pos, next - pos));
        pos = next + 1;
    }

    std::string out = absolute ? "/" : "";
    bool searching = true;  // once a part is missing, nothing below it exists
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += searching ? find_entry(out, parts[i], &searching) : parts[i];
        if (i + 1 < parts.size() || trailing)
            out += '/';
    }
    return out;
}

HostFile* host_open(const char* name, const char* mode)
{
    Mode m;
    if (!name || !parse_mode(mode, &m)) {
        errno = EINVAL;
        return nullptr;
    }
    if (fault(host_faults.open))
        return nullptr;
    if (m.writes && is_printer_name(name))
        return open_printer_file();
    std::string path = host_resolve(name);
    std::FILE* fp = std::fopen(path.c_str(), m.fopen_mode);
    if (!fp)
        return nullptr;
    // A directory opens on Linux but is no file to DOS.
    struct stat st;
    if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        errno = EISDIR;
        return nullptr;
    }
    return wrap(fp, m.text);
}

bool host_fault_open() { return fault(host_faults.open); }

HostFile* host_open_native(const std::string& path)
{
    if (fault(host_faults.open))
        return nullptr;
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    return fp ? wrap(fp, false) : nullptr;
}

HostFile* host_create_replacing(const char* name, const char* mode)
{
    Mode m;
    if (!name || !parse_mode(mode, &m) || mode[0] != 'w') {
        errno = EINVAL;
        return nullptr;
    }
    if (fault(host_faults.open))
        return nullptr;
    std::string target = host_resolve(name);
    struct stat st;
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (existed && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced: it is written directly.
        std::FILE* fp = std::fopen(target.c_str(), m.fopen_mode);
        return fp ? wrap(fp, m.text) : nullptr;
    }
    // The rename would replace a file the user may not write; an open for
    // writing refuses it, and so does this.
    if (existed && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return nullptr;
    struct stat lst;
    if (existed && lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        // Replace the file the link names and keep the link.
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string dir = directory_of(target);
    std::string base = target.substr(dir.size());
    if (base.empty()) {
        errno = EISDIR;
        return nullptr;
    }
    int slot = -1;
    int fd = make_temporary(dir, base, &slot);
    if (fd < 0)
        return nullptr;
    const std::string temp = temp_slots[slot].name;
    fchmod(fd, existed ? (st.st_mode & 07777) : new_file_permissions());
    std::FILE* fp = fdopen(fd, m.plus ? "w+b" : "wb");
    if (!fp) {
        close(fd);
        unlink(temp.c_str());
        release_temporary(slot);
        return nullptr;
    }
    HostFile* f = wrap(fp, m.text);
    f->temp = temp;
    f->target = target;
    f->temp_slot = slot;
    return f;
}

void host_remove_temporaries()
{
    for (TempSlot& s : temp_slots)
        if (s.used)
            unlink(s.name);
}

int host_getc(HostFile* f) { return f ? read_char(f) : EOF; }

void host_read_unbuffered(HostFile* f)
{
    if (f && f->fp && !f->text)
        std::setvbuf(f->fp, nullptr, _IONBF, 0);
}

std::size_t host_read(HostFile* f, void* buf, std::size_t n)
{
    if (!f)
        return 0;
    if (!f->text)
        return std::fread(buf, 1, n, stream(f));
    // read_char's rules, with the stream locked once for the whole block.
    unsigned char* p = static_cast<unsigned char*>(buf);
    std::size_t done = 0;
    if (f->ended)
        return 0;
    std::FILE* fp = stream(f);
    flockfile(fp);
    while (done < n) {
        int c = getc_unlocked(fp);
        if (c == EOF)
            break;
        if (c == CTRL_Z) {
            f->ended = true;
            break;
        }
        if (c == '\r') {
            int next = getc_unlocked(fp);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, fp);
        }
        p[done++] = static_cast<unsigned char>(c);
    }
    funlockfile(fp);
    return done;
}

// Text written straight to standard output must come after what the
// emulated screen already shows, as on a PC where both reach the same screen.
static void draw_screen_first(HostFile* f)
{
    if (f->console && host_video_renderer)
        host_video_renderer();
}

std::size_t host_write(HostFile* f, const void* buf, std::size_t n)
{
    if (!f)
        return 0;
    draw_screen_first(f);
    if (!f->console && fault(host_faults.write)) {
        f->failed = true;
        return 0;
    }
    return write_bytes(f, buf, n);
}

int host_putc(int c, HostFile* f)
{
    if (!f)
        return EOF;
    draw_screen_first(f);
    if (!f->console && fault(host_faults.write)) {
        f->failed = true;
        return EOF;
    }
    unsigned char b = static_cast<unsigned char>(c);
    return write_bytes(f, &b, 1) == 1 ? b : EOF;
}

int host_printf(HostFile* f, const char* fmt, ...)
{
    if (!f)
        return -1;
    draw_screen_first(f);
    if (!f->console && fault(host_faults.write)) {
        f->failed = true;
        return -1;
    }
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return -1;
    const char* text = small;
    std::string big;
    if (static_cast<std::size_t>(n) >= sizeof small) {
        big.resize(static_cast<std::size_t>(n) + 1);
        va_start(ap, fmt);
        std::vsnprintf(big.data(), big.size(), fmt, ap);
        va_end(ap);
        text = big.data();
    }
    std::size_t len = static_cast<std::size_t>(n);
    return write_bytes(f, text, len) == len ? n : -1;
}

int host_seek(HostFile* f, long offset)
{
    if (!f)
        return -1;
    if (!f->console && fault(host_faults.seek))
        return -1;
    f->ended = false;
    return std::fseek(stream(f), offset, SEEK_SET) == 0 ? 0 : -1;
}

long host_file_size(HostFile* f)
{
    struct stat st;
    if (!f || f->console || fstat(fileno(stream(f)), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long>(st.st_size);
}

int host_seek_end(HostFile* f, std::uint64_t* size)
{
    if (!f || f->console)
        return -1;
    if (fault(host_faults.seek) || std::fseek(f->fp, 0, SEEK_END) != 0)
        return -1;
    long at = std::ftell(f->fp);
    if (at < 0)
        return -1;
    *size = static_cast<std::uint64_t>(at);
    return 0;
}

int host_flush(HostFile* f)
{
    if (!f)
        return EOF;
    if (std::fflush(stream(f)) != 0) {
        if (!f->console)
            f->failed = true;
        return EOF;
    }
    return 0;
}

bool host_error(HostFile* f) { return f && (f->failed || std::ferror(stream(f))); }

int host_close(HostFile* f)
{
    if (!f)
        return EOF;
    if (f->console)
        return std::fflush(stream(f)) == 0 ? 0 : EOF;
    bool ok = !f->failed;
    if (fault(host_faults.close))
        ok = false;
    if (f->printer) {
        if (std::fflush(f->fp) != 0)
            ok = false;
        if (host()->close_printer(f->fp) != 0)
            ok = false;
    } else if (!f->temp.empty()) {
        // Into place only when every byte is on disk; otherwise the old file stays.
        if (std::fflush(f->fp) != 0 || std::ferror(f->fp))
            ok = false;
        if (ok && fsync(fileno(f->fp)) != 0)
            ok = false;
        if (std::fclose(f->fp) != 0)
            ok = false;
        if (ok && fault(host_faults.rename))
            ok = false;
        if (ok && std::rename(f->temp.c_str(), f->target.c_str()) != 0)
            ok = false;
        if (!ok)
            unlink(f->temp.c_str());
        release_temporary(f->temp_slot);
    } else if (std::fclose(f->fp) != 0) {
        ok = false;
    }
    delete f;
    return ok ? 0 : EOF;
}

void host_abandon(HostFile* f)
{
    if (!f || f->console)
        return;
    if (f->printer) {
        host()->close_printer(f->fp);
    } else {
        std::fclose(f->fp);
        if (!f->temp.empty()) {
            unlink(f->temp.c_str());
            release_temporary(f->temp_slot);
        }
    }
    delete f;
}

HostFile* host_stdout() { return &console_file; }

HostFile* host_printer()
{
    if (fault(host_faults.open))
        return nullptr;
    return open_printer_file();
}

int host_remove(const char* name)
{
    if (!name)
        return -1;
    return unlink(host_resolve(name).c_str()) == 0 ? 0 : -1;
}

int host_rename(const char* from, const char* to)
{
    if (!from || !to || fault(host_faults.rename))
        return -1;
    std::string source = host_resolve(from);
    // The new name as given, in its existing directory.
    std::string resolved_to = host_resolve(to);
    std::string dir = directory_of(resolved_to);
    std::string given(to);
    std::replace(given.begin(), given.end(), '\\', '/');
    std::string dest = dir + given.substr(directory_of(given).size());
    // As on DOS, a rename never removes another file: the caller deletes it
    // first if that is what it wants. A change of case only is allowed.
    if (exists(resolved_to) && !host_same_file(source.c_str(), resolved_to.c_str())) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(source.c_str(), dest.c_str()) == 0 ? 0 : -1;
}

int host_keep_copy(const char* from, const char* to)
{
    if (!from || !to || fault(host_faults.rename))
        return -1;
    std::string source = host_resolve(from);
    std::string resolved_to = host_resolve(to);
    if (exists(resolved_to)) {
        errno = EEXIST;
        return -1;
    }
    std::string given(to);
    std::replace(given.begin(), given.end(), '\\', '/');
    std::string dest = directory_of(resolved_to) + given.substr(directory_of(given).size());
    // The file a symbolic link names, not the link: the old file must stay
    // under `to` when a new one replaces it under `from`.
    if (!fault(host_faults.link) &&
        linkat(AT_FDCWD, source.c_str(), AT_FDCWD, dest.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    HostFile* in = host_open(from, "rb");
    if (!in)
        return -1;
    HostFile* out = host_create_replacing(dest.c_str(), "wb");
    if (!out) {
        host_close(in);
        return -1;
    }
    std::vector<char> buf(65536);
    bool ok = true;
    for (std::size_t n; ok && (n = host_read(in, buf.data(), buf.size())) > 0;)
        ok = host_write(out, buf.data(), n) == n;
    if (std::ferror(in->fp))
        ok = false;
    host_close(in);
    if (!ok) {
        host_abandon(out);
        return -1;
    }
    return host_close(out) == 0 ? 0 : -1;
}

bool host_exists(const char* name) { return name && exists(host_resolve(name)); }

bool host_same_file(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    struct stat sa, sb;
    if (stat(host_resolve(a).c_str(), &sa) != 0 || stat(host_resolve(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

HostDrive host_drive_status(const char* path, char* letter)
{
    // The only drive this host has is the current one, called C.
    if (letter)
        *letter = 'C';
    if (!path)
        return DRIVE_READY;
    const unsigned char first = static_cast<unsigned char>(path[0]);
    if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && path[1] == ':') {
        if (letter)
            *letter = static_cast<char>(first & ~0x20);
        return DRIVE_INVALID;
    }
    // The file system of the directory that holds the path, or of its
    // nearest existing ancestor when it is still to be made.
    std::string dir = directory_of(host_resolve(path));
    for (;;) {
        if (dir.empty()) {
            dir = ".";
            break;
        }
        if (exists(dir) || dir == "/")
            break;
        dir.pop_back();
        dir = directory_of(dir);
    }
    struct statvfs vfs;
    if (statvfs(dir.c_str(), &vfs) != 0 && errno == EIO)
        return DRIVE_ERROR;
    return DRIVE_READY;
}
