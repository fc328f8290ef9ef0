// libFuzzer target: any bytes as a printer definition file. The reader must
// either load a definition whose counted strings lie within their capacity
// or fail with a message; the sanitizers catch any write outside a field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decklist/printdef.h"
#include "fuzz/quiet_host.h"

namespace {

void setup() { fuzz::install_quiet_console(); }

template <int N>
void check(const Counted<N>& c)
{
    if (c.count() > N)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::input_file(data, size, setup);
    printer_loaded = 0;
    int result = read_printdef(path.c_str());
    if (result != 0 && printer_loaded)
        std::abort();
    if (result == 0 && !printer.label_id)
        std::abort();
    check(printer.listing_init);
    check(printer.label_init);
    check(printer.cover_init);
    check(printer.deinit);
    check(printer.cover_advance);
    return 0;
}
