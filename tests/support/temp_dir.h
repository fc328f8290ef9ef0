// Files for tests: a fresh temporary directory, removed with everything in it
// at the end, and whole files read and written as bytes.
#pragma once

#include <string>

class TempDir {
public:
    // A new directory /tmp/<prefix>-XXXXXX; throws when it cannot be made.
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& dir() const { return dir_; }  // with a trailing '/'
    std::string path(const std::string& name) const { return dir_ + name; }

private:
    std::string dir_;
};

// A whole file's bytes ("" when it cannot be read).
std::string slurp(const std::string& path);
// A file made of bytes, the folders above it first; false when it could not
// be written.
bool spit(const std::string& path, const std::string& bytes);
