// Readers of library files. They read the directory of an archive and never
// unpack a member, with one exception: with comments wanted, the first line
// of a FILE_ID.DIZ member is read (in memory) where the format allows it.
//
// ZIP and LHarc (LZH, LZS) archives are read with libarchive, which gives
// each member's name, size and modification time; the time it gives as a
// moment is turned back into the DOS date and time in local time, as the
// archivers made it. libarchive has no call for the ZIP archive comment, so
// that comes from the end-of-central-directory record read here. libarchive
// also unpacks a FILE_ID.DIZ member into memory (never onto a disk); in the
// other formats it is read only when it was stored unpacked.
//
// ARC (also ARK, PAK, PKA): a chain of headers, each followed by the
// member's packed bytes; the chain ends with the two bytes 1Ah 00h.
//   offset size meaning
//   0      1    1Ah
//   1      1    method: 0 end of archive, 1 stored (old header), 30 a
//               subdirectory (ARC 6; its members are inside its packed bytes)
//   2      13   name, "NAME.EXT" and NUL
//   15     4    packed size
//   19     2    DOS date
//   21     2    DOS time
//   23     2    CRC-16
//   25     4    original size (not in method 1 headers, whose header ends at 25)
//
// LBR (CP/M library): 128-byte sectors; the directory starts the file, in
// 32-byte entries, and its first entry describes the directory itself
// (status 0, blank name, index 0, length = sectors of the directory).
//   offset size meaning
//   0      1    status: 00h in use, FEh deleted, FFh unused
//   1      8    name, blank-padded (bit 7 may carry CP/M attributes)
//   9      3    extension
//   12     2    index: first sector of the member
//   14     2    length in sectors
//   16     2    CRC
//   18     2    creation date, days since 31 Dec 1977 (0: none)
//   20     2    change date, likewise
//   22     2    creation time, DOS format
//   24     2    change time, DOS format
//   26     1    pad count: unused bytes of the last sector
//   27     5    unused
//
// ZOO: a header, then a chain of directory entries linked by file offsets.
//   header: 0 text (20), 20 tag FDC4A7DCh (4), 24 offset of the first entry
//   (4), 28 minus that offset (4), 32 version (2) ...
//   entry:  0 tag (4), 4 type 1 or 2 (1), 5 method, 0 stored (1), 6 offset
//   of the next entry, 0 in the last (empty) entry (4), 10 offset of the
//   data (4), 14 DOS date (2), 16 DOS time (2), 18 CRC (2), 20 original size
//   (4), 24 packed size (4), 28 version (2), 30 deleted (1), 31 structure (1),
//   32 comment offset (4), 36 comment size (2), 38 name "NAME.EXT" (13);
//   type 2 adds 51 length of the variable part (2), 53 time zone (1), 54 CRC
//   (2), then the variable part: 56 name length (1), 57 directory length
//   (1), 58 long name, then the directory name, ...
#include "deckscan/archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "deckscan/names.h"

namespace {

const char* const DIZ_NAME = "FILE_ID.DIZ";
enum { DIZ_READ_MAX = 4096 };

uint16_t word_at(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t long_at(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool read_exact(ArchiveBytes& bytes, std::uint64_t offset, void* buf, std::size_t n)
{
    return offset <= bytes.size() && bytes.size() - offset >= n && bytes.read_at(offset, buf, n) == n;
}

// Damaged when the bytes end early, unreadable when reading them failed.
ListingStatus short_read(ArchiveBytes& bytes)
{
    return bytes.failed() ? LISTING_UNREADABLE : LISTING_DAMAGED;
}

bool is_diz(const std::string& name)
{
    if (name.size() != std::strlen(DIZ_NAME))
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]) != DIZ_NAME[i])
            return false;
    return true;
}

// The first line of a text that holds something: control characters and
// those with bit 7 set (the box drawings of many descriptions) count as
// blanks; the text ends at a Ctrl-Z.
std::string first_line(const char* text, std::size_t n)
{
    std::string line;
    for (std::size_t i = 0; i <= n; ++i) {
        unsigned char c = i < n ? static_cast<unsigned char>(text[i]) : '\n';
        if (c == 0x1A)
            c = '\n';
        if (c == '\n' || c == '\r') {
            std::size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos) {
                std::size_t last = line.find_last_not_of(' ');
                return comment_text(line.substr(first, last - first + 1), COMMENT_MAX);
            }
            line.clear();
            if (i < n && text[i] == 0x1A)
                break;
            continue;
        }
        line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    return {};
}

// A member as the archive names it, before it gets its DOS name.
struct RawMember {
    std::string name;  // without any directory
    uint32_t size;
    uint16_t date, time;
};

// The part of a stored path after its last separator.
std::string base_of(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// DOS names for the members: those that fit first, so that a short name
// never takes the name of a member that has it as its own.
void name_members(const std::vector<RawMember>& raw, ArchiveListing* out)
{
    DosNamer namer;
    std::vector<DosName> names(raw.size());
    std::vector<bool> fitted(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        fitted[i] = namer.claim_fitting(raw[i].name, &names[i]);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!fitted[i])
            names[i] = namer.make_short(raw[i].name);
        ArchiveMember m;
        std::memcpy(m.name, names[i].name, sizeof m.name);
        std::memcpy(m.ext, names[i].ext, sizeof m.ext);
        m.size = raw[i].size;
        m.date = raw[i].date;
        m.time = raw[i].time;
        if (!fitted[i])
            m.long_name = comment_text(raw[i].name, NAME_COMMENT_MAX);
        out->members.push_back(m);
    }
}

// The first line of a member stored unpacked at offset, size bytes long.
std::string stored_diz(ArchiveBytes& bytes, std::uint64_t offset, std::uint64_t size)
{
    char text[DIZ_READ_MAX];
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof text));
    if (!read_exact(bytes, offset, text, n))
        return {};
    return first_line(text, n);
}

// ---- ARC ----

enum { ARC_MARK = 0x1A, ARC_END = 0, ARC_OLD_STORED = 1, ARC_STORED = 2, ARC_SUBDIR = 30,
       ARC_NAME = 13, ARC_OLD_HEADER = 25, ARC_HEADER = 29 };

ListingStatus read_arc(ArchiveBytes& bytes, bool want_comment, ArchiveListing* out)
{
    std::vector<RawMember> raw;
    std::string diz;
    std::uint64_t pos = 0;
    unsigned char h[ARC_HEADER];
    for (;;) {
        if (pos == bytes.size() && pos > 0)
            break;  // some archivers leave out the end mark
        if (!read_exact(bytes, pos, h, 2))
            return short_read(bytes);
        if (h[0] != ARC_MARK)
            return LISTING_DAMAGED;
        const int method = h[1];
        if (method == ARC_END)
            break;
        const std::size_t header = method == ARC_OLD_STORED ? ARC_OLD_HEADER : ARC_HEADER;
        if (!read_exact(bytes, pos, h, header))
            return short_read(bytes);
        char name[ARC_NAME + 1] = {};
        std::memcpy(name, h + 2, ARC_NAME);
        const uint32_t packed = long_at(h + 15);
        const uint32_t size = method == ARC_OLD_STORED ? packed : long_at(h + 25);
        const std::uint64_t data = pos + header;
        if (bytes.size() - data < packed)
            return LISTING_DAMAGED;
        if (method != ARC_SUBDIR && name[0]) {
            raw.push_back({name, size, word_at(h + 19), word_at(h + 21)});
            if (want_comment && diz.empty() && is_diz(name) &&
                (method == ARC_STORED || method == ARC_OLD_STORED))
                diz = stored_diz(bytes, data, packed);
        }
        pos = data + packed;
    }
    name_members(raw, out);
    out->comment = diz;
    return LISTING_OK;
}

// ---- LBR ----

enum { LBR_SECTOR = 128, LBR_ENTRY = 32, LBR_ACTIVE = 0 };

// A CP/M date (day 1 is 1 January 1978) as year, month, day.
void cpm_day(unsigned days, int* year, int* month, int* day)
{
    // Days since 1 March of year 0 of the proleptic calendar (1 January
    // 1978 is day 722390), then back to year, month and day.
    const long z = static_cast<long>(days) - 1 + 722390;
    const long era = z / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

ListingStatus read_lbr(ArchiveBytes& bytes, bool want_comment, ArchiveListing* out)
{
    unsigned char e[LBR_ENTRY];
    if (!read_exact(bytes, 0, e, LBR_ENTRY))
        return short_read(bytes);
    const uint16_t dir_sectors = word_at(e + 14);
    for (int i = 1; i <= 11; ++i)
        if (e[i] != ' ')
            return LISTING_DAMAGED;
    if (e[0] != LBR_ACTIVE || word_at(e + 12) != 0 || dir_sectors == 0)
        return LISTING_DAMAGED;
    const std::uint64_t dir_bytes = static_cast<std::uint64_t>(dir_sectors) * LBR_SECTOR;
    if (dir_bytes > bytes.size())
        return LISTING_DAMAGED;

    std::vector<RawMember> raw;
    std::string diz;
    for (std::uint64_t pos = LBR_ENTRY; pos < dir_bytes; pos += LBR_ENTRY) {
        if (!read_exact(bytes, pos, e, LBR_ENTRY))
            return short_read(bytes);
        if (e[0] != LBR_ACTIVE)
            continue;
        std::string name, ext;
        for (int i = 1; i <= 8; ++i)
            name += static_cast<char>(e[i] & 0x7F);
        for (int i = 9; i <= 11; ++i)
            ext += static_cast<char>(e[i] & 0x7F);
        name.erase(name.find_last_not_of(' ') + 1);
        ext.erase(ext.find_last_not_of(' ') + 1);
        const std::uint64_t start = static_cast<std::uint64_t>(word_at(e + 12)) * LBR_SECTOR;
        const uint16_t sectors = word_at(e + 14);
        const unsigned pad = e[26] < LBR_SECTOR ? e[26] : 0;
        std::uint64_t size = static_cast<std::uint64_t>(sectors) * LBR_SECTOR;
        size = size > pad ? size - pad : 0;
        if (start < dir_bytes && sectors > 0)
            return LISTING_DAMAGED;  // a member inside the directory
        if (start > bytes.size() || bytes.size() - start < size)
            return LISTING_DAMAGED;
        const uint16_t days = word_at(e + 20) ? word_at(e + 20) : word_at(e + 18);
        const uint16_t time = word_at(e + 20) ? word_at(e + 24) : word_at(e + 22);
        RawMember m{ext.empty() ? name : name + "." + ext, static_cast<uint32_t>(size), 0, 0};
        if (days) {
            int y, mo, d;
            cpm_day(days, &y, &mo, &d);
            if (y < 1980) {
                ++out->clamped;
                m.date = dos_date_word(1980, 1, 1);
            } else if (y > 2107) {
                ++out->clamped;
                m.date = dos_date_word(2107, 12, 31);
                m.time = dos_time_word(23, 59, 58);
            } else {
                m.date = dos_date_word(y, mo, d);
                m.time = time;
            }
        }
        if (m.name.empty())
            continue;  // an entry in use without a name names nothing
        raw.push_back(m);
        if (want_comment && diz.empty() && is_diz(m.name))
            diz = stored_diz(bytes, start, size);
    }
    name_members(raw, out);
    out->comment = diz;
    return LISTING_OK;
}

// ---- ZOO ----

enum : uint32_t { ZOO_TAG = 0xFDC4A7DCu };
enum { ZOO_HEADER = 34, ZOO_ENTRY = 51, ZOO_ENTRY_LONG = 56, ZOO_NAME = 13 };

ListingStatus read_zoo(ArchiveBytes& bytes, bool want_comment, ArchiveListing* out)
{
    unsigned char h[ZOO_ENTRY_LONG + 2];
    if (!read_exact(bytes, 0, h, ZOO_HEADER))
        return short_read(bytes);
    if (long_at(h + 20) != ZOO_TAG)
        return LISTING_DAMAGED;
    const uint32_t start = long_at(h + 24);
    if (static_cast<uint32_t>(0u - start) != long_at(h + 28))
        return LISTING_DAMAGED;

    std::vector<RawMember> raw;
    std::string diz;
    std::uint64_t pos = start;
    for (;;) {
        if (!read_exact(bytes, pos, h, ZOO_ENTRY))
            return short_read(bytes);
        if (long_at(h) != ZOO_TAG)
            return LISTING_DAMAGED;
        const uint32_t next = long_at(h + 6);
        if (next == 0)
            break;  // the empty entry that ends the chain
        if (next <= pos)
            return LISTING_DAMAGED;  // the chain only goes forward
        const uint32_t data = long_at(h + 10);
        const uint32_t size = long_at(h + 20);
        const uint32_t packed = long_at(h + 24);
        if (data > bytes.size() || bytes.size() - data < packed)
            return LISTING_DAMAGED;
        char short_name[ZOO_NAME + 1] = {};
        std::memcpy(short_name, h + 38, ZOO_NAME);
        std::string name = short_name;
        if (h[4] == 2) {
            if (!read_exact(bytes, pos, h, ZOO_ENTRY_LONG + 2))
                return short_read(bytes);
            const unsigned var_len = word_at(h + 51);
            const unsigned name_len = h[56];
            if (var_len >= 2 && name_len > 0 && name_len + 2 <= var_len) {
                std::string long_name(name_len, '\0');
                if (!read_exact(bytes, pos + ZOO_ENTRY_LONG + 2, long_name.data(), name_len))
                    return short_read(bytes);
                long_name.resize(std::strlen(long_name.c_str()));
                if (!long_name.empty())
                    name = long_name;
            }
        }
        const bool deleted = h[30] != 0;
        if (!deleted && !name.empty()) {
            raw.push_back({name, size, word_at(h + 14), word_at(h + 16)});
            if (want_comment && diz.empty() && is_diz(name) && h[5] == 0)
                diz = stored_diz(bytes, data, packed);
        }
        pos = next;
    }
    name_members(raw, out);
    out->comment = diz;
    return LISTING_OK;
}

// ---- ZIP comment ----

enum : uint32_t { ZIP_END_SIGNATURE = 0x06054B50u };
enum { ZIP_END = 22, ZIP_COMMENT_MAX = 0xFFFF };

// The archive comment from the end-of-central-directory record, which lies
// within the last 22 + 65535 bytes.
std::string zip_comment(ArchiveBytes& bytes)
{
    const std::uint64_t size = bytes.size();
    if (size < ZIP_END)
        return {};
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, ZIP_END + ZIP_COMMENT_MAX));
    std::vector<unsigned char> buf(tail);
    if (!read_exact(bytes, size - tail, buf.data(), tail))
        return {};
    for (std::size_t i = tail - ZIP_END + 1; i-- > 0;) {
        if (long_at(&buf[i]) != ZIP_END_SIGNATURE)
            continue;
        const std::size_t length = word_at(&buf[i + 20]);
        if (i + ZIP_END + length > tail)
            continue;  // a signature inside a comment, not the record
        return first_line(reinterpret_cast<const char*>(&buf[i + ZIP_END]), length);
    }
    return {};
}

// ---- libarchive: ZIP and LHarc ----

// libarchive reads the archive bytes through these callbacks, so that files
// and bytes in memory go the same way.
struct LaSource {
    ArchiveBytes* bytes;
    std::uint64_t pos;
    std::vector<unsigned char> buf;
};

la_ssize_t la_read(struct archive* a, void* data, const void** out)
{
    LaSource* s = static_cast<LaSource*>(data);
    std::size_t n = s->pos < s->bytes->size() ? s->bytes->read_at(s->pos, s->buf.data(), s->buf.size()) : 0;
    if (n == 0 && s->bytes->failed()) {
        archive_set_error(a, EIO, "read error");
        return -1;
    }
    s->pos += n;
    *out = s->buf.data();
    return static_cast<la_ssize_t>(n);
}

la_int64_t la_seek(struct archive*, void* data, la_int64_t offset, int whence)
{
    LaSource* s = static_cast<LaSource*>(data);
    const la_int64_t size = static_cast<la_int64_t>(s->bytes->size());
    la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(s->pos) : size;
    la_int64_t to = base + offset;
    if (to < 0)
        return ARCHIVE_FATAL;
    s->pos = static_cast<std::uint64_t>(std::min(to, size));
    return static_cast<la_int64_t>(s->pos);
}

la_int64_t la_skip(struct archive*, void* data, la_int64_t request)
{
    LaSource* s = static_cast<LaSource*>(data);
    if (request <= 0)
        return 0;
    const std::uint64_t left = s->bytes->size() - std::min(s->pos, s->bytes->size());
    const std::uint64_t skip = std::min<std::uint64_t>(static_cast<std::uint64_t>(request), left);
    s->pos += skip;
    return static_cast<la_int64_t>(skip);
}

struct ArchiveCloser {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

ListingStatus read_with_libarchive(ArchiveKind kind, ArchiveBytes& bytes, bool want_comment,
                                   ArchiveListing* out)
{
    std::unique_ptr<struct archive, ArchiveCloser> a(archive_read_new());
    if (!a)
        return LISTING_UNREADABLE;
    if (kind == KIND_ZIP)
        archive_read_support_format_zip(a.get());
    else
        archive_read_support_format_lha(a.get());
    LaSource source{&bytes, 0, std::vector<unsigned char>(64 * 1024)};
    archive_read_set_callback_data(a.get(), &source);
    archive_read_set_read_callback(a.get(), la_read);
    archive_read_set_seek_callback(a.get(), la_seek);
    archive_read_set_skip_callback(a.get(), la_skip);
    if (archive_read_open1(a.get()) != ARCHIVE_OK)
        return bytes.failed() ? LISTING_UNREADABLE : LISTING_DAMAGED;

    std::vector<RawMember> raw;
    std::string diz;
    for (;;) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return bytes.failed() ? LISTING_UNREADABLE : LISTING_DAMAGED;
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        const char* path = archive_entry_pathname(entry);
        if (!path)
            path = archive_entry_pathname_utf8(entry);
        std::string name = base_of(path ? path : "");
        if (name.empty())
            continue;
        RawMember m{name, 0, 0, 0};
        if (archive_entry_size_is_set(entry)) {
            la_int64_t size = archive_entry_size(entry);
            m.size = size < 0 ? 0 : size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
        }
        if (archive_entry_mtime_is_set(entry)) {
            bool clamped = false;
            DosStamp s = dos_stamp(archive_entry_mtime(entry), &clamped);
            m.date = s.date;
            m.time = s.time;
            out->clamped += clamped;
        }
        raw.push_back(m);
        if (want_comment && diz.empty() && is_diz(name)) {
            char text[DIZ_READ_MAX];
            la_ssize_t n = archive_read_data(a.get(), text, sizeof text);
            if (n > 0)
                diz = first_line(text, static_cast<std::size_t>(n));
        }
    }
    name_members(raw, out);
    out->comment = !diz.empty() ? diz : kind == KIND_ZIP && want_comment ? zip_comment(bytes) : "";
    return LISTING_OK;
}

// An archive file read at any offset.
class FileBytes : public ArchiveBytes {
public:
    FileBytes(HostFile* f, std::uint64_t size) : f_(f), size_(size) {}
    ~FileBytes() override { host_close(f_); }
    std::uint64_t size() const override { return size_; }
    std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override
    {
        if (host_seek(f_, static_cast<long>(offset)) != 0) {
            failed_ = true;
            return 0;
        }
        std::size_t got = host_read(f_, buf, n);
        if (got < n && host_error(f_))
            failed_ = true;
        return got;
    }
    bool failed() const override { return failed_; }

private:
    HostFile* f_;
    std::uint64_t size_;
    bool failed_ = false;
};

}  // namespace

std::size_t MemoryBytes::read_at(std::uint64_t offset, void* buf, std::size_t n)
{
    if (offset >= size_)
        return 0;
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    std::memcpy(buf, data_ + offset, k);
    return k;
}

ArchiveKind archive_kind(const char* ext)
{
    static const struct {
        const char* ext;
        ArchiveKind kind;
    } kinds[] = {
        {"ARC", KIND_ARC}, {"ARK", KIND_ARC}, {"PAK", KIND_ARC}, {"PKA", KIND_ARC},
        {"LBR", KIND_LBR}, {"LZH", KIND_LZH}, {"LZS", KIND_LZH}, {"ZIP", KIND_ZIP},
        {"ZOO", KIND_ZOO},
    };
    for (const auto& k : kinds)
        if (std::strcmp(ext, k.ext) == 0)
            return k.kind;
    return KIND_NONE;
}

ListingStatus read_archive(ArchiveKind kind, ArchiveBytes& bytes, bool want_comment,
                           ArchiveListing* out)
{
    out->members.clear();
    out->comment.clear();
    out->clamped = 0;
    switch (kind) {
    case KIND_ARC:
        return read_arc(bytes, want_comment, out);
    case KIND_LBR:
        return read_lbr(bytes, want_comment, out);
    case KIND_ZOO:
        return read_zoo(bytes, want_comment, out);
    case KIND_LZH:
    case KIND_ZIP:
        return read_with_libarchive(kind, bytes, want_comment, out);
    case KIND_NONE:
        break;
    }
    return LISTING_DAMAGED;
}

ListingStatus read_archive_file(ArchiveKind kind, const std::string& path, bool want_comment,
                                ArchiveListing* out)
{
    HostFile* f = host_open_native(path);
    if (!f)
        return LISTING_UNREADABLE;
    // The size as the file has it now, not as the directory listing had it.
    std::uint64_t size = 0;
    if (host_seek_end(f, &size) != 0) {
        host_close(f);
        return LISTING_UNREADABLE;
    }
    FileBytes bytes(f, size);
    return read_archive(kind, bytes, want_comment, out);
}
