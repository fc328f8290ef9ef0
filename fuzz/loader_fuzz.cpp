// libFuzzer target: any bytes as a database file. The loader must either
// load a catalogue whose every index lies inside its tables or leave the
// empty one; the sanitizers catch any read outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "fuzz/quiet_host.h"

namespace {

void setup()
{
    fuzz::install_quiet_console();
    config.max_files = 64;
    config.max_subdirs = 16;
    config.max_volumes = 8;
    allocfdk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::input_file(data, size, setup);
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
