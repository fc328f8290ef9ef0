// libFuzzer target: any bytes as a database that DECKMERGE or DECKTAG
// streams into another. The record reader, the header reader and the copy
// steps walk it record by record, as the two programs do, and a plain walk
// over the same file with host_getc, host_read, getword and fgetline does
// the same: both must end in the same state, having written the same bytes
// and stopped at the same byte of the input. A copy that got through whole
// is copied again and must come out the same.
//
// The input: a byte choosing the reader's block size (0: the programs' own,
// 1-255: that many bytes, so blocks end inside lines, words and records), a
// byte of options (bit 0: subdirectories skipped, as DECKMERGE does with
// those of a duplicate volume; bit 1: blank markers filled, as DECKMERGE
// fills a category; bit 2: a release 1 database taken, as the loader takes
// it; bit 3: the reader keeps the whole file, as the loader's does, reading
// pieces of the block size), a byte added to every subdirectory's volume word, then the database.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "fuzz/quiet_host.h"

namespace {

constexpr size_t OPTION_BYTES = 3;
const char* const FILL = "Filled";

struct Options {
    size_t block;
    bool skip, fill, take_release1, keep;
    unsigned add;
};

// How a walk ended, by the format step it stopped in.
enum class End { copied, read_failed, write_failed, not_filedeck, release_1 };

void setup() { fuzz::install_quiet_console(); }

const std::string& output_file()
{
    static const std::string path = fuzz::scratch_file();
    return path;
}

std::string read_whole(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, got);
        std::fclose(f);
    }
    return bytes;
}

End end_of(StreamStatus s)
{
    return s == StreamStatus::read_failed ? End::read_failed : End::write_failed;
}

// The walk of the streaming programs: the header, the volumes, the
// subdirectories and the files through the record stream into `out`.
End stream_walk(RecordReader& r, RecordWriter& w, const Options& o)
{
    DatabaseCounts counts;
    bool release1 = false;
    switch (read_header(r, counts, o.take_release1 ? &release1 : nullptr)) {
    case HeaderStatus::ok:
        break;
    case HeaderStatus::read_failed:
        return End::read_failed;
    case HeaderStatus::not_filedeck:
        return End::not_filedeck;
    case HeaderStatus::release_1:
        return End::release_1;
    }
    StreamStatus s = write_header(w, counts);
    for (unsigned i = 0; i < counts.nv && s == StreamStatus::ok; ++i) {
        char label[12];
        std::memset(label, 'x', sizeof label);
        s = copy_volume(r, w, label);
        if (s == StreamStatus::ok && std::strlen(label) > 11)
            std::abort();
    }
    for (unsigned i = 0; i < counts.ns && s == StreamStatus::ok; ++i)
        s = o.skip ? skip_subdirectory(r) : copy_subdirectory(r, w, o.add);
    for (unsigned i = 0; i < counts.nf && s == StreamStatus::ok; ++i) {
        unsigned char rec[FILE_STORED_BYTES];
        s = read_step(r.read(rec, sizeof rec) == sizeof rec);
        if (s == StreamStatus::ok)
            s = write_step(w.write(rec, sizeof rec));
        if (s == StreamStatus::ok)
            s = copy_marker(r, w);
        if (s == StreamStatus::ok && !release1)
            s = copy_marker(r, w, o.fill ? FILL : nullptr);
    }
    if (s == StreamStatus::ok)
        s = write_step(w.flush());
    return s == StreamStatus::ok ? End::copied : end_of(s);
}

// The same walk, a byte, a word or a line at a time from the plain readers.
struct Plain {
    HostFile* f;
    std::string out;

    void word(unsigned w)
    {
        out += static_cast<char>(w & 0xFF);
        out += static_cast<char>((w >> 8) & 0xFF);
    }
    void line(const char* s)
    {
        out += s;
        out += '\n';
    }
    bool marker(const char* fill)
    {
        int c = host_getc(f);
        if (c == EOF || c == 0xFF)
            return false;
        if (c == ' ') {
            if (fill) {
                out += 'C';
                line(fill);
            } else {
                out += ' ';
            }
            return true;
        }
        char text[RECORD_LINE];
        if (!fgetline(text, RECORD_LINE, f))
            return false;
        out += 'C';
        line(text);
        return true;
    }
};

End plain_walk(Plain& p, const Options& o)
{
    char text[RECORD_LINE];
    if (!fgetline(text, 9, p.f))
        return End::read_failed;
    if (std::strcmp(text, "FILEDECK") != 0)
        return End::not_filedeck;
    if (!fgetline(text, 7, p.f))
        return End::read_failed;
    const bool release1 = text[0] == '1';
    if (release1 && !o.take_release1)
        return End::release_1;
    int c[3];
    for (int& w : c)
        if ((w = getword(p.f)) < 0)
            return End::read_failed;
    p.line("FILEDECK");
    p.line(FDK_VERSION);
    for (int w : c)
        p.word(static_cast<unsigned>(w));
    for (int i = 0; i < c[0]; ++i) {
        std::string label;
        int ch = 0;
        while (label.size() < 11 && (ch = host_getc(p.f)) != EOF) {
            label += static_cast<char>(ch);
            if (ch == '\n')
                break;
        }
        unsigned char rest[VOLUME_REST_BYTES];
        if (label.empty() || host_read(p.f, rest, sizeof rest) != sizeof rest)
            return End::read_failed;
        p.out += label;
        p.out.append(reinterpret_cast<char*>(rest), sizeof rest);
    }
    for (int i = 0; i < c[1]; ++i) {
        int volume = getword(p.f);
        if (volume < 0 || !fgetline(text, RECORD_LINE, p.f))
            return End::read_failed;
        if (!o.skip) {
            p.word((static_cast<unsigned>(volume) + o.add) & 0xFFFF);
            p.line(text);
        }
    }
    for (int i = 0; i < c[2]; ++i) {
        unsigned char rec[FILE_STORED_BYTES];
        if (host_read(p.f, rec, sizeof rec) != sizeof rec)
            return End::read_failed;
        p.out.append(reinterpret_cast<char*>(rec), sizeof rec);
        if (!p.marker(nullptr) || (!release1 && !p.marker(o.fill ? FILL : nullptr)))
            return End::read_failed;
    }
    return End::copied;
}

// Streams `in` into the output file; how it ended, the bytes written and
// the bytes of the input left unread.
End stream_copy(const std::string& in, std::size_t in_size, const Options& o, std::string* written,
                std::string* left)
{
    HostFile* a = host_open(in.c_str(), "rb");
    HostFile* b = host_open(output_file().c_str(), "wb");
    if (!a || !b)
        std::abort();
    End end;
    {
        RecordReader reader = o.keep ? RecordReader(a, RecordReader::KeepAll{}, in_size, o.block)
                                     : RecordReader(a, o.block);
        RecordWriter writer(b);
        end = stream_walk(reader, writer, o);
        writer.flush();
        for (int c; (c = reader.getc()) != EOF;)
            *left += static_cast<char>(c);
    }
    host_close(a);
    if (host_close(b) != 0)
        std::abort();
    *written = read_whole(output_file());
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < OPTION_BYTES)
        return 0;
    const std::string in = fuzz::input_file(data + OPTION_BYTES, size - OPTION_BYTES, setup);
    Options o;
    o.block = data[0] ? data[0] : RecordReader::READ_BLOCK;
    o.skip = data[1] & 1;
    o.fill = data[1] & 2;
    o.take_release1 = data[1] & 4;
    o.keep = data[1] & 8;
    o.add = data[2];

    std::string written, left;
    const End end = stream_copy(in, size - OPTION_BYTES, o, &written, &left);

    Plain plain{host_open(in.c_str(), "rb"), {}};
    if (!plain.f)
        std::abort();
    const End plain_end = plain_walk(plain, o);
    std::string plain_left;
    for (int c; (c = host_getc(plain.f)) != EOF;)
        plain_left += static_cast<char>(c);
    host_close(plain.f);

    // Nothing fails to write here, so the walks end alike, and as both
    // write a record only once it is read whole, they have written the same
    // whether or not the input was whole.
    if (end != plain_end || left != plain_left || written != plain.out)
        std::abort();

    // The copy of a whole copy is the same (its subdirectories are there
    // and its volume words raised no further; a release 1 input has become
    // a later release with one marker a file, so it is not read again).
    if (end == End::copied && !o.skip && o.add == 0 && !o.take_release1) {
        const std::string first = written;
        const std::string again_in = in + ".copy";
        if (std::rename(output_file().c_str(), again_in.c_str()) != 0)
            std::abort();
        std::string second, rest;
        const End again = stream_copy(again_in, first.size(), o, &second, &rest);
        std::remove(again_in.c_str());
        if (again != End::copied || second != first || !rest.empty())
            std::abort();
    }
    return 0;
}
