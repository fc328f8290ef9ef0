// The buffered reader and writer of the streaming programs against the
// plain line reader and writer: the same bytes, lines and words, across
// block boundaries, at the end of the file and after a failed write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "tests/support/fake_host.h"

namespace {

// Reads `bytes` twice, with the buffered reader (in blocks of `block`
// bytes, or keeping the whole file and reading pieces of `block` bytes) and
// with host_getc, fgetline and getword, in the same random order of calls,
// and compares every result. A reader that keeps the whole file also makes
// lines strings in place, and every one of them must still read the same
// at the end: nothing read may move.
void compare_readers(FakeHost& fake, const std::string& bytes, unsigned seed, std::size_t block, bool keep)
{
    fake.write_file("R.DIR", bytes);
    HostFile* a = host_open(fake.path("R.DIR").c_str(), "rb");
    HostFile* b = host_open(fake.path("R.DIR").c_str(), "rb");
    ASSERT_TRUE(a && b);
    RecordReader reader = keep ? RecordReader(a, RecordReader::KeepAll{}, bytes.size(), block) : RecordReader(a, block);
    std::vector<std::pair<const char*, std::string>> in_place;
    std::mt19937 rng(seed);
    for (int step = 0; step < 200000; ++step) {
        int op = static_cast<int>(rng() % (keep ? 6 : 5));
        if (op == 5) {
            std::size_t n = 1 + rng() % RecordReader::MAX_STEP, len = 0;
            char y[RecordReader::MAX_STEP + 1];
            const char* x = reader.line_in_place(n, &len);
            char* ry = fgetline(y, static_cast<int>(n), b);
            ASSERT_EQ(x == nullptr, ry == nullptr) << "line in place at step " << step;
            if (!ry)
                break;
            ASSERT_STREQ(x, y) << "line in place at step " << step;
            // The count is of the characters read; 80h among them reads as a NUL.
            ASSERT_EQ(x[len], '\0');
            ASSERT_LE(std::strlen(y), len);
            in_place.emplace_back(x, y);
        } else if (op == 0) {
            int x = reader.getc(), y = host_getc(b);
            ASSERT_EQ(x, y) << "getc at step " << step;
            if (y == EOF)
                break;
        } else if (op == 1) {
            int x = reader.word(), y = getword(b);
            ASSERT_EQ(x, y) << "word at step " << step;
        } else if (op == 2) {
            int n = 1 + static_cast<int>(rng() % 300);
            char x[301], y[301];
            char* rx = reader.line(x, n);
            char* ry = fgetline(y, n, b);
            ASSERT_EQ(rx == nullptr, ry == nullptr) << "line at step " << step;
            ASSERT_STREQ(x, y) << "line at step " << step;
            if (!ry)
                break;
        } else if (op == 3) {
            unsigned char x[40], y[40];
            std::size_t n = rng() % 40;
            std::size_t gx = reader.read(x, n), gy = host_read(b, y, n);
            ASSERT_EQ(gx, gy);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(x), gx), std::string(reinterpret_cast<char*>(y), gy));
            if (gy < n)
                break;
        } else {
            // The label as the loader reads it: up to 11 bytes or through a line feed.
            char x[12];
            int len = reader.label(x);
            std::string y;
            int c = 0;
            while (y.size() < 11 && (c = host_getc(b)) != EOF) {
                y += static_cast<char>(c);
                if (c == '\n')
                    break;
            }
            ASSERT_EQ(std::string(x, static_cast<std::size_t>(len)), y) << "label at step " << step;
            ASSERT_EQ(x[len], '\0');
            if (len == 0)
                break;
        }
    }
    for (const auto& [x, y] : in_place)
        ASSERT_EQ(std::string(x), y);
    host_close(a);
    host_close(b);
}

TEST(RecordReader, ReadsWhatTheLineReaderReads)
{
    FakeHost fake;
    std::mt19937 rng(7);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string lines, random_bytes, words;
    // Lines of every length around the 255 limit, some with bit 7 set and
    // some with 8Ah, which ends a line once bit 7 is cleared.
    while (lines.size() < 200000) {
        std::size_t len = rng() % 300;
        for (std::size_t i = 0; i < len; ++i)
            lines += static_cast<char>(rng() % 7 == 0 ? 0x80 + rng() % 128 : 'a' + rng() % 26);
        lines += rng() % 20 == 0 ? '\x8A' : '\n';
    }
    while (random_bytes.size() < 150000)
        random_bytes += static_cast<char>(rng());
    while (words.size() < 140000)
        words += rng() % 3 == 0 ? std::string("\xFF\xFF") : std::string(1, static_cast<char>(rng()));
    const Case cases[] = {
        {"empty", ""},
        {"unfinished last line", "FILEDECK\n3.00"},
        {"lines", lines},
        {"random bytes", random_bytes},
        {"words with FFFFh", words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Small blocks put many boundaries inside lines, words and records;
        // the loader's own block size is the one every program reads with.
        for (std::size_t block : {std::size_t{4096}, RecordReader::READ_BLOCK})
            for (bool keep : {false, true})
                for (unsigned seed = 1; seed <= 5; ++seed)
                    compare_readers(fake, c.bytes, seed, block, keep);
    }
}

// A file that grows while it is read ends, for a reader that keeps it
// whole, where it ended when it was opened.
TEST(RecordReader, KeepingTheWholeFileReadsNoMoreThanItsSize)
{
    FakeHost fake;
    fake.write_file("R.DIR", "first line\nsecond line\n");
    HostFile* f = host_open(fake.path("R.DIR").c_str(), "rb");
    ASSERT_TRUE(f);
    RecordReader reader(f, RecordReader::KeepAll{}, 11, 4);
    std::size_t len = 0;
    const char* first = reader.line_in_place(RecordReader::MAX_STEP, &len);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "first line");
    EXPECT_EQ(reader.getc(), EOF);
    EXPECT_EQ(reader.line_in_place(RecordReader::MAX_STEP, &len), nullptr);
    host_close(f);
}

TEST(RecordWriter, WritesWhatTheLineWriterWrites)
{
    FakeHost fake;
    HostFile* a = host_open(fake.path("A.DIR").c_str(), "wb");
    HostFile* b = host_open(fake.path("B.DIR").c_str(), "wb");
    ASSERT_TRUE(a && b);
    RecordWriter writer(a);
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        std::string s(rng() % 200, static_cast<char>('A' + rng() % 26));
        unsigned w = rng() & 0xFFFF;
        ASSERT_TRUE(writer.line(s.c_str()));
        ASSERT_EQ(fputline(s.c_str(), b), 0);
        ASSERT_TRUE(writer.word(w));
        ASSERT_EQ(putword(w, b), 0);
        ASSERT_TRUE(writer.put('C'));
        ASSERT_EQ(host_putc('C', b), 'C');
        ASSERT_TRUE(writer.write(s.data(), s.size() / 2));
        ASSERT_EQ(host_write(b, s.data(), s.size() / 2), s.size() / 2);
    }
    ASSERT_TRUE(writer.flush());
    ASSERT_EQ(host_close(a), 0);
    ASSERT_EQ(host_close(b), 0);
    std::string x = fake.read_file("A.DIR"), y = fake.read_file("B.DIR");
    EXPECT_GT(x.size(), 3u * 65536);
    EXPECT_TRUE(x == y);
}

// A failed block write is reported by that call and by every later one.
TEST(RecordWriter, FailureSticks)
{
    FakeHost fake;
    HostFile* f = host_open(fake.path("A.DIR").c_str(), "wb");
    ASSERT_TRUE(f);
    RecordWriter writer(f);
    const std::string block(65536, 'x');
    host_faults.write = 2;
    EXPECT_TRUE(writer.write(block.data(), block.size()));  // gathered, not yet written
    EXPECT_TRUE(writer.put('y'));                           // the first block goes out
    EXPECT_FALSE(writer.write(block.data(), block.size())); // the second fails
    EXPECT_FALSE(writer.put('z'));
    EXPECT_FALSE(writer.flush());
    host_faults.write = 0;
    EXPECT_FALSE(writer.line("later"));
    host_close(f);
}

// Runs one copy step on a reader of `in` and a writer of a new file: the
// step's status and every byte it wrote.
template <class Step>
std::pair<StreamStatus, std::string> run_step(FakeHost& fake, const std::string& in, Step step)
{
    fake.write_file("IN.DIR", in);
    HostFile* a = host_open(fake.path("IN.DIR").c_str(), "rb");
    HostFile* b = host_open(fake.path("OUT.DIR").c_str(), "wb");
    EXPECT_TRUE(a && b);
    StreamStatus status;
    {
        RecordReader reader(a);
        RecordWriter writer(b);
        status = step(reader, writer);
        writer.flush();  // a failed flush shows in the bytes written
    }
    host_close(a);
    host_close(b);
    return {status, fake.read_file("OUT.DIR")};
}

TEST(RecordCopy, HeaderAsRead)
{
    FakeHost fake;
    struct Case {
        const char* name;
        std::string bytes;
        HeaderStatus status;
    };
    const Case cases[] = {
        {"counts", std::string("FILEDECK\n3.00\n\x02\0\x03\0\x04\x01", 20), HeaderStatus::ok},
        {"empty file", "", HeaderStatus::read_failed},
        {"another magic line", "FILEDUCK\n3.00\n", HeaderStatus::not_filedeck},
        {"release 1", "FILEDECK\n1.10\n", HeaderStatus::release_1},
        {"no version line", "FILEDECK\n", HeaderStatus::read_failed},
        {"counts cut short", std::string("FILEDECK\n3.00\n\x02\0\x03", 17), HeaderStatus::read_failed},
        {"count FFFFh", "FILEDECK\n3.00\n\xFF\xFF\x01\0\0\0", HeaderStatus::read_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderStatus got = HeaderStatus::ok;
        DatabaseCounts counts;
        run_step(fake, c.bytes, [&](RecordReader& r, RecordWriter&) {
            got = read_header(r, counts);
            return StreamStatus::ok;
        });
        EXPECT_EQ(got, c.status);
        if (c.status == HeaderStatus::ok) {
            EXPECT_EQ(counts.nv, 2u);
            EXPECT_EQ(counts.ns, 3u);
            EXPECT_EQ(counts.nf, 0x104u);
        }
    }
}

TEST(RecordCopy, HeaderWritten)
{
    FakeHost fake;
    auto [status, out] = run_step(fake, "", [](RecordReader&, RecordWriter& w) {
        return write_header(w, {1, 0x1234, 0xFFFE});
    });
    EXPECT_EQ(status, StreamStatus::ok);
    EXPECT_EQ(out, std::string("FILEDECK\n" FDK_VERSION "\n\x01\0\x34\x12\xFE\xFF", 16 + std::strlen(FDK_VERSION)));
}

// Each step copies exactly its record, and a record cut short or damaged is
// a read failure.
TEST(RecordCopy, Steps)
{
    FakeHost fake;
    const std::string rest(VOLUME_REST_BYTES, '\x07');
    struct Case {
        const char* name;
        std::string in;
        std::function<StreamStatus(RecordReader&, RecordWriter&)> step;
        StreamStatus status;
        std::string out;
    };
    auto volume = [](RecordReader& r, RecordWriter& w) { return copy_volume(r, w); };
    auto subdir = [](RecordReader& r, RecordWriter& w) { return copy_subdirectory(r, w, 0x10); };
    auto skip = [](RecordReader& r, RecordWriter&) { return skip_subdirectory(r); };
    auto marker = [](RecordReader& r, RecordWriter& w) { return copy_marker(r, w); };
    auto filled = [](RecordReader& r, RecordWriter& w) { return copy_marker(r, w, "Tools"); };
    const Case cases[] = {
        {"volume of 11 characters", "WORK       " + rest, volume, StreamStatus::ok, "WORK       " + rest},
        {"volume ending in a line feed", "AB\n" + rest, volume, StreamStatus::ok, "AB\n" + rest},
        {"volume with a NUL", std::string("A\0B", 3) + "\n" + rest, volume, StreamStatus::ok,
         std::string("A\0B", 3) + "\n" + rest},
        {"volume cut short", "WORK       " + rest.substr(1), volume, StreamStatus::read_failed, ""},
        {"no volume", "", volume, StreamStatus::read_failed, ""},
        {"subdirectory", std::string("\x02\0\\GAMES\n", 9), subdir, StreamStatus::ok,
         std::string("\x12\0\\GAMES\n", 9)},
        {"subdirectory word FFFFh", "\xFF\xFF\\GAMES\n", subdir, StreamStatus::read_failed, ""},
        {"subdirectory without its line", std::string("\x02\0", 2), subdir, StreamStatus::read_failed, ""},
        {"subdirectory skipped", std::string("\x02\0\\GAMES\n", 9), skip, StreamStatus::ok, ""},
        {"blank marker", " ", marker, StreamStatus::ok, " "},
        {"blank marker filled", " ", filled, StreamStatus::ok, "CTools\n"},
        {"marker and line", "*a note\n", marker, StreamStatus::ok, "Ca note\n"},
        {"marker and line kept", "Ca note\n", filled, StreamStatus::ok, "Ca note\n"},
        {"marker FFh", "\xFF" "a note\n", marker, StreamStatus::read_failed, ""},
        {"no marker", "", marker, StreamStatus::read_failed, ""},
        {"marker without its line", "C", marker, StreamStatus::read_failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, out] = run_step(fake, c.in, c.step);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
    }
}

// The label a volume step hands back: the bytes read and a NUL.
TEST(RecordCopy, VolumeLabelHandedBack)
{
    FakeHost fake;
    char label[12];
    std::memset(label, 'x', sizeof label);
    run_step(fake, "AB\n" + std::string(VOLUME_REST_BYTES, '\0'),
             [&](RecordReader& r, RecordWriter& w) { return copy_volume(r, w, label); });
    EXPECT_EQ(std::string(label, 4), std::string("AB\n\0", 4));
    EXPECT_EQ(label[4], 'x');
}

// Once the output has failed, every step says so.
TEST(RecordCopy, WriteFailureIsReported)
{
    FakeHost fake;
    host_faults.write = 1;
    auto [status, out] = run_step(fake, "*a note\n", [](RecordReader& r, RecordWriter& w) {
        EXPECT_FALSE(w.write("x", 1) && w.flush());
        return copy_marker(r, w);
    });
    host_faults.write = 0;
    EXPECT_EQ(status, StreamStatus::write_failed);
    EXPECT_EQ(out, "");
}

}  // namespace
