// Readers of library (archive) files: the directory of members only, never
// their contents, except the first line of a FILE_ID.DIZ member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/host/host.h"

enum ArchiveKind { KIND_NONE = -1, KIND_ARC, KIND_LBR, KIND_LZH, KIND_ZIP, KIND_ZOO };

// The reader for files of a library type's extension: ARC, ARK, PAK and PKA
// are ARC archives, LZH and LZS LHarc archives.
ArchiveKind archive_kind(const char* ext);

enum ListingStatus {
    LISTING_OK,
    LISTING_UNREADABLE,  // the file could not be opened or read
    LISTING_DAMAGED,     // not a valid archive of its kind, or cut short
};

struct ArchiveMember {
    char name[9];           // DOS 8.3, upper case, unique within the archive
    char ext[4];
    uint32_t size;          // original size (capped at 32 bits)
    uint16_t date, time;    // DOS formats; 0 when the archive has none
    std::string long_name;  // the member's name when it did not fit 8.3
};

struct ArchiveListing {
    std::vector<ArchiveMember> members;
    // The first line of a FILE_ID.DIZ member, else the ZIP archive comment;
    // only when asked for.
    std::string comment;
    unsigned clamped = 0;   // member times outside what DOS can hold
};

// The bytes of an archive, read at any offset.
class ArchiveBytes {
public:
    virtual ~ArchiveBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to n bytes at offset; the number read (short only at the end
    // or on a read error).
    virtual std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) = 0;
    // A read failed (as opposed to the end of the bytes).
    virtual bool failed() const { return false; }
};

class MemoryBytes : public ArchiveBytes {
public:
    MemoryBytes(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override;

private:
    const unsigned char* data_;
    std::size_t size_;
};

// Reads the directory of an archive of `kind`. want_comment: also the
// FILE_ID.DIZ line or the ZIP comment. Members found before damage are left
// in the listing, but a caller treats a damaged archive as having none.
ListingStatus read_archive(ArchiveKind kind, ArchiveBytes& bytes, bool want_comment,
                           ArchiveListing* out);
// The same on a file (a host path as it is).
ListingStatus read_archive_file(ArchiveKind kind, const std::string& path, bool want_comment,
                                ArchiveListing* out);
