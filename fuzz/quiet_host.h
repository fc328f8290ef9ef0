// What every fuzz target runs under: a host that answers every key wait and
// swallows the screen, the console set up as start-up would leave it, and a
// scratch file that each input is written to before the reader under test
// opens it. Header-only, because every fuzz/*.cpp is a fuzzer of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/console/console.h"
#include "common/host/host.h"

namespace fuzz {

class QuietHost : public Host {
public:
    int get_key() override { return ' '; }
    bool key_ready() override { return false; }
    std::FILE* console_stream() override
    {
        static std::FILE* null = std::fopen("/dev/null", "w");
        return null;
    }
};

// Installs the quiet host, with the console's output stream and work buffer.
inline void install_quiet_console()
{
    static QuietHost quiet;
    host_install(&quiet);
    console_reset_buffers();
}

// A new empty file of this run's own, for the inputs, in TMPDIR (fuzz/run
// gives each run a directory it removes afterwards) or /tmp; removed when
// the run ends normally.
inline std::string scratch_file()
{
    const char* dir = std::getenv("TMPDIR");
    static std::string path = std::string(dir && *dir ? dir : "/tmp") + "/fdk-fuzz-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    std::atexit([] { unlink(path.c_str()); });
    return path;
}

// Puts one input in the scratch file, replacing the previous one, and gives
// the file's path. The first call runs the target's `setup` (which installs
// the quiet console and whatever its reader needs) and makes the file.
inline const std::string& input_file(const uint8_t* data, size_t size, void (*setup)())
{
    static const std::string path = (setup(), scratch_file());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace fuzz
