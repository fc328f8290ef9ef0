// Key decoding: the bytes a terminal sends, turned into the keys the DOS
// keyboard would have delivered. A pure function, so the whole table can be
// tested without a terminal.
//
//   bytes                                   key
//   CR, LF                                  Enter 0Dh
//   DEL 7Fh, BS 08h                         Backspace 08h
//   ESC alone                               Escape 1Bh
//   ESC [ A/B/C/D, ESC O A/B/C/D            Up/Down/Right/Left
//   ESC [ H, ESC O H, ESC [ 1~, ESC [ 7~    Home
//   ESC [ F, ESC O F, ESC [ 4~, ESC [ 8~    End
//   ESC [ 5~ / 6~                           PgUp / PgDn
//   ESC [ 2~ / 3~                           Ins / Del
//   ESC O P..S, ESC [ 11~..14~              F1-F4 (also ESC [ P..S and the
//                                           Linux console's ESC [ [ A..E for F1-F5)
//   ESC [ 15~ 17~ 18~ 19~ 20~ 21~           F5-F10
//   ESC letter                              Alt+letter
//   Ctrl-Z 1Ah                              no key: it suspends the program
//                                           (the terminal driver sends SIGTSTP)
//
// Modifier parameters (ESC [ 1 ; 5 A) are ignored: the plain key is given.
#include <cctype>

#include "common/host/host.h"

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char CTRL_Z = 0x1A;

// Longest sequence waited for: a terminal's keys are far shorter, so a run
// this long without a final byte is garbage and is dropped.
constexpr std::size_t SEQUENCE_MAX = 32;

// The PC keyboard scan codes of the letter keys A..Z.
constexpr unsigned char LETTER_SCAN[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

bool is_parameter(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The key of a final byte shared by ESC [ and ESC O sequences; 0 for none.
int letter_final_key(unsigned char final)
{
    switch (final) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': return KEY_F1;
    case 'Q': return KEY_F2;
    case 'R': return KEY_F3;
    case 'S': return KEY_F4;
    default: return 0;
    }
}

// ESC [ n ~ : the key of the first parameter n.
int tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return KEY_HOME;
    case 4: case 8: return KEY_END;
    case 2: return KEY_INS;
    case 3: return KEY_DEL;
    case 5: return KEY_PGUP;
    case 6: return KEY_PGDN;
    case 11: return KEY_F1;
    case 12: return KEY_F2;
    case 13: return KEY_F3;
    case 14: return KEY_F4;
    case 15: return KEY_F5;
    case 17: return KEY_F6;
    case 18: return KEY_F7;
    case 19: return KEY_F8;
    case 20: return KEY_F9;
    case 21: return KEY_F10;
    default: return 0;
    }
}

// A sequence ESC <intro> parameters final, starting at bytes[0] = ESC.
// Returns the bytes used (0: more needed) and sets *key (0 for an unknown one).
std::size_t decode_sequence(const unsigned char* bytes, std::size_t len, bool complete, int* key)
{
    const bool csi = bytes[1] == '[';
    std::size_t i = 2;
    while (i < len && i < SEQUENCE_MAX && is_parameter(bytes[i]))
        ++i;
    if (i == SEQUENCE_MAX) {
        *key = 0;
        return i;
    }
    if (i == len) {
        if (!complete)
            return 0;
        // Cut off before its final byte: nothing to make of it.
        *key = 0;
        return len;
    }
    const unsigned char final = bytes[i];
    if (!is_final(final)) {
        // A control byte cannot belong to a sequence: drop what came before it
        // and let it be read as a key of its own.
        *key = 0;
        return i;
    }
    if (csi && final == '[' && i == 2) {
        // The Linux console's F1-F5: ESC [ [ A..E.
        if (len < 4) {
            if (!complete)
                return 0;
            *key = 0;
            return len;
        }
        const unsigned char c = bytes[3];
        *key = c >= 'A' && c <= 'E' ? KEY_F1 + (c - 'A') * 0x100 : 0;
        return 4;
    }
    if (csi && final == '~') {
        int n = 0;
        for (std::size_t j = 2; j < i && bytes[j] >= '0' && bytes[j] <= '9' && n < 1000; ++j)
            n = n * 10 + (bytes[j] - '0');
        *key = tilde_key(n);
    } else {
        *key = letter_final_key(final);
    }
    return i + 1;
}

}  // namespace

int alt_key(char letter)
{
    const int c = std::toupper(static_cast<unsigned char>(letter));
    if (c < 'A' || c > 'Z')
        return 0;
    return LETTER_SCAN[c - 'A'] * 0x100;
}

std::size_t decode_key(const unsigned char* bytes, std::size_t len, bool complete, int* key)
{
    *key = 0;
    if (len == 0)
        return 0;
    const unsigned char b0 = bytes[0];
    if (b0 != ESC) {
        if (b0 == '\r' || b0 == '\n')
            *key = KEY_ENTER;
        else if (b0 == 0x7F || b0 == 0x08)
            *key = KEY_BACKSPACE;
        else if (b0 == CTRL_Z)
            *key = 0;  // never a key, also when it comes through a pipe
        else
            *key = b0;  // a NUL gives 0: no key
        return 1;
    }
    if (len == 1) {
        if (!complete)
            return 0;
        *key = KEY_ESC;
        return 1;
    }
    const unsigned char b1 = bytes[1];
    // A control byte (another ESC among them) cannot continue a sequence: the
    // ESC was a key of its own and the next byte is read afresh.
    if (b1 < 0x20 || b1 == 0x7F) {
        *key = KEY_ESC;
        return 1;
    }
    if (b1 == '[' || b1 == 'O') {
        if (len == 2 && complete) {
            // Nothing followed: ESC O is Alt+O, ESC [ is unknown.
            *key = b1 == 'O' ? alt_key('O') : 0;
            return 2;
        }
        return decode_sequence(bytes, len, complete, key);
    }
    if ((b1 >= 'A' && b1 <= 'Z') || (b1 >= 'a' && b1 <= 'z'))
        *key = alt_key(static_cast<char>(b1));
    return 2;  // Alt with anything else is unknown
}
