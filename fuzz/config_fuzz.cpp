// libFuzzer target: any bytes as a configuration file. The reader must end
// with a record whose every value the console and the editor can use
// without reading outside a table.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/config/config_file.h"
#include "common/config/configuration.h"
#include "common/config/macros.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "common/host/video_adapter.h"
#include "fuzz/quiet_host.h"

namespace {

void setup()
{
    fuzz::install_quiet_console();
    for (int i = 0; i < 2; ++i) {
        config.drive_path[i] = static_cast<char*>(std::calloc(4, 1));
        config.drive_spec[i] = static_cast<char*>(std::calloc(7, 1));
    }
    macro_setup();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    getconf(fuzz::input_file(data, size, setup).c_str());
    // Whatever was read, the colours and the date order stay usable.
    for (int item = 0; item < 4; ++item)
        if (attr_byte(item) > 0xFF)
            std::abort();
    scr_attr(0);
    set_date_order();
    for (int i = 0; i < MACROS; ++i)
        if (!config.macro_text[i] || std::string(config.macro_text[i]).size() > MACRO_SIZE - 1)
            std::abort();
    // A file in a direct video mode names any segment, and the emulated
    // adapter keeps the 64 KB of every segment it was given; one run of a
    // program meets one or two, but the fuzzer meets thousands.
    host_video_reset();
    return 0;
}
