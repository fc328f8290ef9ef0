// One directory tree read into one volume: its subdirectories, its files
// with their DOS names, times and comments, and the members of its library
// files, held apart from the catalogue until the whole scan has succeeded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"

// The deepest subdirectory path a volume can hold ("\DIR\SUB").
enum { SUBDIR_PATH_MAX = 64 };

struct ScanEntry {
    // name, ext, date, time, size; parent: the subdirectory's place in
    // ScannedVolume::subdirs (0 the root), or for a member the place of its
    // library file in ScannedVolume::files. volume, comment and category are
    // not used here.
    FileRecord rec;
    bool member;
    std::string comment;
};

struct ScanCounts {
    unsigned directories = 0;   // read, the root included
    unsigned files = 0;         // on the disk itself
    unsigned members = 0;
    unsigned shortened = 0;     // names given a short DOS name
    unsigned clamped = 0;       // times outside what DOS can hold
    unsigned big = 0;           // sizes capped at 32 bits
    unsigned too_deep = 0;      // subdirectories whose path is too long
    unsigned unreadable = 0;    // directories that could not be read
    unsigned other_fs = 0;      // other file systems not entered
    unsigned links = 0;         // symbolic links left out
    unsigned damaged = 0;       // library files whose members were skipped
};

struct ScannedVolume {
    VolumeRecord volume;
    // Paths of the subdirectories below the root, in the order they were
    // read; subdirectory k of ScanEntry::rec.parent is subdirs[k - 1].
    std::vector<std::string> subdirs;
    std::vector<ScanEntry> files;
    ScanCounts counts;
    bool space_capped = false;  // the file system is larger than 4 GB
};

// The lines of a DESCRIPT.ION file: "NAME.EXT description", a name with
// blanks in double quotes. Text after a Ctrl-D belongs to other programs and
// is left out; a line without a description names nothing. The text is made
// fit for a comment (printable 7-bit characters, at most 254).
struct Description {
    std::string name, text;
};
std::vector<Description> parse_descriptions(const std::string& text);

// The label of a volume: the one given, else the label of the file system
// mounted at root, else the directory's own name; upper case, at most 11
// characters, blank-padded.
std::string volume_label(const std::string& root, const char* given);

enum ScanResult {
    SCAN_DONE,
    SCAN_FAILED,     // the directory itself could not be read (reported)
    SCAN_TOO_MANY,   // more entries than `room` (the caller names the limit)
    SCAN_ABANDONED,  // the user stopped it
};

// Reads the tree at root (a host path) into *out under the label given (11
// characters). room: the most entries (members included) the catalogue
// could still take; the scan stops as soon as the tree has more. Reports
// what it skips as it goes, and shows a progress line.
ScanResult scan_tree(const std::string& root, const std::string& label, unsigned room,
                     ScannedVolume* out);
