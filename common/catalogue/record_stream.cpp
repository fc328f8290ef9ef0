// The one reader of the database format and the buffered writer. Reading
// through a block buffer changes nothing in what is read; writing through
// one means a failed write shows at the next flush instead of at the record,
// which is still before the file is closed and put in place. The copy steps
// stop at the first failure, in the order of the file, and leave the
// message to the program.
#include "common/catalogue/record_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t WRITE_BLOCK = 65536;

}  // namespace

// Every block has room past the most a read can leave in it for the zeros
// that fill puts there.
RecordReader::RecordReader(HostFile* f, std::size_t block)
    : file_(f), block_(block), capacity_(block + MAX_STEP),
      buf_(static_cast<unsigned char*>(std::malloc(capacity_ + MAX_STEP)))
{
    if (buf_)
        host_read_unbuffered(f);
}

RecordReader::RecordReader(HostFile* f, KeepAll, std::size_t size, std::size_t step)
    : file_(f), block_(step), capacity_(size),
      buf_(static_cast<unsigned char*>(std::malloc(capacity_ + MAX_STEP))), keep_(true)
{
    if (buf_)
        host_read_unbuffered(f);
}

RecordReader::~RecordReader()
{
    if (owned_)
        std::free(buf_);
}

unsigned char* RecordReader::give_block(std::size_t* size)
{
    owned_ = false;
    *size = buf_ ? capacity_ + MAX_STEP : 0;
    return buf_;
}

// Reads until n bytes are there or the file ends. A reader that keeps the
// whole file reads its next piece after the last; any other moves the unread
// bytes (fewer than n) to the front and reads whole blocks after them. A
// short read is the end of the file: the last records each ask for more
// bytes than are left, and asking the system again every time would cost a
// call each. Zeros follow what was read, for line_in_place to look past it.
void RecordReader::fill(std::size_t n)
{
    if (!buf_ || ended_)
        return;
    if (!keep_) {
        const std::size_t rest = end_ - pos_;
        std::memmove(buf_, buf_ + pos_, rest);
        pos_ = 0;
        end_ = rest;
    }
    while (end_ - pos_ < n && !ended_) {
        const std::size_t want = std::min(block_, capacity_ - end_);
        const std::size_t got = want ? host_read(file_, buf_ + end_, want) : 0;
        end_ += got;
        ended_ = got < want || want == 0;
    }
    std::memset(buf_ + end_, 0, MAX_STEP);
}

std::size_t RecordReader::read(void* out, std::size_t n)
{
    unsigned char* p = static_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < n) {
        const std::size_t step = n - got < MAX_STEP ? n - got : MAX_STEP;
        const std::size_t avail = available(step);
        const std::size_t take = avail < step ? avail : step;
        if (take == 0)
            break;
        std::memcpy(p + got, buf_ + pos_, take);
        pos_ += take;
        got += take;
        if (take < step)
            break;
    }
    return got;
}

char* RecordReader::line(char* buf, int n)
{
    // Byte for byte as fgetline, a step of at most MAX_STEP at a time.
    const std::size_t want = static_cast<std::size_t>(n);
    std::size_t i = 0;
    while (i < want) {
        const std::size_t step = want - i < MAX_STEP ? want - i : MAX_STEP;
        const std::size_t avail = available(step);
        if (avail == 0) {
            buf[i] = '\0';
            return nullptr;
        }
        const std::size_t window = avail < want - i ? avail : want - i;
        const unsigned char* p = buf_ + pos_;
        const std::size_t k = line_feed(p, window);
        for (std::size_t j = 0; j < k; ++j)
            buf[i + j] = static_cast<char>(p[j] & 0x7F);
        if (k < window) {
            buf[i + k] = '\0';
            pos_ += k + 1;
            return buf;
        }
        i += window;
        pos_ += window;
    }
    buf[n - 1] = '\0';  // the n-th character read is dropped, the rest of the line stays
    return buf;
}

int RecordReader::label(char* out)
{
    int i = 0;
    while (i < 11) {
        int c = getc();
        if (c == EOF)
            break;
        out[i++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    out[i] = '\0';
    return i;
}

RecordWriter::RecordWriter(HostFile* f) : file_(f), buf_(WRITE_BLOCK) {}

bool RecordWriter::flush()
{
    if (failed_)
        return false;
    if (used_ > 0 && host_write(file_, buf_.data(), used_) != used_)
        failed_ = true;
    flushed_ += used_;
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

HeaderStatus read_header(RecordReader& r, DatabaseCounts& counts, bool* release1)
{
    char line[10];
    if (!r.line(line, 9))
        return HeaderStatus::read_failed;
    if (std::strcmp(line, "FILEDECK") != 0)
        return HeaderStatus::not_filedeck;
    if (!r.line(line, 7))
        return HeaderStatus::read_failed;
    if (line[0] == '1' && !release1)
        return HeaderStatus::release_1;
    if (release1)
        *release1 = line[0] == '1';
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
    if (w < 0 || !r.line(path, RECORD_LINE))
        return StreamStatus::read_failed;
    volume = static_cast<unsigned>(w);
    return StreamStatus::ok;
}

}  // namespace

StreamStatus copy_subdirectory(RecordReader& r, RecordWriter& w, unsigned add)
{
    unsigned volume = 0;
    char path[RECORD_LINE];
    if (read_subdirectory(r, volume, path) != StreamStatus::ok)
        return StreamStatus::read_failed;
    return write_step(w.word((volume + add) & 0xFFFF) && w.line(path));
}

StreamStatus skip_subdirectory(RecordReader& r)
{
    unsigned volume = 0;
    char path[RECORD_LINE];
    return read_subdirectory(r, volume, path);
}

StreamStatus copy_marker(RecordReader& r, RecordWriter& w, const char* fill)
{
    const unsigned char* text = nullptr;
    std::size_t len = 0;
    switch (read_marker(r, &text, &len)) {
    case Marker::none:
        return write_step(fill ? w.put('C') && w.line(fill) : w.put(' '));
    case Marker::line:
        break;
    case Marker::read_failed:
        return StreamStatus::read_failed;
    }
    // Bit 7 of every character is cleared, as the line reader leaves it.
    // A NUL inside a damaged line ends it.
    char line[RECORD_LINE];
    for (std::size_t i = 0; i < len; ++i)
        line[i] = static_cast<char>(text[i] & 0x7F);
    line[len] = '\0';
    return write_step(w.put('C') && w.line(line));
}
