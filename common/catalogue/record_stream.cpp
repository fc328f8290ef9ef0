// The buffered reader and writer of the streaming programs. Reading through
// a block buffer changes nothing in what is read; writing through one means
// a failed write shows at the next flush instead of at the record, which is
// still before the file is closed and put in place. The copy steps stop at
// the first failure, in the order of the file, and leave the message to the
// program.
#include "common/catalogue/record_stream.h"

#include <cstring>

namespace {
constexpr std::size_t BLOCK = 65536;
// The longest line a path, comment or category is copied with.
constexpr int LINE_SIZE = 255;
}

RecordReader::RecordReader(HostFile* f) : file_(f), buf_(BLOCK) {}

bool RecordReader::refill()
{
    pos_ = 0;
    end_ = host_read(file_, buf_.data(), buf_.size());
    return end_ > 0;
}

int RecordReader::getc()
{
    if (pos_ == end_ && !refill())
        return EOF;
    return buf_[pos_++];
}

std::size_t RecordReader::read(void* out, std::size_t n)
{
    unsigned char* p = static_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < n) {
        if (pos_ == end_ && !refill())
            break;
        std::size_t take = end_ - pos_ < n - got ? end_ - pos_ : n - got;
        std::memcpy(p + got, buf_.data() + pos_, take);
        pos_ += take;
        got += take;
    }
    return got;
}

int RecordReader::word()
{
    unsigned char b[2];
    if (read(b, 2) != 2)
        return -1;
    int w = b[0] | b[1] << 8;
    return w == 0xFFFF ? -1 : w;
}

char* RecordReader::line(char* buf, int n)
{
    // Byte for byte as fgetline, taken a buffer's worth at a time.
    int i = 0;
    while (i < n) {
        if (pos_ == end_ && !refill()) {
            buf[i] = '\0';
            return nullptr;
        }
        const unsigned char* p = buf_.data() + pos_;
        std::size_t avail = end_ - pos_;
        if (avail > static_cast<std::size_t>(n - i))
            avail = static_cast<std::size_t>(n - i);
        for (std::size_t k = 0; k < avail; ++k) {
            char c = static_cast<char>(p[k] & 0x7F);
            if (c == '\n') {
                buf[i] = '\0';
                pos_ += k + 1;
                return buf;
            }
            buf[i++] = c;
        }
        pos_ += avail;
    }
    buf[n - 1] = '\0';  // the n-th character read is dropped, the rest of the line stays
    return buf;
}

int RecordReader::label(char* out)
{
    return read_label(*this, out);
}

RecordWriter::RecordWriter(HostFile* f) : file_(f), buf_(BLOCK) {}

bool RecordWriter::flush()
{
    if (failed_)
        return false;
    if (used_ > 0 && host_write(file_, buf_.data(), used_) != used_)
        failed_ = true;
    used_ = 0;
    return !failed_;
}

bool RecordWriter::write(const void* bytes, std::size_t n)
{
    if (failed_)
        return false;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        if (used_ == buf_.size() && !flush())
            return false;
        std::size_t take = buf_.size() - used_ < n ? buf_.size() - used_ : n;
        std::memcpy(buf_.data() + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
    }
    return true;
}

bool RecordWriter::put(char c) { return write(&c, 1); }

bool RecordWriter::line(const char* s) { return write(s, std::strlen(s)) && put('\n'); }

bool RecordWriter::word(unsigned w)
{
    unsigned char b[2] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8)};
    return write(b, 2);
}

HeaderStatus read_header(RecordReader& r, DatabaseCounts& counts)
{
    char line[10];
    if (!r.line(line, 9))
        return HeaderStatus::read_failed;
    if (std::strcmp(line, "FILEDECK") != 0)
        return HeaderStatus::not_filedeck;
    if (!r.line(line, 7))
        return HeaderStatus::read_failed;
    if (line[0] == '1')
        return HeaderStatus::release_1;
    int c[3];
    for (int& w : c)
        if ((w = r.word()) < 0)
            return HeaderStatus::read_failed;
    counts.nv = static_cast<unsigned>(c[0]);
    counts.ns = static_cast<unsigned>(c[1]);
    counts.nf = static_cast<unsigned>(c[2]);
    return HeaderStatus::ok;
}

StreamStatus write_header(RecordWriter& w, const DatabaseCounts& counts)
{
    return write_step(w.line("FILEDECK") && w.line(FDK_VERSION) && w.word(counts.nv & 0xFFFF) &&
                      w.word(counts.ns & 0xFFFF) && w.word(counts.nf & 0xFFFF));
}

StreamStatus copy_volume(RecordReader& r, RecordWriter& w, char* label)
{
    char read_label[12];
    int len = r.label(read_label);
    if (len == 0)
        return StreamStatus::read_failed;
    unsigned char rest[VOLUME_REST_BYTES];
    if (r.read(rest, sizeof rest) != sizeof rest)
        return StreamStatus::read_failed;
    if (label)
        std::memcpy(label, read_label, static_cast<std::size_t>(len) + 1);
    // Every byte read is written, a NUL in a damaged label too, so the
    // records that follow stay in their places.
    return write_step(w.write(read_label, static_cast<std::size_t>(len)) && w.write(rest, sizeof rest));
}

namespace {

StreamStatus read_subdirectory(RecordReader& r, unsigned& volume, char* path)
{
    int w = r.word();
    if (w < 0 || !r.line(path, LINE_SIZE))
        return StreamStatus::read_failed;
    volume = static_cast<unsigned>(w);
    return StreamStatus::ok;
}

}  // namespace

StreamStatus copy_subdirectory(RecordReader& r, RecordWriter& w, unsigned add)
{
    unsigned volume = 0;
    char path[LINE_SIZE];
    if (read_subdirectory(r, volume, path) != StreamStatus::ok)
        return StreamStatus::read_failed;
    return write_step(w.word((volume + add) & 0xFFFF) && w.line(path));
}

StreamStatus skip_subdirectory(RecordReader& r)
{
    unsigned volume = 0;
    char path[LINE_SIZE];
    return read_subdirectory(r, volume, path);
}

StreamStatus copy_marker(RecordReader& r, RecordWriter& w, const char* fill)
{
    int c = r.getc();
    if (c == EOF || c == 0xFF)
        return StreamStatus::read_failed;
    if (c == ' ')
        return write_step(fill ? w.put('C') && w.line(fill) : w.put(' '));
    char line[LINE_SIZE];
    if (!r.line(line, LINE_SIZE))
        return StreamStatus::read_failed;
    return write_step(w.put('C') && w.line(line));
}
