// libFuzzer target: any bytes as a configuration file. The reader must end
// with a record whose every value the console and the editor can use
// without reading outside a table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/config/config_file.h"
#include "common/config/configuration.h"
#include "common/config/macros.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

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
    for (int i = 0; i < 2; ++i) {
        config.drive_path[i] = static_cast<char*>(std::calloc(4, 1));
        config.drive_spec[i] = static_cast<char*>(std::calloc(7, 1));
    }
    macro_setup();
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
    getconf(path.c_str());
    // Whatever was read, the colours and the date order stay usable.
    for (int item = 0; item < 4; ++item)
        if (attr_byte(item) > 0xFF)
            std::abort();
    scr_attr(0);
    set_date_order();
    for (int i = 0; i < MACROS; ++i)
        if (!config.macro_text[i] || std::string(config.macro_text[i]).size() > MACRO_SIZE - 1)
            std::abort();
    return 0;
}
