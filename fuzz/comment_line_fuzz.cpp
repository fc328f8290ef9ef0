// libFuzzer target: any bytes as a comment file, its first bytes also
// choosing the column layout. Every line read must be at most 254
// characters of 7-bit text, and taking it apart must give a name, an
// extension and a comment of their sizes made only of the line's own
// characters; the sanitizers catch any read outside the line. The same
// bytes as a file, read by DECKNOTE's comment file reader (in blocks the
// input's second byte sizes), must give the lines read_text_line gives on
// that file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decknote/comment_import.h"
#include "fuzz/quiet_host.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int getc() { return pos < size ? data[pos++] : EOF; }
};

// A column from one byte: 0 and negative ones included, and some beyond
// every line.
long column(uint8_t b) { return static_cast<long>(static_cast<int8_t>(b)) * 3; }

void setup() { fuzz::install_quiet_console(); }

struct FileBytes {
    HostFile* f;
    int getc() { return host_getc(f); }
};

// The comment file reader against read_text_line on the same file.
void compare_file_readers(const uint8_t* data, size_t size, size_t block)
{
    const std::string& path = fuzz::input_file(data, size, setup);
    HostFile* a = host_open(path.c_str(), "r");
    HostFile* b = host_open(path.c_str(), "r");
    if (!a || !b)
        std::abort();
    {
        CommentFile fast(a, block);
        FileBytes plain{b};
        char x[TEXT_LINE_MAX + 1], y[TEXT_LINE_MAX + 1];
        for (;;) {
            const int nx = fast.line(x), ny = read_text_line(plain, y);
            if (nx != ny || (ny >= 0 && std::memcmp(x, y, static_cast<size_t>(ny) + 1) != 0))
                std::abort();
            if (ny < 0)
                break;
        }
    }
    host_close(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const ImportColumns cols{data[0] & 1, column(data[1]), column(data[2]), column(data[3])};
    Bytes in{data + 4, size - 4};
    char line[TEXT_LINE_MAX + 1];
    for (int n; (n = read_text_line(in, line)) >= 0;) {
        if (n > TEXT_LINE_MAX || std::strlen(line) > static_cast<size_t>(n))
            std::abort();
        for (int i = 0; i < n; ++i)
            if (static_cast<unsigned char>(line[i]) > 0x7F || line[i] == '\n' || line[i] == '\r')
                std::abort();
        LineFields f;
        LineKind kind = split_line(line, cols, &f);
        if (std::strlen(f.name) > 8 || std::strlen(f.ext) > 3 || std::strlen(f.comment) > 64)
            std::abort();
        for (const char* p = f.comment; *p; ++p)
            if (*p < ' ' || *p > '~')
                std::abort();
        if ((kind == LineKind::comment) != (f.comment[0] != '\0'))
            std::abort();
        if (f.comment[0] && (f.comment[0] == ' ' || f.comment[std::strlen(f.comment) - 1] == ' '))
            std::abort();
        if (std::strchr(f.name, ' ') || std::strchr(f.ext, ' '))
            std::abort();
    }
    compare_file_readers(data + 4, size - 4, 1 + data[1] % 64 * 5);
    return 0;
}
