// Buffered reading and writing of database files for the programs that
// stream one database into another (DECKMERGE, DECKTAG) without loading it.
// The reader gives exactly the bytes, lines and words that host_getc,
// fgetline and getword would give on the same open file; the writer gathers
// what is written and hands it to host_write in large blocks. Both exist so
// that copying a database costs about as much as copying its bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "common/host/host.h"

class RecordReader {
public:
    explicit RecordReader(HostFile* f);

    int getc();                                // a byte, or EOF
    std::size_t read(void* out, std::size_t n);  // the count actually read
    int word();                                // as getword: -1 at end of file or for FFFFh
    char* line(char* buf, int n);              // as fgetline
    // A volume label as the loader reads it: up to 11 bytes, stopping after
    // a line feed (which is kept); out gets a NUL after them. The count read,
    // 0 when nothing could be read.
    int label(char* out);

private:
    bool refill();

    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0, end_ = 0;
};

class RecordWriter {
public:
    explicit RecordWriter(HostFile* f);

    // Each returns false once any write has failed (the failure sticks).
    bool write(const void* bytes, std::size_t n);
    bool put(char c);
    bool line(const char* s);   // as fputline: the string and a line feed
    bool word(unsigned w);      // as putword: 16 bits, low byte first
    bool flush();               // everything gathered so far to the file

private:
    HostFile* file_;
    std::vector<unsigned char> buf_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
