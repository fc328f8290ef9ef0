// What the library file fuzz targets share: any bytes as an archive of one
// kind, with comments wanted. The reader must give a status and a listing
// whose every name, extension and comment the database can hold; the
// sanitizers catch any read outside the bytes. Header-only, because every
// fuzz/*.cpp is a fuzzer of its own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "deckscan/archives.h"

namespace fuzz {

inline bool printable(const std::string& s)
{
    for (char c : s)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

inline int read_one_archive(ArchiveKind kind, const uint8_t* data, size_t size)
{
    MemoryBytes bytes(data, size);
    ArchiveListing out;
    ListingStatus status = read_archive(kind, bytes, true, &out);
    if (status != LISTING_OK && status != LISTING_DAMAGED)
        std::abort();  // bytes in memory never fail to read
    if (out.comment.size() > 254 || !printable(out.comment))
        std::abort();
    for (const ArchiveMember& m : out.members) {
        if (std::strlen(m.name) == 0 || std::strlen(m.name) > 8 || std::strlen(m.ext) > 3)
            std::abort();
        if (!printable(m.name) || !printable(m.ext) || !printable(m.long_name) || m.long_name.size() > 64)
            std::abort();
    }
    return 0;
}

}  // namespace fuzz
