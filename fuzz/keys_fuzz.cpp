// libFuzzer target: any bytes as what arrives on standard input. The key
// decoder alone must use a sensible number of bytes and give only keys of
// the DOS keyboard; the keyboard reader, fed the same bytes through a pipe,
// must deliver such keys until the input is used up, never Ctrl-Z.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/host/host.h"

namespace {

// A key of the DOS keyboard: a character other than those the decoder turns
// into another key (LF, DEL) or never gives (Ctrl-Z), or a scan code x 256
// no higher than Del's.
bool dos_key(int key)
{
    if (key > 0 && key < 0x100)
        return key != 0x0A && key != 0x1A && key != 0x7F;
    return key > 0 && (key & 0xFF) == 0 && key <= KEY_DEL;
}

// The decoder as the reader uses it: a window of what has arrived, first
// while more may follow, then with nothing more to come.
void decode_all(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size;) {
        const size_t len = size - at < 32 ? size - at : 32;
        int key = 0;
        size_t used = decode_key(data + at, len, false, &key);
        if (used == 0)
            used = decode_key(data + at, len, true, &key);
        if (used == 0 || used > len || (key != 0 && !dos_key(key)))
            std::abort();
        at += used;
    }
}

// The reader, from a pipe that holds the whole input and then ends. It is
// asked as the programs ask: is a key there, then which.
void read_all(const uint8_t* data, size_t size)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // A write that does not fit is cut short rather than wait for a reader.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const ssize_t written = write(fds[1], data, size);
    close(fds[1]);
    if (written == static_cast<ssize_t>(size)) {
        host_set_input_fd(fds[0]);
        size_t keys = 0;
        while (host_key_ready()) {
            const int key = host_get_key();
            if (!dos_key(key) || ++keys > size)
                std::abort();
        }
        host_set_input_fd(0);
    }
    close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    decode_all(data, size);
    read_all(data, size);
    return 0;
}
