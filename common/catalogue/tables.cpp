// The catalogue's tables: allocated once at the configured limits, emptied
// by freefdk, rebuilt by allocfdk when the limits change.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"

VolumeRecord* volumes = nullptr;
char** subdir_name = nullptr;
uint16_t* subdir_volume = nullptr;
FileRecord* files = nullptr;
uint16_t* selection = nullptr;
unsigned selection_count = 0;
unsigned nv = 0, ns = 0, nf = 0;
char* database_name = nullptr;
int name_given = 0;
int database_loaded = 0;

namespace {

// The strings of the last load lie in one block, and the strings copied
// into the catalogue since (catalogue_copy_string) one after another in
// blocks of their own; any string outside the blocks was allocated by
// itself. The blocks are few: a load's, and one for each STRING_BLOCK bytes
// of copies.
struct Block {
    char* start;
    std::size_t size;
};
std::vector<Block> blocks;
char* copy_next = nullptr;  // where the next copy goes in the last block
std::size_t copy_left = 0;  // and the room left there
constexpr std::size_t STRING_BLOCK = std::size_t{1} << 20;

bool in_string_block(const char* s)
{
    const auto at = reinterpret_cast<std::uintptr_t>(s);
    for (const Block& b : blocks) {
        const auto start = reinterpret_cast<std::uintptr_t>(b.start);
        if (at >= start && at - start < b.size)
            return true;
    }
    return false;
}

// Every string of the catalogue: subdirectory paths, comments, categories.
void release_strings()
{
    if (subdir_name)
        for (unsigned i = 0; i < ns; ++i) {
            catalogue_free_string(subdir_name[i]);
            subdir_name[i] = nullptr;
        }
    if (files)
        for (unsigned i = 0; i < nf; ++i) {
            catalogue_free_string(files[i].comment);
            catalogue_free_string(files[i].category);
            files[i].comment = files[i].category = nullptr;
        }
    catalogue_release_string_block();
    nv = ns = nf = 0;
}

void release_tables()
{
    std::free(files);
    std::free(selection);
    std::free(subdir_name);
    std::free(subdir_volume);
    std::free(volumes);
    files = nullptr;
    selection = nullptr;
    subdir_name = nullptr;
    subdir_volume = nullptr;
    volumes = nullptr;
    selection_count = 0;
}

// A limit of 0 still gets one entry, so that the root directory always has
// its place and no table is ever empty.
std::size_t at_least_one(unsigned n) { return n ? n : 1; }

}  // namespace

char* catalogue_string_block(std::size_t bytes)
{
    catalogue_release_string_block();
    char* block = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (block)
        blocks.push_back({block, bytes});
    return block;
}

void catalogue_adopt_string_block(char* block, std::size_t bytes)
{
    catalogue_release_string_block();
    if (block)
        blocks.push_back({block, bytes});
}

char* catalogue_copy_string(const char* s)
{
    const std::size_t len = std::strlen(s);
    if (copy_left < len + 1) {
        const std::size_t size = len + 1 > STRING_BLOCK ? len + 1 : STRING_BLOCK;
        char* block = static_cast<char*>(std::malloc(size));
        if (!block)
            return nullptr;
        blocks.push_back({block, size});
        copy_next = block;
        copy_left = size;
    }
    char* p = copy_next;
    std::memcpy(p, s, len + 1);
    copy_next += len + 1;
    copy_left -= len + 1;
    return p;
}

void catalogue_release_string_block()
{
    for (const Block& b : blocks)
        std::free(b.start);
    blocks.clear();
    copy_next = nullptr;
    copy_left = 0;
}

void catalogue_free_string(char* s)
{
    if (!in_string_block(s))
        std::free(s);
}

void freefdk()
{
    if (nv > 0) {
        out_text("Freeing previously used space, may take a while for large database...");
        scr_cursor();
    }
    release_strings();
    out_newline();
}

void initroot()
{
    char* root = static_cast<char*>(std::calloc(5, 1));
    if (root)
        std::memcpy(root, "Root", 4);
    subdir_name[0] = root;
    subdir_volume[0] = 0;
    ns = 1;
}

int allocfdk()
{
    if (files) {
        freefdk();
        release_tables();
    }
    files = static_cast<FileRecord*>(std::calloc(at_least_one(config.max_files), sizeof(FileRecord)));
    if (files)
        selection = static_cast<uint16_t*>(std::calloc(at_least_one(config.max_files), sizeof(uint16_t)));
    if (selection)
        subdir_name = static_cast<char**>(std::calloc(at_least_one(config.max_subdirs), sizeof(char*)));
    if (subdir_name)
        subdir_volume =
            static_cast<uint16_t*>(std::calloc(at_least_one(config.max_subdirs), sizeof(uint16_t)));
    if (subdir_volume)
        volumes = static_cast<VolumeRecord*>(
            std::calloc(at_least_one(config.max_volumes), sizeof(VolumeRecord)));
    if (!volumes) {
        release_tables();
        return 1;
    }
    initroot();
    if (!subdir_name[0]) {
        release_tables();
        ns = 0;
        return 1;
    }
    return 0;
}

void releasefdk()
{
    release_strings();
    release_tables();
}
