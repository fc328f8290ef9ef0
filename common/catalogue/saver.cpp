// putfdk: the catalogue in core written back to a database file.
//
// The file, always in the current form (a catalogue loaded from a release 1
// file gets its category markers); words little-endian, lines end in a bare LF:
//
// | part          | size        | content                                              |
// |---------------|-------------|------------------------------------------------------|
// | header        | 9           | "FILEDECK" LF                                        |
// |               | 5           | the suite's version line (FDK_VERSION) LF            |
// |               | 2, 2, 2     | nv, ns, nf                                           |
// | nv volumes    | 11 (or less)| the label's bytes as the loader read them: all 11,   |
// |               |             | or up to and including a line feed among them        |
// |               | 15          | total_bytes, free_bytes, file_count, subdir_count,   |
// |               |             | date_indexed, bootable                               |
// | ns subdirs    | 2 + line    | subdir_volume, subdir_name                           |
// | nf files      | 25          | the stored part of the FileRecord (records.cpp)      |
// |               | 1 [+line]   | comment: blank, or "C" and the comment line          |
// |               | 1 [+line]   | category: blank, or "C" and the category line        |
//
// The file is never written over in place. The new bytes go to a temporary
// file beside it that takes the name only when every write and the close
// succeeded; with make_bak set the old file is first given its .BAK name as
// a second name (or copied there), so after any failure both the name and
// the .BAK name hold the old catalogue.
#include "common/catalogue/saver.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

namespace {

constexpr int NAME_SIZE = 60;

// A label is written as the loader read it: 11 bytes, or fewer when a line
// feed ended the read early. A NUL among the 11 is written too, so that a
// damaged label does not shift the records after it.
std::size_t label_length(const VolumeRecord& v)
{
    const void* lf = std::memchr(v.label, '\n', 11);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - v.label) + 1 : 11;
}

bool write_marked(RecordWriter& w, const char* text)
{
    return text ? w.put('C') && w.line(text) : w.put(' ');
}

bool write_catalogue(RecordWriter& w)
{
    DatabaseCounts counts;
    counts.nv = nv;
    counts.ns = ns;
    counts.nf = nf;
    if (write_header(w, counts) != StreamStatus::ok)
        return false;
    for (unsigned i = 0; i < nv; ++i) {
        unsigned char rest[VOLUME_REST_BYTES];
        pack_volume_rest(&volumes[i], rest);
        if (!w.write(volumes[i].label, label_length(volumes[i])) || !w.write(rest, sizeof rest))
            return false;
    }
    for (unsigned i = 0; i < ns; ++i)
        if (!w.word(subdir_volume[i]) || !w.line(subdir_name[i] ? subdir_name[i] : ""))
            return false;
    for (unsigned i = 0; i < nf; ++i) {
        unsigned char stored[FILE_STORED_BYTES];
        pack_file(&files[i], stored);
        if (!w.write(stored, sizeof stored) || !write_marked(w, files[i].comment) ||
            !write_marked(w, files[i].category))
            return false;
    }
    return w.flush();
}

bool same_name(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// The existing file kept as the .BAK file, or the user's leave to replace
// it; false when the save must not go on (the message is shown).
bool protect_old_file(const std::string& bak)
{
    if (config.make_bak) {
        if (host_exists(bak.c_str())) {
            if (host_remove(bak.c_str()) != 0) {
                message("Unable to erase old .BAK file, new file not saved", 0);
                return false;
            }
            out_line("Erasing old .BAK file");
        }
        // A second name for the old file, not a rename: the file keeps its
        // name until the new one has been written completely.
        if (host_keep_copy(database_name, bak.c_str()) != 0) {
            message_f(0, "Unable to rename %s as %s, new file not saved", database_name, bak.c_str());
            return false;
        }
        out_text("Old file renamed ");
        out_line(bak.c_str());
        return true;
    }
    out_text(database_name);
    out_text(" already exists, OK to overwrite it (Y/N)? ");
    if (!yes_no(2)) {
        message("Database not saved", MSG_SILENT);
        return false;
    }
    return true;
}

}  // namespace

void putfdk()
{
    out_text("\nName of output file (default ");
    out_text(database_name ? database_name : "");
    out_line("):");
    if (ask_file_name(&database_name, NAME_SIZE) || !database_name)
        return;
    if (blank_in_name(database_name))
        return;
    // The .BAK name: same drive, directory and name. Names ignore case, so a
    // name that differs from it only in case is the same file.
    const std::string bak = merge_path(".BAK", database_name);
    if (config.make_bak && same_name(bak, database_name)) {
        message("You don't really want to use .BAK as the file extension do you?", 0);
        return;
    }
    if (check_drive(database_name) == 1)
        return;
    // Whether a file stands under the name is asked of the directory, not
    // of an open for reading, so that a file that cannot be read is never
    // replaced without its .BAK copy or the question.
    if (host_exists(database_name) && !protect_old_file(bak))
        return;
    HostFile* out = host_create_replacing(database_name, "wb");
    if (!out) {
        message_f(0, "Unable to open file %s for output", database_name);
        return;
    }
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "\nSaving to file %s...", database_name);
    out_text(work_buffer);
    scr_cursor();
    bool written;
    {
        RecordWriter w(out);
        written = write_catalogue(w);
    }
    if (!written) {
        // The temporary goes before the message waits for its key, so none
        // is left behind even when the program ends at that key.
        host_abandon(out);
        message("Error writing file", 0);
        return;
    }
    if (host_close(out) != 0) {
        message("Error closing file", 0);
        return;
    }
    out_line("\nReady");
    database_loaded = 1;
}
