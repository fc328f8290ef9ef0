/*
 * Makes a uniquely named directory with mkdtemp and removes it, with everything inside it, when
 * the object is destroyed. It also reads and writes whole files as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir(const std::string& prefix)
{
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the XXXXXX in tmpl in place, so afterwards tmpl holds the real directory
    // name.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary directory");
    dir_ = tmpl + "/";
}

TempDir::~TempDir()
{
    // The error_code overload reports failures through ec, so the destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool spit(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state covers both a failed open and a failed write.
    return static_cast<bool>(out);
}
