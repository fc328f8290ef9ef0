// libFuzzer target: any bytes as a DESCRIPT.ION file. Every description
// must name something and be text a comment line can hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "deckscan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const Description& d : parse_descriptions(text)) {
        if (d.name.empty() || d.text.empty() || d.text.size() > 254)
            std::abort();
        for (char c : d.text)
            if (c < 0x20 || c > 0x7E)
                std::abort();
    }
    return 0;
}
