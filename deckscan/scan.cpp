// The scan of one directory tree. Each directory is read once: its entries
// are sorted by name, given their DOS names together (files and
// subdirectories share one name space, as on DOS), its DESCRIPT.ION is read,
// its files are recorded, each library file followed by its members, and
// then its subdirectories are scanned in the same order. Links are left
// out, other file systems are not entered, and what cannot be read is
// reported and skipped: the scan goes on.
#include "deckscan/scan.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "common/config/configuration.h"
#include "common/console/console.h"
#include "deckscan/archives.h"
#include "deckscan/names.h"

namespace {

const char* const DESCRIPTION_FILE = "DESCRIPT.ION";
enum { DESCRIPTION_READ_MAX = 1 << 20, PROGRESS_EVERY = 512 };

struct Walk {
    ScannedVolume* out;
    std::uint64_t device;
    unsigned room;
    unsigned since_progress = 0;
    bool progress_shown = false;
    ScanResult result = SCAN_DONE;
};

void show_progress(Walk& w)
{
    w.since_progress = 0;
    scr_return();
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "Scanning: %u directories, %u files",
                  w.out->counts.directories, w.out->counts.files);
    out_text(work_buffer);
    scr_clreol();
    scr_cursor();
    w.progress_shown = true;
}

// A note about something skipped (a is the path), on a line of its own above
// the progress.
void note(Walk& w, const char* format, const std::string& a, const std::string& b = "")
{
    if (w.progress_shown) {
        scr_return();
        scr_clreol();
    }
    message_f(MSG_SILENT | MSG_NOWAIT | MSG_CONTINUE, format, shown_name(a).c_str(), b.c_str());
    out_newline();
    w.progress_shown = false;
}

// Ctrl-C (or Ctrl-Break) offers to abandon the scan; true when the user
// took the offer.
bool abandoned(Walk& w)
{
    host_key_ready();  // notices a Ctrl-C typed meanwhile
    if (!stop_requested)
        return false;
    stop_requested = 0;
    message("Abandon the scan (Y/N)? ", MSG_BOTTOM | MSG_SILENT | MSG_NOWAIT);
    bool yes = yes_no(2) == 1;
    w.progress_shown = false;
    if (yes)
        w.result = SCAN_ABANDONED;
    return yes;
}

bool same_ignoring_case(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (c != b[i])
            return false;
    }
    return true;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

std::string trimmed(const std::string& s)
{
    std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The lines of a DESCRIPT.ION file, read whole (up to its first megabyte).
std::vector<Description> read_descriptions(const std::string& path)
{
    HostFile* f = host_open_native(path);
    if (!f)
        return {};
    std::string text(DESCRIPTION_READ_MAX, '\0');
    text.resize(host_read(f, text.data(), text.size()));
    host_close(f);
    return parse_descriptions(text);
}

// Gives each description to one entry: the one of exactly that name, else
// the first not yet described whose name or DOS name is that name in any
// case, as DOS would have found it.
std::vector<std::string> describe(const std::vector<Description>& lines,
                                  const std::vector<HostDirEntry>& entries,
                                  const std::vector<DosName>& names)
{
    std::vector<std::string> out(entries.size());
    if (lines.empty())
        return out;
    std::unordered_map<std::string, std::size_t> exact, folded;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != ENTRY_FILE)
            continue;
        exact.emplace(entries[i].name, i);
        std::string dos = names[i].name;
        if (names[i].ext[0])
            dos += std::string(".") + names[i].ext;
        folded.emplace(upper(entries[i].name), i);
        folded.emplace(dos, i);
    }
    std::vector<bool> used(lines.size(), false);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        auto e = exact.find(lines[k].name);
        if (e != exact.end() && out[e->second].empty()) {
            out[e->second] = lines[k].text;
            used[k] = true;
        }
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (used[k])
            continue;
        auto e = folded.find(upper(lines[k].name));
        if (e != folded.end() && out[e->second].empty() && !exact.count(lines[k].name))
            out[e->second] = lines[k].text;
    }
    return out;
}

// The comment a file gets: its full name when it was given a short one
// (so that listings still show it), its description, or both.
std::string file_comment(const std::string& host_name, bool shortened, const std::string& description)
{
    if (!shortened)
        return description;
    std::string full = comment_text(host_name, NAME_COMMENT_MAX);
    if (description.empty())
        return full;
    return (full + " - " + description).substr(0, COMMENT_MAX);
}

void set_name(FileRecord* r, const DosName& n)
{
    std::memcpy(r->name, n.name, sizeof r->name);
    std::memcpy(r->ext, n.ext, sizeof r->ext);
}

uint32_t capped_size(std::uint64_t size, ScanCounts& c)
{
    if (size <= 0xFFFFFFFFu)
        return static_cast<uint32_t>(size);
    ++c.big;
    return 0xFFFFFFFFu;
}

bool extract_wanted(const char* ext)
{
    for (const LibraryType& t : config.lib_types)
        if (t.extract && std::strcmp(t.ext, ext) == 0)
            return true;
    return false;
}

// Appends the members of a library file (at index `library` of the files).
// Returns the library file's comment, when one was found and wanted.
std::string add_members(Walk& w, const std::string& path, unsigned library)
{
    ScannedVolume& v = *w.out;
    ArchiveListing listing;
    const ListingStatus status =
        read_archive_file(archive_kind(v.files[library].rec.ext), path, config.lib_comments != 0, &listing);
    if (status != LISTING_OK) {
        ++v.counts.damaged;
        note(w,
             status == LISTING_DAMAGED ? "Damaged library file %s, its members are skipped"
                                       : "Unable to read library file %s, its members are skipped",
             path);
        return {};
    }
    v.counts.clamped += listing.clamped;
    for (const ArchiveMember& m : listing.members) {
        ScanEntry e{};
        std::memcpy(e.rec.name, m.name, sizeof e.rec.name);
        std::memcpy(e.rec.ext, m.ext, sizeof e.rec.ext);
        e.rec.date = m.date;
        e.rec.time = m.time;
        e.rec.size = m.size;
        e.rec.parent = static_cast<uint16_t>(library);
        e.member = true;
        e.comment = m.long_name;
        v.files.push_back(std::move(e));
        ++v.counts.members;
    }
    return listing.comment;
}

bool too_many(Walk& w)
{
    if (w.out->files.size() <= w.room)
        return false;
    w.result = SCAN_TOO_MANY;
    return true;
}

// Scans one directory that has been read; its own place among the
// subdirectories is `here` (0 the root), its DOS path `dos_path` ("" for the
// root). Returns false when the scan must stop.
bool scan_directory(Walk& w, const std::string& path, const std::string& dos_path, unsigned here,
                    std::vector<HostDirEntry>& entries)
{
    ScannedVolume& v = *w.out;
    ++v.counts.directories;
    std::sort(entries.begin(), entries.end(),
              [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });

    // DOS names, those that fit first.
    DosNamer namer;
    std::vector<DosName> names(entries.size());
    std::vector<bool> shortened(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == ENTRY_FILE || entries[i].kind == ENTRY_DIR)
            shortened[i] = !namer.claim_fitting(entries[i].name, &names[i]);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (shortened[i]) {
            names[i] = namer.make_short(entries[i].name);
            ++v.counts.shortened;
        }

    std::vector<Description> lines;
    for (const HostDirEntry& e : entries)
        if (e.kind == ENTRY_FILE && same_ignoring_case(e.name, DESCRIPTION_FILE))
            lines = read_descriptions(host_join(path, e.name));
    const std::vector<std::string> descriptions = describe(lines, entries, names);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HostDirEntry& e = entries[i];
        if (e.kind == ENTRY_LINK)
            ++v.counts.links;
        if (e.kind != ENTRY_FILE)
            continue;
        ScanEntry s{};
        set_name(&s.rec, names[i]);
        bool clamped = false;
        DosStamp stamp = dos_stamp(e.mtime, &clamped);
        v.counts.clamped += clamped;
        s.rec.date = stamp.date;
        s.rec.time = stamp.time;
        s.rec.size = capped_size(e.size, v.counts);
        s.rec.parent = static_cast<uint16_t>(here);
        s.member = false;
        std::string description = descriptions[i];
        const unsigned index = static_cast<unsigned>(v.files.size());
        v.files.push_back(std::move(s));
        ++v.counts.files;
        if (extract_wanted(names[i].ext)) {
            std::string library_comment = add_members(w, host_join(path, e.name), index);
            if (description.empty())
                description = library_comment;
        }
        v.files[index].comment = file_comment(e.name, shortened[i], description);
        if (too_many(w))
            return false;
        if (++w.since_progress >= PROGRESS_EVERY) {
            if (abandoned(w))
                return false;
            show_progress(w);
        }
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HostDirEntry& e = entries[i];
        if (e.kind != ENTRY_DIR)
            continue;
        if (abandoned(w))
            return false;
        const std::string sub_path = host_join(path, e.name);
        std::string sub_dos = dos_path + "\\" + names[i].name;
        if (names[i].ext[0])
            sub_dos += std::string(".") + names[i].ext;
        if (sub_dos.size() > SUBDIR_PATH_MAX) {
            ++v.counts.too_deep;
            note(w, "Subdirectory path longer than 64 characters, not catalogued: %s", sub_path);
            continue;
        }
        if (e.device != w.device) {
            ++v.counts.other_fs;
            note(w, "Another file system is mounted at %s, not entered", sub_path);
            continue;
        }
        std::vector<HostDirEntry> sub_entries;
        if (host_read_dir(sub_path, &sub_entries) != 0) {
            ++v.counts.unreadable;
            note(w, "Unable to read directory %s (%s), skipped", sub_path, host_error_text());
            continue;
        }
        v.subdirs.push_back(sub_dos);
        const unsigned sub = static_cast<unsigned>(v.subdirs.size());
        show_progress(w);
        if (!scan_directory(w, sub_path, sub_dos, sub, sub_entries))
            return false;
    }
    return true;
}

}  // namespace

std::vector<Description> parse_descriptions(const std::string& text)
{
    std::vector<Description> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        line = line.substr(0, line.find('\x04'));
        std::string name, rest;
        if (!line.empty() && line[0] == '"') {
            std::size_t close = line.find('"', 1);
            if (close == std::string::npos)
                continue;
            name = line.substr(1, close - 1);
            rest = line.substr(close + 1);
        } else {
            std::size_t blank = line.find_first_of(" \t");
            if (blank == std::string::npos)
                continue;
            name = line.substr(0, blank);
            rest = line.substr(blank);
        }
        std::string description = trimmed(rest);
        if (!name.empty() && !description.empty())
            found.push_back({name, comment_text(description, COMMENT_MAX)});
    }
    return found;
}

std::string volume_label(const std::string& root, const char* given)
{
    std::string name = given && given[0] ? std::string(given) : host_fs_label(root);
    if (name.empty())
        name = host_base_name(root);
    if (name.empty())
        name = "ROOT";
    std::string label = upper(comment_text(name, 11));
    label.resize(11, ' ');
    return label;
}

ScanResult scan_tree(const std::string& root, const std::string& label, unsigned room,
                     ScannedVolume* out)
{
    *out = ScannedVolume{};
    Walk w{out, 0, room};
    std::vector<HostDirEntry> entries;
    if (host_dir_device(root, &w.device) != 0 || host_read_dir(root, &entries) != 0) {
        message_f(MSG_PLAIN, "Unable to read directory %s (%s)", shown_name(root).c_str(), host_error_text());
        return SCAN_FAILED;
    }

    VolumeRecord& vol = out->volume;
    std::memset(&vol, 0, sizeof vol);
    std::memcpy(vol.label, label.data(), std::min<std::size_t>(label.size(), 11));
    std::uint64_t total = 0, free = 0;
    if (host_fs_space(root, &total, &free) == 0) {
        out->space_capped = total > 0xFFFFFFFFu || free > 0xFFFFFFFFu;
        vol.total_bytes = static_cast<uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
        vol.free_bytes = static_cast<uint32_t>(std::min<std::uint64_t>(free, 0xFFFFFFFFu));
    }
    HostDate today = host_date();
    vol.date_indexed = dos_date_word(today.year, today.month, today.day);
    vol.bootable = 'N';

    show_progress(w);
    // A directory given through a link is scanned; links inside it are not.
    const std::string start = root.size() > 1 && root.back() == '/' ? root : root + "/";
    scan_directory(w, start, "", 0, entries);
    if (w.progress_shown) {
        show_progress(w);
        out_newline();
    }
    vol.file_count = static_cast<uint16_t>(std::min<std::size_t>(out->counts.files, 0xFFFF));
    vol.subdir_count = static_cast<uint16_t>(std::min<std::size_t>(out->subdirs.size(), 0xFFFF));
    return w.result;
}
