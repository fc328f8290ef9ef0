// Putting a scanned volume into the catalogue. The new tables are built
// beside the old ones and copied back only when every string is allocated,
// so a refusal or a failure leaves the catalogue as it was.
//
// A replaced volume keeps its index; its subdirectories and files are taken
// out and the scanned ones go where its first ones stood, so every other
// subdirectory and file index moves by the same count, and the parents of
// files (subdirectory indices) and of members (file indices) are renumbered
// through the maps of old to new places.
#include "deckscan/update.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "common/config/configuration.h"
#include "common/console/console.h"

namespace {

unsigned volume_of(const FileRecord& f) { return f.volume & ~LIBRARY_MEMBER; }
bool is_member(const FileRecord& f) { return (f.volume & LIBRARY_MEMBER) != 0; }

// What finds a file again: its subdirectory path, name and extension; for a
// member, its library file's key, then its own name and extension.
std::string name_key(const char* name, const char* ext)
{
    std::string k = name;
    k += '.';
    k += ext;
    return k;
}

char* copy_string(const std::string& s)
{
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

struct Limit {
    unsigned configured, format;
    const char* what;  // "files", "subdirectories", "disks"
};

// The lower of the two limits, and the words for a refusal.
unsigned bound(const Limit& l, std::string* words)
{
    const bool configured = l.configured < l.format;
    if (words)
        *words = configured ? "the configured limit of " + std::to_string(l.configured) + " " + l.what
                            : "the limit of " + std::to_string(l.format) + " " + l.what + " a database can hold";
    return configured ? l.configured : l.format;
}

Limit files_limit() { return {config.max_files, FORMAT_MAX_FILES, "files"}; }
Limit subdirs_limit() { return {config.max_subdirs, FORMAT_MAX_SUBDIRS, "subdirectories"}; }
Limit volumes_limit() { return {config.max_volumes, FORMAT_MAX_VOLUMES, "disks"}; }

// Refuses when `count` passes the limit; true when it fits.
bool fits(unsigned count, const Limit& l)
{
    std::string words;
    const unsigned most = bound(l, &words);
    if (count <= most)
        return true;
    message_f(MSG_PLAIN, "Not saved: the database would hold %u %s, more than %s", count, l.what, words.c_str());
    return false;
}

}  // namespace

int find_volume(const char* label)
{
    for (unsigned v = 0; v < nv; ++v)
        if (std::memcmp(volumes[v].label, label, 11) == 0)
            return static_cast<int>(v);
    return -1;
}

unsigned file_room(int replace, std::string* limit)
{
    unsigned others = 0;
    for (unsigned i = 0; i < nf; ++i)
        if (replace < 0 || volume_of(files[i]) != static_cast<unsigned>(replace))
            ++others;
    const unsigned most = bound(files_limit(), limit);
    return most > others ? most - others : 0;
}

int put_volume(ScannedVolume& scan, int replace, UpdateReport* report)
{
    *report = UpdateReport{};
    const unsigned V = replace < 0 ? nv : static_cast<unsigned>(replace);
    const bool replacing = replace >= 0;

    // The new subdirectory table: the old one without the volume's own, the
    // scanned ones where its first one stood (or at the end).
    std::vector<unsigned> old_sub_to_new(ns, 0);
    std::vector<std::string> sub_paths;  // for the new places of the scanned ones
    std::vector<char*> new_sub_name;
    std::vector<uint16_t> new_sub_volume;
    std::vector<unsigned> scan_sub_to_new(scan.subdirs.size() + 1, 0);  // scanned k -> new index
    std::unordered_map<std::string, unsigned> old_sub_by_path;          // old subdirs of V
    bool placed = false;
    auto place_scanned = [&]() {
        for (std::size_t k = 0; k < scan.subdirs.size(); ++k) {
            scan_sub_to_new[k + 1] = static_cast<unsigned>(new_sub_name.size());
            new_sub_name.push_back(nullptr);  // allocated below
            new_sub_volume.push_back(static_cast<uint16_t>(V));
        }
        placed = true;
    };
    for (unsigned i = 0; i < ns; ++i) {
        if (i > 0 && replacing && subdir_volume[i] == V) {
            old_sub_by_path.emplace(subdir_name[i], i);
            if (!placed)
                place_scanned();
            continue;
        }
        old_sub_to_new[i] = static_cast<unsigned>(new_sub_name.size());
        new_sub_name.push_back(subdir_name[i]);
        new_sub_volume.push_back(subdir_volume[i]);
    }
    if (!placed)
        place_scanned();

    // Old entries of the volume by what finds them again.
    std::unordered_map<std::string, unsigned> old_by_key;
    std::vector<std::string> old_key(nf);
    std::vector<unsigned> old_files, old_blank;  // the volume's entries; those with no name
    if (replacing)
        for (unsigned i = 0; i < nf; ++i) {
            const FileRecord& f = files[i];
            if (volume_of(f) != V)
                continue;
            old_files.push_back(i);
            if (!is_member(f) && f.name[0] == '\0') {
                old_blank.push_back(i);
                continue;
            }
            if (is_member(f))
                old_key[i] = f.parent < nf ? old_key[f.parent] + '|' + name_key(f.name, f.ext) : "";
            else
                old_key[i] = std::string(f.parent < ns ? subdir_name[f.parent] : "?") + '|' +
                             name_key(f.name, f.ext);
            // Members come after their library file, so its key is made.
            if (!old_key[i].empty())
                old_by_key.emplace(old_key[i], i);
        }

    // Blank-named entries stay when their subdirectory is still there.
    std::unordered_map<std::string, unsigned> scan_sub_by_path;
    for (std::size_t k = 0; k < scan.subdirs.size(); ++k)
        scan_sub_by_path.emplace(scan.subdirs[k], static_cast<unsigned>(k + 1));
    std::vector<std::pair<unsigned, unsigned>> kept_blank;  // old index, new parent
    for (unsigned i : old_blank) {
        const FileRecord& f = files[i];
        if (f.parent == 0) {
            kept_blank.push_back({i, 0});
            continue;
        }
        auto s = f.parent < ns ? scan_sub_by_path.find(subdir_name[f.parent]) : scan_sub_by_path.end();
        if (s == scan_sub_by_path.end()) {
            ++report->removed;
            continue;
        }
        kept_blank.push_back({i, scan_sub_to_new[s->second]});
    }

    // Counts, checked before anything changes.
    const unsigned new_nv = replacing ? nv : nv + 1;
    const unsigned new_ns = static_cast<unsigned>(new_sub_name.size());
    const unsigned new_nf = nf - static_cast<unsigned>(old_files.size()) +
                            static_cast<unsigned>(kept_blank.size() + scan.files.size());
    if (!fits(new_nf, files_limit()) || !fits(new_ns, subdirs_limit()) ||
        !fits(new_nv, volumes_limit()))
        return 1;

    // Strings of the scanned volume, all made before the tables change.
    std::vector<char*> made;
    bool out_of_memory = false;
    auto make = [&](const std::string& s) {
        char* p = copy_string(s);
        if (!p)
            out_of_memory = true;
        made.push_back(p);
        return p;
    };
    for (std::size_t k = 0; k < scan.subdirs.size(); ++k)
        new_sub_name[scan_sub_to_new[k + 1]] = make(scan.subdirs[k]);

    // The scanned entries, matched with the old ones.
    std::vector<std::string> scan_key(scan.files.size());
    std::vector<FileRecord> block;  // the volume's new entries, blank-named ones first
    std::vector<bool> old_taken(nf, false);
    for (auto [i, parent] : kept_blank) {
        FileRecord f = files[i];
        if (f.comment || f.category)
            ++report->kept;
        f.parent = static_cast<uint16_t>(parent);
        old_taken[i] = true;
        block.push_back(f);
    }
    const unsigned block_first_scanned = static_cast<unsigned>(block.size());
    for (std::size_t j = 0; j < scan.files.size(); ++j) {
        ScanEntry& e = scan.files[j];
        FileRecord f = e.rec;
        if (e.member) {
            scan_key[j] = scan_key[e.rec.parent] + '|' + name_key(f.name, f.ext);
            f.volume = static_cast<uint16_t>(V | LIBRARY_MEMBER);
        } else {
            scan_key[j] = (e.rec.parent ? scan.subdirs[e.rec.parent - 1] : std::string("Root")) +
                          '|' + name_key(f.name, f.ext);
            f.volume = static_cast<uint16_t>(V);
            f.parent = static_cast<uint16_t>(e.rec.parent ? scan_sub_to_new[e.rec.parent] : 0);
        }
        f.comment = f.category = nullptr;
        auto old = old_by_key.find(scan_key[j]);
        if (old != old_by_key.end() && !old_taken[old->second]) {
            old_taken[old->second] = true;
            const FileRecord& o = files[old->second];
            if (o.comment || o.category)
                ++report->kept;
            f.comment = o.comment;
            f.category = o.category;
        } else {
            ++report->added;
        }
        if (!f.comment && !e.comment.empty())
            f.comment = make(e.comment);
        block.push_back(f);
    }
    if (out_of_memory) {
        for (char* p : made)
            std::free(p);
        message("Out of memory in put_volume", MSG_PLAIN);
        return 1;
    }
    for (unsigned i : old_files)
        if (!old_taken[i] && files[i].name[0] != '\0')
            ++report->removed;

    // The new file table: the old entries of other volumes, and the block
    // where the volume's first entry stood (or at the end).
    std::vector<FileRecord> table;
    table.reserve(new_nf);
    std::vector<unsigned> old_file_to_new(nf, 0);
    unsigned block_at = nf;
    for (unsigned i = 0; i < nf; ++i) {
        if (replacing && volume_of(files[i]) == V) {
            if (block_at == nf)
                block_at = static_cast<unsigned>(table.size());
            if (table.size() == block_at) {
                for (const FileRecord& f : block)
                    table.push_back(f);
            }
            continue;
        }
        old_file_to_new[i] = static_cast<unsigned>(table.size());
        table.push_back(files[i]);
    }
    if (block_at == nf) {
        block_at = static_cast<unsigned>(table.size());
        for (const FileRecord& f : block)
            table.push_back(f);
    }
    // Parents: other volumes' through the maps; members of the scanned
    // volume to their library file's new place.
    for (unsigned t = 0; t < table.size(); ++t) {
        FileRecord& f = table[t];
        const bool in_block = t >= block_at && t < block_at + block.size();
        if (in_block) {
            const unsigned j = t - block_at;
            if (j >= block_first_scanned && scan.files[j - block_first_scanned].member)
                f.parent = static_cast<uint16_t>(block_at + block_first_scanned +
                                                 scan.files[j - block_first_scanned].rec.parent);
            continue;
        }
        if (is_member(f))
            f.parent = static_cast<uint16_t>(f.parent < nf ? old_file_to_new[f.parent] : f.parent);
        else
            f.parent = static_cast<uint16_t>(f.parent < ns ? old_sub_to_new[f.parent] : f.parent);
    }

    // Release what is gone, then copy back.
    for (unsigned i : old_files)
        if (!old_taken[i]) {
            catalogue_free_string(files[i].comment);
            catalogue_free_string(files[i].category);
        }
    for (auto& [path, i] : old_sub_by_path)
        catalogue_free_string(subdir_name[i]);
    for (unsigned i = 0; i < new_ns; ++i) {
        subdir_name[i] = new_sub_name[i];
        subdir_volume[i] = new_sub_volume[i];
    }
    for (unsigned i = 0; i < new_nf; ++i)
        files[i] = table[i];
    for (unsigned i = new_nf; i < nf; ++i)
        files[i] = FileRecord{};
    for (unsigned i = new_ns; i < ns; ++i)
        subdir_name[i] = nullptr;
    volumes[V] = scan.volume;
    nv = new_nv;
    ns = new_ns;
    nf = new_nf;
    return 0;
}
