// Archives made byte by byte, independent of the readers under test: ZIP
// (stored members, an archive comment), LHarc level 0 headers, SEA ARC,
// CP/M LBR and ZOO. Header-only, so the fuzz seeds can use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_builder {

struct Member {
    std::string name;
    std::string data;
    uint16_t date = 0x1ACF;  // 15 Jun 1993
    uint16_t time = 0x73C4;  // 14:30:08
};

inline void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

inline uint32_t crc32(const std::string& data)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

inline uint16_t crc16(const std::string& data)
{
    uint16_t c = 0;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0xA001 : c >> 1;
    }
    return c;
}

// A ZIP of stored members with a central directory and an archive comment.
inline std::string zip(const std::vector<Member>& members, const std::string& comment = "")
{
    std::string out, central;
    for (const Member& m : members) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(m.data);
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        put32(out, 0x04034B50);
        put16(out, 10);  // version needed
        put16(out, 0);   // flags
        put16(out, 0);   // stored
        put16(out, m.time);
        put16(out, m.date);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<unsigned>(m.name.size()));
        put16(out, 0);
        out += m.name + m.data;

        put32(central, 0x02014B50);
        put16(central, 20);  // made by: MS-DOS
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put16(central, m.time);
        put16(central, m.date);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<unsigned>(m.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central += m.name;
    }
    const uint32_t central_at = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(members.size()));
    put16(out, static_cast<unsigned>(members.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_at);
    put16(out, static_cast<unsigned>(comment.size()));
    return out + comment;
}

// An LHarc archive of stored (-lh0-) members with level 0 headers.
inline std::string lzh(const std::vector<Member>& members)
{
    std::string out;
    for (const Member& m : members) {
        std::string h;  // from the method on
        h += "-lh0-";
        put32(h, static_cast<uint32_t>(m.data.size()));
        put32(h, static_cast<uint32_t>(m.data.size()));
        put16(h, m.time);
        put16(h, m.date);
        h += '\x20';  // attribute
        h += '\0';    // level 0
        h += static_cast<char>(m.name.size());
        h += m.name;
        put16(h, crc16(m.data));
        unsigned sum = 0;
        for (unsigned char c : h)
            sum += c;
        out += static_cast<char>(h.size());
        out += static_cast<char>(sum & 0xFF);
        out += h + m.data;
    }
    return out + '\0';
}

// A SEA ARC archive; method 2 (stored) unless given.
inline std::string arc(const std::vector<Member>& members, int method = 2, bool end_mark = true)
{
    std::string out;
    for (const Member& m : members) {
        out += '\x1A';
        out += static_cast<char>(method);
        std::string name = m.name;
        name.resize(13, '\0');
        out += name;
        put32(out, static_cast<uint32_t>(m.data.size()));
        put16(out, m.date);
        put16(out, m.time);
        put16(out, crc16(m.data));
        if (method != 1)
            put32(out, static_cast<uint32_t>(m.data.size()));
        out += m.data;
    }
    if (end_mark)
        out += std::string("\x1A\0", 2);
    return out;
}

// A CP/M library: the directory (one sector of four entries per four
// members, the first its own), then each member padded to whole sectors.
// days: the change date as days since 31 Dec 1977.
struct LbrMember {
    std::string name, ext, data;
    uint16_t days = 0;
    uint16_t time = 0;
    uint8_t status = 0;
};
inline std::string lbr(const std::vector<LbrMember>& members)
{
    const unsigned entries = static_cast<unsigned>(members.size()) + 1;
    const unsigned dir_sectors = (entries + 3) / 4;
    auto entry = [](const std::string& name, const std::string& ext, unsigned index,
                    unsigned length, uint8_t status, uint16_t days, uint16_t time, unsigned pad) {
        std::string e;
        e += static_cast<char>(status);
        std::string n = name, x = ext;
        n.resize(8, ' ');
        x.resize(3, ' ');
        e += n + x;
        put16(e, index);
        put16(e, length);
        put16(e, 0);     // CRC
        put16(e, days);  // created
        put16(e, days);  // changed
        put16(e, time);
        put16(e, time);
        e += static_cast<char>(pad);
        e += std::string(5, '\0');
        return e;
    };
    std::string dir = entry("", "", 0, dir_sectors, 0, 0, 0, 0);
    std::string data;
    unsigned sector = dir_sectors;
    for (const LbrMember& m : members) {
        const unsigned length = static_cast<unsigned>((m.data.size() + 127) / 128);
        const unsigned pad = length * 128 - static_cast<unsigned>(m.data.size());
        dir += entry(m.name, m.ext, sector, length, m.status, m.days, m.time, pad);
        std::string d = m.data;
        d.resize(length * 128, '\x1A');
        data += d;
        sector += length;
    }
    dir.resize(dir_sectors * 128, '\xFF');  // unused entries
    return dir + data;
}

// A ZOO archive of stored members; long names get type 2 entries.
inline std::string zoo(const std::vector<Member>& members, bool deleted_first = false)
{
    const uint32_t tag = 0xFDC4A7DCu;
    std::string out = "ZOO 2.10 Archive.\x1A";
    out.resize(20, '\0');
    put32(out, tag);
    put32(out, 42);                 // first entry
    put32(out, 0u - 42u);
    out += '\x02';
    out += '\x00';
    out.resize(42, '\0');
    bool first = true;
    auto entry_size = [](const Member& m) {
        return m.name.size() > 12 ? 56 + 2 + m.name.size() + 9 : 51;
    };
    for (const Member& m : members) {
        const uint32_t at = static_cast<uint32_t>(out.size());
        const bool long_name = m.name.size() > 12;
        const uint32_t data_at = at + static_cast<uint32_t>(entry_size(m));
        const uint32_t next = data_at + static_cast<uint32_t>(m.data.size());
        put32(out, tag);
        out += static_cast<char>(long_name ? 2 : 1);
        out += '\0';  // stored
        put32(out, next);
        put32(out, data_at);
        put16(out, m.date);
        put16(out, m.time);
        put16(out, crc16(m.data));
        put32(out, static_cast<uint32_t>(m.data.size()));
        put32(out, static_cast<uint32_t>(m.data.size()));
        out += '\x02';
        out += '\x00';
        out += static_cast<char>(deleted_first && first ? 1 : 0);
        out += '\0';
        put32(out, 0);
        put16(out, 0);
        std::string name = long_name ? m.name.substr(0, 8) + ".TXT" : m.name;
        name.resize(13, '\0');
        out += name;
        if (long_name) {
            put16(out, static_cast<unsigned>(2 + m.name.size() + 9));
            out += '\0';   // time zone
            put16(out, 0); // CRC
            out += static_cast<char>(m.name.size());
            out += '\0';   // no directory
            out += m.name;
            out += std::string(9, '\0');  // system, attributes, version flags
        }
        out += m.data;
        first = false;
    }
    // The empty entry that ends the chain.
    put32(out, tag);
    out += '\x02';
    out += '\0';
    put32(out, 0);
    out += std::string(41, '\0');
    return out;
}

}  // namespace archive_builder
