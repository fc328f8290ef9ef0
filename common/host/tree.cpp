// Directory trees as the indexer reads them: the entries of a directory
// without following links, the file system a directory lies on, its size,
// free space and label, and the local time of a file's modification.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "common/host/host.h"

namespace {

// Text of the most recent failure in this file, kept for host_error_text and replaced by each
// later failure.
std::string last_error;

// Callers set errno before calling this when the failure did not come from a system call, so the
// text always matches the cause.
int failed()
{
    last_error = std::strerror(errno);
    return -1;
}

HostEntryKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return ENTRY_FILE;
    if (S_ISDIR(mode))
        return ENTRY_DIR;
    if (S_ISLNK(mode))
        return ENTRY_LINK;
    return ENTRY_OTHER;
}

// An empty result means realpath failed, and callers treat it as not found. PATH_MAX is the buffer
// size realpath requires.
std::string real_path(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Mount points and device names escape blanks and the like as \ooo.
std::string unescape_octal(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // All three digits must lie inside the string, and a first digit of 0 to 3 keeps the value
        // under 256. For example, \040 gives 4*8+0 = 32, a blank.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The names in /dev/disk/by-label escape blanks and the like as \xhh.
std::string unescape_hex(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // For example, \x20 becomes strtol("20", 16) = 32, a blank. The two digits after x are
        // read as hexadecimal.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The device mounted at mount_point, from the mount table; "" when none.
std::string mounted_device(const std::string& mount_point)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line, source;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options ... - type source super-options
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        // The mount point is compared after unescaping, against the resolved path the caller
        // passes.
        if (unescape_octal(point) != mount_point)
            continue;
        std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, device;
        tail >> type >> device;
        source = unescape_octal(device);  // the last mount there is the one in force
    }
    return source;
}

}  // namespace

int host_read_dir(const std::string& path, std::vector<HostDirEntry>* entries)
{
    // Entries from an earlier call are cleared first. A read error partway through leaves the
    // entries read so far.
    entries->clear();
    if (host_fault_open()) {
        errno = EIO;
        return failed();
    }
    // O_NOFOLLOW makes a path that is itself a link fail instead of listing the link's target.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed();
    // On success the DIR owns fd, and closedir closes it. On failure fd is closed here, with errno
    // saved across close.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int e = errno;
        close(fd);
        errno = e;
        return failed();
    }
    // readdir returns null both at the end and on error, so errno is cleared beforehand. Zero
    // afterwards means the end was reached.
    errno = 0;
    while (struct dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st;
        // Names are looked up relative to the open descriptor, so a rename of path while reading
        // does not redirect them. Links are described, not followed.
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the listing was read: it is not there to catalogue.
            errno = 0;
            continue;
        }
        entries->push_back({name, kind_of(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                            static_cast<std::int64_t>(st.st_mtime),
                            static_cast<std::uint64_t>(st.st_dev)});
        // errno is cleared after each entry so a value left by the work above is not taken for a
        // readdir error.
        errno = 0;
    }
    int e = errno;
    closedir(dir);
    if (e) {
        errno = e;
        return failed();
    }
    return 0;
}

int host_dir_device(const std::string& path, std::uint64_t* device)
{
    struct stat st;
    // Unlike host_read_dir, stat follows a link, so a link to a directory is accepted.
    if (stat(path.c_str(), &st) != 0)
        return failed();
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return failed();
    }
    *device = static_cast<std::uint64_t>(st.st_dev);
    return 0;
}

int host_fs_space(const std::string& path, std::uint64_t* total, std::uint64_t* free)
{
    struct statvfs vfs;
    if (statvfs(path.c_str(), &vfs) != 0)
        return failed();
    *total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    *free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return 0;
}

std::string host_fs_label(const std::string& path)
{
    std::string real = real_path(path);
    if (real.empty())
        return {};
    struct stat here, above;
    if (stat(real.c_str(), &here) != 0 || stat((real + "/..").c_str(), &above) != 0)
        return {};
    // A different device from the parent marks a mount point. The same inode as the parent means
    // the root, whose .. is itself.
    const bool mount_point = here.st_dev != above.st_dev || here.st_ino == above.st_ino;
    if (!mount_point)
        return {};
    std::string device = mounted_device(real);
    // Sources that are not absolute paths, such as a virtual file system's type name, cannot
    // appear under by-label.
    if (device.empty() || device[0] != '/')
        return {};
    std::string device_real = real_path(device);
    DIR* labels = opendir("/dev/disk/by-label");
    if (!labels)
        return {};
    std::string label;
    while (struct dirent* d = readdir(labels)) {
        if (d->d_name[0] == '.')
            continue;
        // Each link is resolved and compared with the resolved device, and the first match is
        // taken.
        if (real_path(std::string("/dev/disk/by-label/") + d->d_name) == device_real) {
            label = unescape_hex(d->d_name);
            break;
        }
    }
    closedir(labels);
    return label;
}

std::string host_base_name(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/" || p.empty())
        return {};
    // "." and ".." are resolved first, so "." inside /home/x gives "x".
    if (p == "." || p == "..")
        p = real_path(p);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string host_join(const std::string& dir, const std::string& name)
{
    // For example, "" and "b" give "/b", and "a/" and "b" give "a/b".
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

HostLocalTime host_local_time(std::int64_t t)
{
    std::time_t when = static_cast<std::time_t>(t);
    struct tm tm {};
    // When the time cannot be converted, the result is 1 January, midnight, of year 1 for negative
    // times and year 9999 otherwise.
    if (!localtime_r(&when, &tm))
        return {t < 0 ? 1 : 9999, 1, 1, 0, 0, 0};
    // struct tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The pointer stays valid until the next failure replaces the text.
const char* host_error_text() { return last_error.c_str(); }
