// libFuzzer target: any bytes as a database file. The loader must either
// load a catalogue whose every index lies inside its tables or leave the
// empty one; the sanitizers catch any read outside them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"

namespace {

// Answers every key wait and swallows the screen.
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

std::string path;

void setup()
{
    static QuietHost quiet;
    host_install(&quiet);
    out_file = host_stdout();
    work_buffer = static_cast<char*>(std::calloc(WORK_BUFFER_SIZE, 1));
    config.max_files = 64;
    config.max_subdirs = 16;
    config.max_volumes = 8;
    allocfdk();
    char tmpl[] = "/tmp/fdk-fuzz-XXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    path = tmpl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setup(), true);
    (void)ready;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::free(database_name);
    database_name = strdup(path.c_str());
    name_given = 1;
    getfdk();
    if (ns < 1 || nv > config.max_volumes || nf > config.max_files)
        std::abort();
    for (unsigned i = 0; i < nf; ++i) {
        const FileRecord& r = files[i];
        if ((r.volume & ~LIBRARY_MEMBER) >= nv)
            std::abort();
        if ((r.volume & LIBRARY_MEMBER) ? r.parent >= nf : r.parent >= ns)
            std::abort();
    }
    return 0;
}
