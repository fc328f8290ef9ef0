// DOS names for host names, DOS dates for host moments, comment text.
//
// A short name is made the way DOS made them for long names: blanks and
// points are dropped from the part before the last point, every other
// character a DOS name cannot hold becomes "_", the first characters are
// kept and "~N" appended, N the lowest number free in the directory; the
// extension is the first three characters after the last point, cleaned
// the same way.
#include "deckscan/names.h"

#include <cstring>

#include "common/host/host.h"

namespace {

// Characters a DOS name may hold besides letters and digits.
bool dos_char(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c < 0x80 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

char upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// One name part cleaned for a short name: blanks and points dropped, each
// character DOS cannot hold (a multi-byte sequence counts as one) as "_".
std::string clean(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '.')
            continue;
        if (dos_char(c)) {
            out += upper(c);
        } else {
            out += '_';
            if (c >= 0xC0)  // the rest of a multi-byte character
                while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                    ++i;
        }
    }
    return out;
}

std::string key(const DosName& n)
{
    std::string k = n.name;
    k += '.';
    k += n.ext;
    return k;
}

void set(DosName* out, const std::string& name, const std::string& ext)
{
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->name, name.data(), name.size() < 8 ? name.size() : 8);
    std::memcpy(out->ext, ext.data(), ext.size() < 3 ? ext.size() : 3);
}

}  // namespace

bool dos_name_fits(const std::string& host_name, DosName* out)
{
    std::size_t dot = host_name.find('.');
    std::string name = host_name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : host_name.substr(dot + 1);
    if (name.empty() || name.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string::npos && ext.empty())
        return false;  // "NOTES." is not the name "notes." as written
    for (char& c : name) {
        if (!dos_char(static_cast<unsigned char>(c)))
            return false;
        c = upper(static_cast<unsigned char>(c));
    }
    for (char& c : ext) {
        if (!dos_char(static_cast<unsigned char>(c)))
            return false;
        c = upper(static_cast<unsigned char>(c));
    }
    set(out, name, ext);
    return true;
}

bool DosNamer::claim_fitting(const std::string& host_name, DosName* out)
{
    DosName n;
    if (!dos_name_fits(host_name, &n) || !used_.insert(key(n)).second)
        return false;
    *out = n;
    return true;
}

DosName DosNamer::make_short(const std::string& host_name)
{
    // The last point starts the extension, unless it is the first character.
    std::size_t dot = host_name.rfind('.');
    if (dot == 0)
        dot = std::string::npos;
    std::string base = clean(host_name.substr(0, dot));
    std::string ext = dot == std::string::npos ? "" : clean(host_name.substr(dot + 1));
    if (ext.size() > 3)
        ext.resize(3);
    if (base.empty())
        base = "_";
    // Names that share their first six characters count on together, so a
    // directory of thousands of similar names is named in one pass.
    unsigned& n = next_[base.substr(0, 6) + '.' + ext];
    DosName out;
    for (;;) {
        ++n;
        std::string tail = "~" + std::to_string(n);
        std::size_t keep = 8 - tail.size();
        set(&out, base.substr(0, keep) + tail, ext);
        if (used_.insert(key(out)).second)
            return out;
    }
}

DosName DosNamer::assign(const std::string& host_name, bool* shortened)
{
    DosName out;
    *shortened = !claim_fitting(host_name, &out);
    if (*shortened)
        out = make_short(host_name);
    return out;
}

std::string comment_text(const std::string& s, std::size_t max)
{
    std::string out;
    for (std::size_t i = 0; i < s.size() && out.size() < max; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        out += '_';
        if (c >= 0xC0)
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return out;
}

std::string shown_name(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a UTF-8 sequence from its lead byte, and the least
        // code point it may encode (a longer form than needed is not
        // well-formed).
        std::size_t n = 0;
        unsigned long code = 0, least = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2, code = c & 0x1Fu, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3, code = c & 0x0Fu, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4, code = c & 0x07u, least = 0x10000;
        }
        std::size_t k = 1;
        while (n && k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80)
            code = code << 6 | (static_cast<unsigned char>(s[i + k++]) & 0x3Fu);
        const bool well_formed = n && k == n && code >= least && code <= 0x10FFFF &&
                                 !(code >= 0xD800 && code <= 0xDFFF) && code >= 0xA0;
        if (well_formed) {
            out.append(s, i, n);
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

uint16_t dos_date_word(int year, int month, int day)
{
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

uint16_t dos_time_word(int hour, int minute, int second)
{
    return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

DosStamp dos_stamp(std::int64_t t, bool* clamped)
{
    HostLocalTime lt = host_local_time(t);
    if (lt.year < 1980) {
        *clamped = true;
        return {dos_date_word(1980, 1, 1), dos_time_word(0, 0, 0)};
    }
    if (lt.year > 2107) {
        *clamped = true;
        return {dos_date_word(2107, 12, 31), dos_time_word(23, 59, 58)};
    }
    *clamped = false;
    return {dos_date_word(lt.year, lt.month, lt.day), dos_time_word(lt.hour, lt.minute, lt.second)};
}
