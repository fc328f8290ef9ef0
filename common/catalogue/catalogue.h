// The catalogue: volumes, subdirectories and files of a FILEDECK database,
// held in tables allocated once at the configured limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/host/host.h"

// The suite's version, written into every database it creates.
#define FDK_VERSION "3.00"
#define FDK_RELEASE_DATE "12 Dec 2026"

constexpr uint16_t LIBRARY_MEMBER = 0x8000;

struct VolumeRecord {
    char label[12];          // 11 characters, blank-padded, and a NUL
    uint32_t total_bytes;
    uint32_t free_bytes;
    uint16_t file_count;
    uint16_t subdir_count;
    uint16_t date_indexed;   // DOS date
    char bootable;
};

struct FileRecord {
    char name[9];
    char ext[4];
    uint16_t date;
    uint16_t time;
    uint32_t size;
    uint16_t volume;         // bit 15: member of a library file
    uint16_t parent;         // subdirectory index, or the library file's index
    char* comment;           // heap string or null
    char* category;          // heap string or null
};

// Stored sizes in the database file, and where each field of a stored file
// record lies (records.cpp has the whole layout).
enum { VOLUME_REST_BYTES = 15, FILE_STORED_BYTES = 25 };
enum { FILE_NAME_AT = 0, FILE_EXT_AT = 9, FILE_DATE_AT = 13, FILE_TIME_AT = 15, FILE_SIZE_AT = 17 };
enum { FILE_VOLUME_AT = 21, FILE_PARENT_AT = 23 };
// The longest line a path, comment or category is read with (fgetline's n).
enum { RECORD_LINE = 255 };

// The largest count a database can carry and still be read back (a count
// word FFFFh reads as end of file), and the most volumes (bit 15 of a file's
// volume word marks a library member).
constexpr unsigned long MAX_RECORDS = 0xFFFE;
constexpr unsigned long MAX_VOLUMES = 0x7FFF;

// Where the counts of a database this suite writes lie: after "FILEDECK" LF
// and its own version line; nf is the third word.
constexpr long WRITTEN_COUNTS_AT = 9 + static_cast<long>(sizeof FDK_VERSION - 1) + 1;
constexpr long WRITTEN_NF_AT = WRITTEN_COUNTS_AT + 4;

// A 16-bit little-endian word inside stored bytes: the only decoder of the
// format's words.
inline unsigned record_word(const unsigned char* at) { return at[0] | at[1] << 8; }
inline void set_record_word(unsigned char* at, unsigned w)
{
    at[0] = static_cast<unsigned char>(w);
    at[1] = static_cast<unsigned char>(w >> 8);
}

// The 15 bytes after the label, and the 25 stored bytes of a file record.
void unpack_volume_rest(const unsigned char b[VOLUME_REST_BYTES], VolumeRecord* v);
void pack_volume_rest(const VolumeRecord* v, unsigned char b[VOLUME_REST_BYTES]);
void pack_file(const FileRecord* f, unsigned char b[FILE_STORED_BYTES]);
// Unpacking is inline: every reader does it once for each file record.
inline void unpack_file(const unsigned char b[FILE_STORED_BYTES], FileRecord* f)
{
    std::memcpy(f->name, b + FILE_NAME_AT, 9);
    std::memcpy(f->ext, b + FILE_EXT_AT, 4);
    // Readers use the name and extension only up to their NUL; a record
    // without one is cut at the field's end.
    f->name[8] = '\0';
    f->ext[3] = '\0';
    f->date = static_cast<uint16_t>(record_word(b + FILE_DATE_AT));
    f->time = static_cast<uint16_t>(record_word(b + FILE_TIME_AT));
    f->size = record_word(b + FILE_SIZE_AT) | static_cast<uint32_t>(record_word(b + FILE_SIZE_AT + 2)) << 16;
    f->volume = static_cast<uint16_t>(record_word(b + FILE_VOLUME_AT));
    f->parent = static_cast<uint16_t>(record_word(b + FILE_PARENT_AT));
}

extern VolumeRecord* volumes;
extern char** subdir_name;
extern uint16_t* subdir_volume;
extern FileRecord* files;
extern uint16_t* selection;
extern unsigned selection_count;
extern unsigned nv, ns, nf;
extern char* database_name;
extern int name_given;
extern int database_loaded;

// Subdirectory paths, comments and categories. A load takes them from one
// block of its own rather than allocating thousands one by one, and a
// program that gives many entries new strings copies them into blocks too
// (catalogue_copy_string); yet any one of them may still be freed or
// replaced: whatever frees one does it through catalogue_free_string, which
// leaves a string inside a block to its block and frees any other. freefdk
// releases the blocks.
void catalogue_free_string(char* s);
// A copy of s in a block of the catalogue's; null when memory runs out.
char* catalogue_copy_string(const char* s);
// For the loader: the block for the strings of a load, `bytes` long,
// replacing the previous ones (none of whose strings may be left); null
// when it cannot be had.
char* catalogue_string_block(std::size_t bytes);
// Or a block the loader allocated (std::malloc) and fills itself; the
// catalogue frees it.
void catalogue_adopt_string_block(char* block, std::size_t bytes);
// Frees every block.
void catalogue_release_string_block();

void getfdk();
void freefdk();
void initroot();
int allocfdk();      // 0 success, 1 failure (nothing left allocated)
void releasefdk();   // frees the catalogue and the five tables

// Line reader and writer of the database and configuration formats.
char* fgetline(char* buf, int n, HostFile* f);
int fputline(const char* s, HostFile* f);
// A 16-bit little-endian word; -1 at end of file (FFFFh reads as end of file).
int getword(HostFile* f);
int putword(unsigned w, HostFile* f);  // 0 or -1
