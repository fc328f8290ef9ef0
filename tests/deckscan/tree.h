// Directory trees made in the tests: files with their bytes and times,
// directories, links. Header-only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tree {

inline void dir(const std::string& path) { mkdir(path.c_str(), 0755); }

// A file with these bytes, modified at `mtime` (seconds since 1970, UTC).
inline void file(const std::string& path, const std::string& bytes, std::int64_t mtime = 740154608)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline void link(const std::string& target, const std::string& path)
{
    if (symlink(target.c_str(), path.c_str()) != 0)
        std::abort();
}

}  // namespace tree
