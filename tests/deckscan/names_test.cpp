// DOS names, comment text and DOS times, as tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "deckscan/names.h"
#include "tests/support/utc_zone.h"

namespace {

// Adds the dot only when the extension is non-empty, so an extensionless name prints as README
// with no trailing dot.
std::string dotted(const DosName& n)
{
    std::string s = n.name;
    if (n.ext[0])
        s += std::string(".") + n.ext;
    return s;
}

// Lower-case names fit and are upper-cased, and punctuation such as & - $ ~ is allowed. A ninth
// name character, a four-letter extension, a second dot, a leading or trailing dot, a space, a
// plus, non-ASCII bytes and the empty name do not fit.
TEST(Names, WhatFitsTheDosForm)
{
    const struct {
        const char* name;
        const char* dos;  // null: does not fit
    } cases[] = {
        {"notes.txt", "NOTES.TXT"},
        {"README", "README"},
        {"a", "A"},
        {"12345678.123", "12345678.123"},
        {"Q&A-1.$$$", "Q&A-1.$$$"},
        {"LONGNA~1.TXT", "LONGNA~1.TXT"},
        {"123456789.txt", nullptr},
        {"name.text", nullptr},
        {"two.dots.txt", nullptr},
        {".profile", nullptr},
        {"notes.", nullptr},
        {"with space.txt", nullptr},
        {"plus+sign", nullptr},
        {"caf\xc3\xa9.txt", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DosName n;
        bool fits = dos_name_fits(c.name, &n);
        EXPECT_EQ(fits, c.dos != nullptr);
        // The DOS form is compared only for names that fit.
        if (fits && c.dos) {
            EXPECT_EQ(dotted(n), c.dos);
        }
    }
}

TEST(Names, ShortNamesInOneDirectory)
{
    // The names of one directory in the order they are given; the expected
    // DOS name and whether it was made short.
    DosNamer namer;
    // The namer remembers every name handed out, so the order of this table matters: NOTES.TXT
    // clashes with the notes.txt before it. Long names drop spaces and leading dots, keep only the
    // last extension cut to three letters, and turn other unusable characters into '_'; the
    // two-byte character in CAF_AU~1 gives one '_'. AVERYL~2 follows ~1 because both extensions
    // shorten to HTM, and ... with no letters left becomes _~1.
    const struct {
        const char* name;
        const char* dos;
        bool shortened;
    } sequence[] = {
        {"Program Files", "PROGRA~1", true},
        {"program files (x86)", "PROGRA~2", true},
        {"notes.txt", "NOTES.TXT", false},
        {"NOTES.TXT", "NOTES~1.TXT", true},
        {"a very long name.html", "AVERYL~1.HTM", true},
        {"a very long name.htm", "AVERYL~2.HTM", true},
        {".bashrc", "BASHRC~1", true},
        {"archive.tar.gz", "ARCHIV~1.GZ", true},
        {"x+y=z.c", "X_Y_Z~1.C", true},
        {"caf\xc3\xa9 au lait.txt", "CAF_AU~1.TXT", true},
        {"...", "_~1", true},
        {"UPPER.TXT", "UPPER.TXT", false},
    };
    for (const auto& c : sequence) {
        SCOPED_TRACE(c.name);
        bool shortened = false;
        DosName n = namer.assign(c.name, &shortened);
        EXPECT_EQ(dotted(n), c.dos);
        EXPECT_EQ(shortened, c.shortened);
    }
}

// The base is cut so that name plus ~number stays eight characters: six letters with ~9, five with
// ~12.
TEST(Names, TheNumberGrowsAndTheNameShrinks)
{
    DosNamer namer;
    std::string last;
    for (int i = 1; i <= 12; ++i) {
        bool shortened = false;
        last = dotted(namer.assign("long file name " + std::to_string(i) + ".txt", &shortened));
        if (i == 9) {
            EXPECT_EQ(last, "LONGFI~9.TXT");
        }
    }
    EXPECT_EQ(last, "LONGF~12.TXT");
}

// A fitting name claimed first is skipped by make_short, and a second claim differing only in case
// is refused.
TEST(Names, AShortNameNeverTakesAFittingNameClaimedFirst)
{
    DosNamer namer;
    DosName n;
    ASSERT_TRUE(namer.claim_fitting("LONGNA~1.TXT", &n));
    EXPECT_EQ(dotted(namer.make_short("long name.txt")), "LONGNA~2.TXT");
    EXPECT_FALSE(namer.claim_fitting("longna~1.txt", &n));
}

// Each control character and each non-ASCII character, whatever its byte length, becomes one '_'
// (the three-byte sequence gives one), and the text is cut to max bytes.
TEST(Names, CommentText)
{
    const struct {
        const char* text;
        std::size_t max;
        const char* expected;
    } cases[] = {
        {"a very long name.html", 64, "a very long name.html"},
        {"tab\there", 64, "tab_here"},
        {"line\nbreak", 64, "line_break"},
        {"caf\xc3\xa9!", 64, "caf_!"},
        {"\xe2\x82\xac sign", 64, "_ sign"},
        {"abcdefghij", 4, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(comment_text(c.text, c.max), c.expected);
    }
    std::string long_name(100, 'x');
    // A 100-character name comes back at 64 characters under NAME_COMMENT_MAX.
    EXPECT_EQ(comment_text(long_name, NAME_COMMENT_MAX).size(), 64u);
}

// Unlike comment_text, shown_name keeps valid printable UTF-8 and replaces byte by byte: each byte
// of a control character, lone or cut sequence, C1 control, overlong form or surrogate becomes its
// own '?'.
TEST(Names, ShownNames)
{
    const struct {
        const char* name;
        const char* text;  // as raw bytes
        const char* shown;
    } cases[] = {
        {"plain", "My Project/a.txt", "My Project/a.txt"},
        {"escape sequence", "x\x1b[2Jy", "x?[2Jy"},
        {"line feed and tab", "a\nb\tc", "a?b?c"},
        {"delete", "a\x7f", "a?"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"lone bytes", "a\xff\xfe" "b", "a??b"},
        {"cut sequence", "a\xe2\x82", "a??"},
        {"C1 control (CSI)", "a\xc2\x9b" "2J", "a??2J"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "?????"},
        {"surrogate", "\xed\xa0\x80", "???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown_name(c.text), c.shown);
    }
}

class DosTimes : public InUtc {};

// For example, 2107-12-31 23:59:59 packs as year 127, month 12, day 31 (0xFF9F) and 23:59:58
// (0xBF7D), because seconds are stored halved. Times before 1980 clamp to 0x0021 with time 0, and
// later ones clamp to that last stamp.
TEST_F(DosTimes, LocalTimeInTheDosFormsClampedOutsideTheirRange)
{
    const struct {
        const char* what;
        std::int64_t t;
        uint16_t date, time;
        bool clamped;
    } cases[] = {
        {"1993-06-15 14:30:09", 740154609, 0x1ACF, 0x73C4, false},
        {"1980-01-01 00:00:00", 315532800, 0x0021, 0x0000, false},
        {"1979-12-31 23:59:59", 315532799, 0x0021, 0x0000, true},
        {"1970-01-01", 0, 0x0021, 0x0000, true},
        {"before 1970", -86400, 0x0021, 0x0000, true},
        {"2107-12-31 23:59:59", 4354819199, 0xFF9F, 0xBF7D, false},
        {"2108-01-01 00:00:00", 4354819200, 0xFF9F, 0xBF7D, true},
        {"2024-02-29 12:00:00", 1709208000, 0x585D, 0x6000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded with the opposite of the expected flag, so the case fails unless dos_stamp writes
        // the flag whether or not it clamps.
        bool clamped = !c.clamped;
        DosStamp s = dos_stamp(c.t, &clamped);
        EXPECT_EQ(s.date, c.date);
        EXPECT_EQ(s.time, c.time);
        EXPECT_EQ(clamped, c.clamped);
    }
}

}  // namespace
