// A scanned volume into the catalogue: as a new volume, or in place of a
// catalogued one whose comments and categories it keeps.
#pragma once

#include <string>

#include "deckscan/scan.h"

// The first volume with this label (11 characters), or -1.
int find_volume(const char* label);

struct UpdateReport {
    unsigned added = 0;    // entries not in the catalogue before
    unsigned removed = 0;  // entries no longer found
    unsigned kept = 0;     // entries found again that kept a comment or category
};

// The most volumes, subdirectories and files a database can hold: a count
// word FFFFh reads as the end of the file, and a volume index has 15 bits.
enum : unsigned { FORMAT_MAX_FILES = 65534, FORMAT_MAX_SUBDIRS = 65534, FORMAT_MAX_VOLUMES = 32767 };

// How many more entries (files and members) the catalogue can take when
// volume `replace` (-1: none) gives up its own. In *limit the words naming
// the limit that bounds it, for the refusal.
unsigned file_room(int replace, std::string* limit);

// Puts the scanned volume in place of volume `replace`, or after the others
// when replace is -1. A file found again at the same subdirectory, name and
// extension (a member: in the same library file) keeps its comment and
// category; so do the volume's comment entries and the identifier entries of
// subdirectories still there. Refuses with a message naming the limit, and
// changes nothing, when the catalogue would pass one. 0 done, 1 refused.
int put_volume(ScannedVolume& scan, int replace, UpdateReport* report);
