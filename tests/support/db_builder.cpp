/*
 * Writes the suite's database and configuration fixtures byte by byte, using small helpers for
 * little-endian words and LF-ended lines. DbBuilder collects volumes, subdirectory records and
 * file records in any order of calls. Its bytes() lays them out as the header counts, the volume
 * records, the subdirectory lines, the file records and then any appended raw bytes. Its offset
 * methods recompute that same layout, so a test can find one field and damage it. ConfigBuilder
 * keeps every configuration field as a public member that tests may set directly, and its bytes()
 * writes them in the fixed section order that its offset methods give.
 */
#include "tests/support/db_builder.h"

namespace {

// Writes the low 16 bits of w, low byte first, so 0x1234 gives 0x34 then 0x12; any higher bits are
// dropped.
void put_word(std::string& out, unsigned w)
{
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>((w >> 8) & 0xFF);
}

// Writes the low word first, so the default volume total 1457664 (0x00163E00) comes out as the
// bytes 00 3E 16 00.
void put_long(std::string& out, uint32_t v)
{
    put_word(out, v & 0xFFFF);
    put_word(out, v >> 16);
}

// Lines end in a bare LF with no CR, as the readers expect.
void put_line(std::string& out, const std::string& s)
{
    out += s;
    out += '\n';
}

// A fixed field: the text cut to size and padded with fill.
void put_field(std::string& out, const std::string& s, std::size_t size, char fill)
{
    // Text longer than the field loses its tail, so "LONGVOLUMENAME" in an 11-byte label becomes
    // "LONGVOLUMEN"; shorter text is filled out to exactly size bytes.
    std::string f = s.substr(0, size);
    f.resize(size, fill);
    out += f;
}

}  // namespace

// Packs year minus 1980 into bits 9-15, the month into bits 5-8 and the day into bits 0-4, with no
// range check; 2026-12-12 gives 46<<9 | 12<<5 | 12 = 23948.
uint16_t dos_date(int year, int month, int day)
{
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds are stored halved, so an odd second is rounded down; 10:00:31 gives 10<<11 | 0<<5 | 15 =
// 20495.
uint16_t dos_time(int hour, int minute, int second)
{
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// ---------------------------------------------------------------- database

DbBuilder& DbBuilder::magic(const std::string& line)
{
    magic_ = line;
    return *this;
}

DbBuilder& DbBuilder::version(const std::string& text)
{
    version_ = text;
    return *this;
}

// Any version starting with '1' drops the category byte in both bytes() and file_offset().
DbBuilder& DbBuilder::release1() { return version("1.00"); }

DbBuilder& DbBuilder::volume(const std::string& label, uint32_t total, uint32_t free,
                             uint16_t files, uint16_t subdirs, uint16_t date, char bootable)
{
    volumes_.push_back(Volume{label, total, free, files, subdirs, date, bootable});
    return *this;
}

DbBuilder& DbBuilder::no_root()
{
    // Only the first record is tested, so once the default entry is gone a further call removes
    // nothing unless the new first path is also "Root".
    if (!subdirs_.empty() && subdirs_.front().second == "Root")
        subdirs_.erase(subdirs_.begin());
    return *this;
}

DbBuilder& DbBuilder::subdir(uint16_t volume, const std::string& path)
{
    subdirs_.emplace_back(volume, path);
    return *this;
}

DbBuilder& DbBuilder::file(const std::string& name, const std::string& ext, uint16_t date,
                           uint16_t time, uint32_t size, uint16_t volume, uint16_t parent,
                           const char* comment, const char* category)
{
    // The current marker bytes are copied into the record, so markers() affects only files added
    // after it. A null comment or category clears its has_ flag and stores an empty string.
    files_.push_back(File{name, ext, date, time, size, volume, parent, comment != nullptr,
                          category != nullptr, comment ? comment : "", category ? category : "",
                          comment_marker_, category_marker_});
    return *this;
}

DbBuilder& DbBuilder::markers(char comment, char category)
{
    comment_marker_ = comment;
    category_marker_ = category;
    return *this;
}

DbBuilder& DbBuilder::counts(unsigned nv, unsigned ns, unsigned nf)
{
    // The stored counts replace the vector sizes only in the header; the records written are still
    // those added, so a test can make the header disagree with the body.
    counts_given_ = true;
    nv_ = nv;
    ns_ = ns;
    nf_ = nf;
    return *this;
}

DbBuilder& DbBuilder::append(const std::string& raw)
{
    // These bytes follow the last file record and are counted nowhere, so file_offset(file count)
    // still points to where they begin.
    tail_ += raw;
    return *this;
}

std::string DbBuilder::header(std::size_t* files_start) const
{
    std::string out;
    // The order is magic line, version line, three count words, the volume records, then the
    // subdirectory lines; counts_offset and volume_offset assume this order.
    put_line(out, magic_);
    put_line(out, version_);
    put_word(out, counts_given_ ? nv_ : static_cast<unsigned>(volumes_.size()));
    put_word(out, counts_given_ ? ns_ : static_cast<unsigned>(subdirs_.size()));
    put_word(out, counts_given_ ? nf_ : static_cast<unsigned>(files_.size()));
    for (const Volume& v : volumes_) {
        // Each volume record takes 11 + 4 + 4 + 2 + 2 + 2 + 1 = 26 bytes, the stride that
        // volume_offset uses.
        put_field(out, v.label, 11, ' ');
        put_long(out, v.total);
        put_long(out, v.free);
        put_word(out, v.files);
        put_word(out, v.subdirs);
        put_word(out, v.date);
        out += v.bootable;
    }
    for (const auto& [volume, path] : subdirs_) {
        put_word(out, volume);
        put_line(out, path);
    }
    *files_start = out.size();
    return out;
}

std::string DbBuilder::bytes() const
{
    std::size_t start;
    std::string out = header(&start);
    // Category markers are written unless the version starts with '1'; an empty version is treated
    // as a later release.
    const bool categories = version_.empty() || version_[0] != '1';
    for (const File& f : files_) {
        put_field(out, f.name, 9, '\0');
        put_field(out, f.ext, 4, '\0');
        put_word(out, f.date);
        put_word(out, f.time);
        put_long(out, f.size);
        put_word(out, f.volume);
        put_word(out, f.parent);
        // A missing comment or category is a single blank byte with no line. A present one is the
        // marker byte, the text and an LF. With version "3.00", a comment "hi" and no category, a
        // record takes 25 + 1 + 3 + 1 = 30 bytes.
        if (f.has_comment) {
            out += f.comment_marker;
            put_line(out, f.comment);
        } else {
            out += ' ';
        }
        if (categories) {
            if (f.has_category) {
                out += f.category_marker;
                put_line(out, f.category);
            } else {
                out += ' ';
            }
        }
    }
    return out + tail_;
}

std::size_t DbBuilder::counts_offset(int k) const
{
    // The magic and version lines each add one byte for their LF. With the defaults, count word k
    // lies at 9 + 5 + 2k, so nf is at 18.
    return magic_.size() + 1 + version_.size() + 1 + 2 * static_cast<std::size_t>(k);
}

std::size_t DbBuilder::volume_offset(std::size_t i) const
{
    // Volume records begin right after the three count words; with the defaults, volume 1 lies at
    // 20 + 26 = 46.
    return counts_offset(3) + 26 * i;
}

std::size_t DbBuilder::file_offset(std::size_t i) const
{
    std::size_t start;
    // The header is rebuilt here only to learn where the file records start.
    header(&start);
    const bool categories = version_.empty() || version_[0] != '1';
    // The loop stops at the file count, so any larger i gives the end of the records, which is
    // where append() bytes begin.
    for (std::size_t k = 0; k < i && k < files_.size(); ++k) {
        const File& f = files_[k];
        // Each record adds its 25 fixed bytes and the comment marker, plus the text and LF when
        // there is a comment, mirroring bytes().
        start += RECORD_BYTES + 1 + (f.has_comment ? f.comment.size() + 1 : 0);
        if (categories)
            start += 1 + (f.has_category ? f.category.size() + 1 : 0);
    }
    return start;
}

// ---------------------------------------------------------------- configuration

ConfigBuilder::ConfigBuilder()
{
    // Only Alt+B, G, U and W start with text; the other 22 macros are written as empty lines.
    macro_text['B' - 'A'] = "Business";
    macro_text['G' - 'A'] = "Games";
    macro_text['U' - 'A'] = "Utilities";
    macro_text['W' - 'A'] = "Word Processing";
}

ConfigBuilder& ConfigBuilder::macro(char letter, const std::string& text)
{
    // letter must be 'A'..'Z', because it indexes macro_text directly.
    macro_text[letter - 'A'] = text;
    return *this;
}

ConfigBuilder& ConfigBuilder::limits(uint16_t files, uint16_t volumes, uint16_t subdirs)
{
    max_files = files;
    max_volumes = volumes;
    max_subdirs = subdirs;
    return *this;
}

ConfigBuilder& ConfigBuilder::colour(int item, uint16_t style, uint16_t foreground,
                                     uint16_t background)
{
    // item 0..3 picks one entry in each of the table's three sections; style, foreground and
    // background sit 4 words apart.
    colour_table[item] = style;
    colour_table[4 + item] = foreground;
    colour_table[8 + item] = background;
    return *this;
}

ConfigBuilder& ConfigBuilder::no_exceptions()
{
    // With no exceptions, only the closing LF LF is written, which reads as an empty list.
    exceptions.clear();
    return *this;
}

ConfigBuilder& ConfigBuilder::exception(const std::string& name, const std::string& ext)
{
    exceptions.emplace_back(name, ext);
    return *this;
}

std::size_t ConfigBuilder::flags_offset() const
{
    // Counts the magic line and its LF, the two drive bytes, then one LF-ended line per macro;
    // with the defaults this is 12 + 63 = 75.
    std::size_t n = magic.size() + 1 + 2;
    for (const std::string& m : macro_text)
        n += m.size() + 1;
    return n;
}

std::string ConfigBuilder::bytes() const
{
    auto flag = [](uint16_t v) {
        // 0 and 1 become 'N' and 'Y'; any other value is written as its low byte, so 0x41 gives
        // 'A', for damaged files.
        return v == 0 ? 'N' : v == 1 ? 'Y' : static_cast<char>(v & 0xFF);
    };
    std::string out;
    put_line(out, magic);
    out += drive[0];
    out += drive[1];
    for (const std::string& m : macro_text)
        put_line(out, m);
    for (uint16_t f : {snow_check, raw_wanted, expert_mode, make_bak, lib_comments,
                       pf_ibm_layout, colour_wanted, truncate_lines, one_line, page_pause,
                       print_dup_flag, print_size, print_date, print_time, print_seconds,
                       print_volume, print_subdir, print_lib_name, print_comment,
                       print_category})
        out += flag(f);
    // The nine extraction flags follow the twenty option flags directly. The reserved byte comes
    // next and is written as given, not through flag.
    for (uint16_t e : extract)
        out += flag(e);
    out += reserved_flag;
    // Eleven words, then ten reserved words and twelve colour words, take 22 + 20 + 24 bytes,
    // which gives the +30, +52, +72 and +96 section starts.
    for (uint16_t n : {max_files, max_volumes, max_subdirs, printer_width, page_lines,
                       date_style, left_margin, screen_seg, screen_mode, screen_rows,
                       screen_cols})
        put_word(out, n);
    for (uint16_t w : reserved_words)
        put_word(out, w);
    for (uint16_t c : colour_table)
        put_word(out, c);
    for (const auto& [name, ext] : exceptions) {
        put_line(out, name);
        put_line(out, ext);
    }
    // The final empty name line and empty extension line end the exception list.
    out += "\n\n";
    return out;
}

DbBuilder more_than_one_block(uint16_t date, uint16_t time)
{
    DbBuilder big;
    big.volume("BIG");
    const std::string comment(60, 'c');
    // Each record is 25 + 1 + 61 + 1 = 88 bytes: the fixed fields, the marker, the comment line
    // with its LF, and a blank category byte. So 1500 files make 132000 bytes, more than 65536.
    for (int i = 0; i < 1500; ++i)
        big.file("F" + std::to_string(i), "TXT", date, time, 100, 0, 0, comment.c_str(), nullptr);
    return big;
}

unsigned word_at(const std::string& bytes, std::size_t at)
{
    // Reads two bytes, low byte first; at() throws std::out_of_range when at + 1 lies past the
    // end.
    return static_cast<unsigned char>(bytes.at(at)) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
}
