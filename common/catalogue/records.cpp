// The stored parts of volume and file records, and the line and word
// reader and writer shared by every reader and writer of the database and
// configuration formats.
//
// Volume record after its 11-character label (15 bytes, little-endian):
//   offset  size  field
//   0       4     total_bytes
//   4       4     free_bytes
//   8       2     file_count
//   10      2     subdir_count
//   12      2     date_indexed (DOS date)
//   14      1     bootable
//
// File record, stored part (25 bytes, little-endian):
//   offset  size  field
//   0       9     name, NUL-terminated (bytes after the NUL are whatever the writer held)
//   9       4     ext, NUL-terminated
//   13      2     date (DOS date)
//   15      2     time (DOS time)
//   17      4     size
//   21      2     volume (bit 15: member of a library file)
//   23      2     parent (subdirectory, or the library file's index for a member)
#include "common/catalogue/catalogue.h"

#include <cstring>

namespace {

uint16_t get16(const unsigned char* b) { return static_cast<uint16_t>(record_word(b)); }
uint32_t get32(const unsigned char* b) { return get16(b) | static_cast<uint32_t>(get16(b + 2)) << 16; }
void put16(unsigned char* b, unsigned v) { set_record_word(b, v); }
void put32(unsigned char* b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b + 2, v >> 16);
}

}  // namespace

void unpack_volume_rest(const unsigned char b[VOLUME_REST_BYTES], VolumeRecord* v)
{
    v->total_bytes = get32(b);
    v->free_bytes = get32(b + 4);
    v->file_count = get16(b + 8);
    v->subdir_count = get16(b + 10);
    v->date_indexed = get16(b + 12);
    v->bootable = static_cast<char>(b[14]);
}

void pack_volume_rest(const VolumeRecord* v, unsigned char b[VOLUME_REST_BYTES])
{
    put32(b, v->total_bytes);
    put32(b + 4, v->free_bytes);
    put16(b + 8, v->file_count);
    put16(b + 10, v->subdir_count);
    put16(b + 12, v->date_indexed);
    b[14] = static_cast<unsigned char>(v->bootable);
}

void pack_file(const FileRecord* f, unsigned char b[FILE_STORED_BYTES])
{
    std::memcpy(b + FILE_NAME_AT, f->name, 9);
    std::memcpy(b + FILE_EXT_AT, f->ext, 4);
    put16(b + FILE_DATE_AT, f->date);
    put16(b + FILE_TIME_AT, f->time);
    put32(b + FILE_SIZE_AT, f->size);
    put16(b + FILE_VOLUME_AT, f->volume);
    put16(b + FILE_PARENT_AT, f->parent);
}

char* fgetline(char* buf, int n, HostFile* f)
{
    for (int pos = 0; pos < n; ++pos) {
        int c = host_getc(f);
        if (c == EOF) {
            buf[pos] = '\0';
            return nullptr;
        }
        c &= 0x7F;
        if (c == '\n') {
            buf[pos] = '\0';
            return buf;
        }
        buf[pos] = static_cast<char>(c);
    }
    buf[n - 1] = '\0';
    return buf;
}

int fputline(const char* s, HostFile* f)
{
    std::size_t len = std::strlen(s);
    if (host_write(f, s, len) != len)
        return -1;
    return host_putc('\n', f) == EOF ? -1 : 0;
}

int getword(HostFile* f)
{
    unsigned char b[2];
    if (host_read(f, b, 2) != 2)
        return -1;
    int w = get16(b);
    return w == 0xFFFF ? -1 : w;
}

int putword(unsigned w, HostFile* f)
{
    unsigned char b[2];
    put16(b, w);
    return host_write(f, b, 2) == 2 ? 0 : -1;
}
