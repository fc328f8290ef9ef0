// Key decoding as a table: bytes from a terminal in, the DOS key out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/host/host.h"

namespace {

struct KeyCase {
    const char* bytes;
    bool complete;
    std::size_t used;  // 0: more bytes needed
    int key;
};

std::size_t decode(const std::string& s, bool complete, int* key)
{
    return decode_key(reinterpret_cast<const unsigned char*>(s.data()), s.size(), complete, key);
}

const KeyCase KEY_CASES[] = {
    // Plain bytes.
    {"\r", false, 1, KEY_ENTER},
    {"\n", false, 1, KEY_ENTER},
    {"\x7f", false, 1, KEY_BACKSPACE},
    {"\b", false, 1, KEY_BACKSPACE},
    {"a", false, 1, 'a'},
    {"ab", false, 1, 'a'},
    {"\x03", false, 1, KEY_CTRL_C},
    {"\x1a" "a", false, 1, 0},  // Ctrl-Z suspends; it is never a key
    {"\xe9", false, 1, 0xE9},
    {"\x81", false, 1, 0x81},
    // ESC alone only when nothing follows in time.
    {"\x1b", false, 0, 0},
    {"\x1b", true, 1, KEY_ESC},
    // Arrows, both forms, and what follows them is left alone.
    {"\x1b[A", false, 3, KEY_UP},
    {"\x1b[B", false, 3, KEY_DOWN},
    {"\x1b[C", false, 3, KEY_RIGHT},
    {"\x1b[D", false, 3, KEY_LEFT},
    {"\x1bOA", false, 3, KEY_UP},
    {"\x1bOB", false, 3, KEY_DOWN},
    {"\x1bOC", false, 3, KEY_RIGHT},
    {"\x1bOD", false, 3, KEY_LEFT},
    {"\x1b[Ax", false, 3, KEY_UP},
    // Home and End in all their forms.
    {"\x1b[H", false, 3, KEY_HOME},
    {"\x1bOH", false, 3, KEY_HOME},
    {"\x1b[1~", false, 4, KEY_HOME},
    {"\x1b[7~", false, 4, KEY_HOME},
    {"\x1b[F", false, 3, KEY_END},
    {"\x1bOF", false, 3, KEY_END},
    {"\x1b[4~", false, 4, KEY_END},
    {"\x1b[8~", false, 4, KEY_END},
    // Paging and editing keys.
    {"\x1b[5~", false, 4, KEY_PGUP},
    {"\x1b[6~", false, 4, KEY_PGDN},
    {"\x1b[2~", false, 4, KEY_INS},
    {"\x1b[3~", false, 4, KEY_DEL},
    // Function keys in both forms.
    {"\x1bOP", false, 3, KEY_F1},
    {"\x1bOQ", false, 3, KEY_F2},
    {"\x1bOR", false, 3, KEY_F3},
    {"\x1bOS", false, 3, KEY_F4},
    {"\x1b[11~", false, 5, KEY_F1},
    {"\x1b[12~", false, 5, KEY_F2},
    {"\x1b[13~", false, 5, KEY_F3},
    {"\x1b[14~", false, 5, KEY_F4},
    {"\x1b[15~", false, 5, KEY_F5},
    {"\x1b[17~", false, 5, KEY_F6},
    {"\x1b[18~", false, 5, KEY_F7},
    {"\x1b[19~", false, 5, KEY_F8},
    {"\x1b[20~", false, 5, KEY_F9},
    {"\x1b[21~", false, 5, KEY_F10},
    // The Linux console's F1-F5.
    {"\x1b[[A", false, 4, KEY_F1},
    {"\x1b[[E", false, 4, KEY_F5},
    {"\x1b[[Z", false, 4, 0},
    {"\x1b[[", false, 0, 0},
    // Modifier forms give the plain key.
    {"\x1b[1;5A", false, 6, KEY_UP},
    {"\x1b[1;2D", false, 6, KEY_LEFT},
    {"\x1b[1;3H", false, 6, KEY_HOME},
    {"\x1b[5;5~", false, 6, KEY_PGUP},
    {"\x1b[3;2~", false, 6, KEY_DEL},
    {"\x1b[1;2P", false, 6, KEY_F1},
    {"\x1b[15;5~", false, 7, KEY_F5},
    {"\x1b[21;2~", false, 7, KEY_F10},
    {"\x1bO5S", false, 4, KEY_F4},
    // Alt+letter, either case.
    {"\x1b" "a", false, 2, 0x1E00},
    {"\x1b" "A", false, 2, 0x1E00},
    {"\x1b" "b", false, 2, 0x3000},
    {"\x1b" "B", false, 2, 0x3000},
    {"\x1bq", false, 2, 0x1000},
    {"\x1bz", false, 2, 0x2C00},
    {"\x1bm", false, 2, 0x3200},
    // ESC O is Alt+O when nothing follows, the start of a key when something does.
    {"\x1bO", false, 0, 0},
    {"\x1bO", true, 2, 0x1800},
    // Incomplete sequences wait; cut off, they are dropped.
    {"\x1b[", false, 0, 0},
    {"\x1b[", true, 2, 0},
    {"\x1b[1;5", false, 0, 0},
    {"\x1b[1;5", true, 5, 0},
    {"\x1b[15", true, 4, 0},
    // Unknown sequences are swallowed whole and give no key.
    {"\x1b[99~", false, 5, 0},
    {"\x1b[200~", false, 6, 0},
    {"\x1b[Z", false, 3, 0},
    {"\x1b[E", false, 3, 0},
    {"\x1b[16~", false, 5, 0},
    {"\x1bOz", false, 3, 0},
    {"\x1b" "1", false, 2, 0},
    {"\x1b ", false, 2, 0},
    {"\x1b\xe9", false, 2, 0},
    // A control byte cannot continue a sequence: ESC stands alone, or the
    // sequence so far is dropped and the control byte stays.
    {"\x1b\x1b", false, 1, KEY_ESC},
    {"\x1b\x1b[A", false, 1, KEY_ESC},
    {"\x1b\r", false, 1, KEY_ESC},
    {"\x1b\x7f", false, 1, KEY_ESC},
    {"\x1b[1\r", false, 3, 0},
    {"\x1bO\r", false, 2, 0},
};

TEST(DecodeKey, Table)
{
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.complete ? " complete" : ""));
        int key = -1;
        EXPECT_EQ(decode(c.bytes, c.complete, &key), c.used);
        EXPECT_EQ(key, c.key);
    }
}

TEST(DecodeKey, NothingGivesNothing)
{
    int key = -1;
    EXPECT_EQ(decode_key(nullptr, 0, true, &key), 0u);
    EXPECT_EQ(key, 0);
}

TEST(DecodeKey, NulIsNoKey)
{
    const unsigned char nul = 0;
    int key = -1;
    EXPECT_EQ(decode_key(&nul, 1, false, &key), 1u);
    EXPECT_EQ(key, 0);
}

// A run of parameters that never ends is dropped in bounded pieces, so a
// reader never waits for ever nor needs an unbounded buffer.
TEST(DecodeKey, EndlessSequenceIsDroppedInPieces)
{
    std::string s = "\x1b[" + std::string(100, '1');
    int key = -1;
    std::size_t used = decode(s, false, &key);
    EXPECT_GT(used, 0u);
    EXPECT_LE(used, 64u);
    EXPECT_EQ(key, 0);
}

// A whole stream of bytes decoded key by key, as the reader does.
TEST(DecodeKey, StreamOfKeys)
{
    const std::string s = "ab\x1b[Ac\x1bOP\r\x1b[99~x\x1b[1;5B\x1bq\x7f";
    std::vector<int> keys;
    std::size_t pos = 0;
    while (pos < s.size()) {
        int key = 0;
        std::size_t used = decode_key(reinterpret_cast<const unsigned char*>(s.data()) + pos,
                                      s.size() - pos, true, &key);
        ASSERT_GT(used, 0u);
        pos += used;
        if (key)
            keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<int>{'a', 'b', KEY_UP, 'c', KEY_F1, KEY_ENTER, 'x', KEY_DOWN,
                                      0x1000, KEY_BACKSPACE}));
}

TEST(AltKey, EveryLetterHasItsScanCode)
{
    const struct {
        char letter;
        int scan;
    } letters[] = {
        {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16},
        {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
        {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C}, {'X', 0x2D},
        {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32},
    };
    for (const auto& l : letters) {
        SCOPED_TRACE(l.letter);
        EXPECT_EQ(alt_key(l.letter), l.scan * 256);
        EXPECT_EQ(alt_key(static_cast<char>(l.letter + 32)), l.scan * 256);
        // And ESC followed by the letter decodes to it.
        const unsigned char seq[2] = {0x1B, static_cast<unsigned char>(l.letter + 32)};
        int key = 0;
        EXPECT_EQ(decode_key(seq, 2, false, &key), 2u);
        EXPECT_EQ(key, l.scan * 256);
    }
}

TEST(AltKey, NotALetter)
{
    for (char c : {'0', '9', ' ', '@', '[', '`', '{', '\0'})
        EXPECT_EQ(alt_key(c), 0) << static_cast<int>(c);
}

}  // namespace
