// libFuzzer target: any bytes as a LZH library file.
#include "fuzz/archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::read_one_archive(KIND_LZH, data, size);
}
