// Files under DOS names: case-insensitive lookup, text mode, files that
// replace another only when complete, the fault counters, the drive check.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host/host.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_dir.h"

namespace {

class Files : public testing::Test {
protected:
    TempDir tmp{"fdk-host"};
    std::string dir = tmp.dir();  // a fresh directory, with a trailing '/'

    void SetUp() override { host_faults = HostFaults{}; }
    void TearDown() override { host_faults = HostFaults{}; }
    std::string path(const std::string& name) const { return dir + name; }
    void put(const std::string& name, const std::string& bytes) const { spit(path(name), bytes); }
    std::string get(const std::string& name) const { return slurp(path(name)); }
    // Every entry of the directory (a temporary left behind shows here).
    std::vector<std::string> entries(const std::string& sub = "") const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path(sub)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read_all(HostFile* f)
    {
        std::string s;
        char buf[7];  // small, so reads cross its edges
        for (std::size_t n; (n = host_read(f, buf, sizeof buf)) > 0;)
            s.append(buf, n);
        return s;
    }
};

// ---------------------------------------------------------------- names

TEST_F(Files, ExistingFileIsFoundWhateverTheCase)
{
    put("Sub/Data.Txt", "hello");
    // Four spellings of one file: other case, all upper case, backslash separators and a doubled
    // backslash; each must open the same bytes and resolve to the spelling on disk.
    for (const char* name : {"Sub/Data.Txt", "SUB/DATA.TXT", "sub\\data.txt", "sUb\\\\dAtA.tXt"}) {
        SCOPED_TRACE(name);
        HostFile* f = host_open(path(name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_all(f), "hello");
        EXPECT_EQ(host_close(f), 0);
        EXPECT_EQ(host_resolve(path(name).c_str()), path("Sub/Data.Txt"));
    }
}

// Two files differ only in case. An exact spelling picks its own file; "a.Txt" matches neither
// exactly and resolves to "A.TXT", the first in sorted byte order ('A' is 0x41, 'a' is 0x61).
TEST_F(Files, ExactSpellingWinsThenTheFirstInSortedOrder)
{
    put("a.txt", "lower");
    put("A.TXT", "upper");
    EXPECT_EQ(host_resolve(path("a.txt").c_str()), path("a.txt"));
    EXPECT_EQ(host_resolve(path("A.TXT").c_str()), path("A.TXT"));
    EXPECT_EQ(host_resolve(path("a.Txt").c_str()), path("A.TXT"));
}

TEST_F(Files, NewNamesKeepTheirSpellingInTheExistingDirectory)
{
    put("Sub/x", "");
    // An existing directory part takes its spelling from disk while the new leaf keeps the
    // spelling given; when no directory matches, the whole path comes back as given.
    EXPECT_EQ(host_resolve(path("SUB/New.File").c_str()), path("Sub/New.File"));
    EXPECT_EQ(host_resolve(path("NoDir/Sub/X").c_str()), path("NoDir/Sub/X"));
    // A trailing separator is kept after the directory's disk spelling.
    EXPECT_EQ(host_resolve(path("sub/").c_str()), path("Sub/"));

    HostFile* f = host_open(path("sub\\NEW.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(host_close(f), 0);
    // The file lands in the existing "Sub" directory under "NEW.txt", exactly as it was typed.
    EXPECT_EQ(entries("Sub"), (std::vector<std::string>{"NEW.txt", "x"}));
}

TEST_F(Files, WritingAnExistingNameInOtherCaseRewritesThatFile)
{
    put("OUT.LST", "old");
    HostFile* f = host_open(path("out.lst").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host_write(f, "new", 3);
    EXPECT_EQ(host_close(f), 0);
    // Opening an existing name in another case for writing rewrites that file; no second entry is
    // created beside it.
    EXPECT_EQ(entries(), (std::vector<std::string>{"OUT.LST"}));
    EXPECT_EQ(get("OUT.LST"), "new");
}

TEST_F(Files, RelativeNamesStartAtTheCurrentDirectory)
{
    put("Rel/File.Dir", "rel");
    // Relative names resolve against the process's current directory, so the test moves into the
    // fresh directory and back; the resolved relative name stays relative.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(host_resolve("rel\\file.dir"), "Rel/File.Dir");
    EXPECT_TRUE(host_exists("REL/FILE.DIR"));
    EXPECT_TRUE(host_same_file("rel/file.dir", (dir + "Rel/File.Dir").c_str()));
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(Files, OpenFailures)
{
    put("Sub/x", "");
    // Four refusals: a missing file, a directory, a new file whose parent directory does not
    // exist, and the unknown mode string "q".
    EXPECT_EQ(host_open(path("missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(host_open(path("sub").c_str(), "rb"), nullptr);  // a directory is no file
    EXPECT_EQ(host_open(path("nodir/new").c_str(), "wb"), nullptr);
    EXPECT_EQ(host_open(path("Sub/x").c_str(), "q"), nullptr);
}

TEST_F(Files, ExistsRemoveAndSameFile)
{
    put("One.Dat", "1");
    put("Two.Dat", "2");
    // A hard link gives a second name for the same file, so host_same_file has to compare the
    // files themselves rather than their names.
    ASSERT_EQ(link(path("One.Dat").c_str(), path("Link.Dat").c_str()), 0);
    EXPECT_TRUE(host_exists(path("ONE.DAT").c_str()));
    EXPECT_FALSE(host_exists(path("three.dat").c_str()));

    EXPECT_TRUE(host_same_file(path("one.dat").c_str(), path("One.Dat").c_str()));
    EXPECT_TRUE(host_same_file(path("ONE.DAT").c_str(), path("link.dat").c_str()));
    EXPECT_FALSE(host_same_file(path("one.dat").c_str(), path("two.dat").c_str()));
    EXPECT_FALSE(host_same_file(path("one.dat").c_str(), path("three.dat").c_str()));
    // A missing file is not the same file as itself: both names must exist for a true result.
    EXPECT_FALSE(host_same_file(path("three.dat").c_str(), path("three.dat").c_str()));

    EXPECT_EQ(host_remove(path("TWO.DAT").c_str()), 0);
    EXPECT_FALSE(host_exists(path("Two.Dat").c_str()));
    // The second remove fails because the file is already gone.
    EXPECT_NE(host_remove(path("TWO.DAT").c_str()), 0);
}

TEST_F(Files, RenameNeverRemovesAnotherFile)
{
    put("DB.DIR", "db");
    put("DB.BAK", "bak");
    // As on DOS: the target must be deleted first.
    EXPECT_NE(host_rename(path("db.dir").c_str(), path("db.bak").c_str()), 0);
    EXPECT_EQ(get("DB.DIR"), "db");
    EXPECT_EQ(get("DB.BAK"), "bak");

    ASSERT_EQ(host_remove(path("db.bak").c_str()), 0);
    // Once the target is gone, the rename succeeds and the new name keeps the spelling passed in,
    // "Db.Bak".
    EXPECT_EQ(host_rename(path("db.dir").c_str(), path("Db.Bak").c_str()), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Db.Bak"}));
    EXPECT_EQ(get("Db.Bak"), "db");

    // A change of case is no other file.
    EXPECT_EQ(host_rename(path("db.bak").c_str(), path("DB.BAK").c_str()), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"DB.BAK"}));

    // Renaming a file that does not exist fails.
    EXPECT_NE(host_rename(path("missing").c_str(), path("other").c_str()), 0);
}

// ---------------------------------------------------------------- modes

TEST_F(Files, TextModeWritesCrLf)
{
    HostFile* f = host_open(path("t.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Text mode turns each '\n' into CR LF, yet each call returns the caller's count, not the
    // expanded one: 6 for the write and 3 for "42\n". That builds "a\r\nb\r\n\r\nc\r\n42\r\nx".
    EXPECT_EQ(host_write(f, "a\nb\n\nc", 6), 6u);
    EXPECT_EQ(host_putc('\n', f), '\n');
    EXPECT_EQ(host_printf(f, "%d%s", 42, "\n"), 3);
    EXPECT_EQ(host_putc('x', f), 'x');
    EXPECT_EQ(host_close(f), 0);
    EXPECT_EQ(get("t.txt"), "a\r\nb\r\n\r\nc\r\n42\r\nx");
}

TEST_F(Files, BinaryModeWritesBytesUnchanged)
{
    HostFile* f = host_open(path("b.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The length 7 is needed because the text holds a NUL; in binary mode CR, Ctrl-Z (0x1A) and
    // NUL all pass through unchanged.
    EXPECT_EQ(host_write(f, "a\nb\r\x1a\0z", 7), 7u);
    EXPECT_EQ(host_putc(0xFF, f), 0xFF);
    EXPECT_EQ(host_printf(f, "%s\n", "p"), 2);
    EXPECT_EQ(host_close(f), 0);
    // Ten bytes: the seven written, 0xFF from host_putc, then "p\n" with no CR added.
    EXPECT_EQ(get("b.bin"), std::string("a\nb\r\x1a\0z\xffp\n", 10));
}

TEST_F(Files, TextModeReadsCrLfAsLfAndStopsAtCtrlZ)
{
    put("t.txt", "a\r\nb\rc\n\r\r\nd\x1atail\r\n");
    // Traced: CR LF after "a" becomes LF; the lone CR after "b" stays; the bare LF after "c"
    // stays; "\r\r\n" gives "\r\n"; Ctrl-Z after "d" ends the text, so "tail" is never read.
    const std::string expected = "a\nb\rc\n\r\nd";

    HostFile* f = host_open(path("t.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), expected);
    // Once the end is reached, further reads keep returning EOF.
    EXPECT_EQ(host_getc(f), EOF);

    // Character by character the same, and a seek starts it over.
    ASSERT_EQ(host_seek(f, 0), 0);
    std::string s;
    for (int c; (c = host_getc(f)) != EOF;)
        s += static_cast<char>(c);
    EXPECT_EQ(s, expected);
    // Reaching the Ctrl-Z end is not an error.
    EXPECT_FALSE(host_error(f));
    EXPECT_EQ(host_close(f), 0);

    // Binary mode reads every byte.
    f = host_open(path("t.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), get("t.txt"));
    host_close(f);
}

TEST_F(Files, TextModeCrAtTheEndStays)
{
    // A CR at the very end has no LF after it to join, so it is kept; "rt" counts as text mode.
    put("cr.txt", "x\r");
    HostFile* f = host_open(path("cr.txt").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "x\r");
    host_close(f);
}

TEST_F(Files, LongPrintfIsWrittenWhole)
{
    std::string longer(2000, 'q');
    HostFile* f = host_open(path("p.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The count returned is the full formatted length: 2000 plus two brackets gives 2002, and the
    // file holds all of it.
    EXPECT_EQ(host_printf(f, "<%s>", longer.c_str()), 2002);
    EXPECT_EQ(host_close(f), 0);
    EXPECT_EQ(get("p.txt"), "<" + longer + ">");
}

// ---------------------------------------------------------------- replacing

TEST_F(Files, ReplacingFileAppearsOnlyAtTheClose)
{
    put("DB.DIR", "old");
    // Mode 0640 is set on the old file so that the check at the end shows the replacement took
    // over that mode.
    ASSERT_EQ(chmod(path("DB.DIR").c_str(), 0640), 0);

    HostFile* f = host_create_replacing(path("db.dir").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(host_write(f, "new\n", 4), 4u);
    // Even a flush does not publish the new bytes: the name keeps the old content until the close.
    EXPECT_EQ(host_flush(f), 0);
    EXPECT_EQ(get("DB.DIR"), "old");
    EXPECT_EQ(entries().size(), 2u);  // the old file and the temporary

    EXPECT_EQ(host_close(f), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"DB.DIR"}));
    EXPECT_EQ(get("DB.DIR"), "new\n");  // binary: no CR
    struct stat st;
    ASSERT_EQ(stat(path("DB.DIR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Files, ReplacingANewNameCreatesItAsGiven)
{
    // The umask is pinned to 022 so that the expected mode 0644 does not depend on the
    // environment; the old mask is put back before the checks.
    mode_t mask = umask(022);
    HostFile* f = host_create_replacing(path("New.Dir").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(host_write(f, "abc", 3), 3u);
    // w+b reads back what it wrote.
    ASSERT_EQ(host_seek(f, 1), 0);
    char c = 0;
    EXPECT_EQ(host_read(f, &c, 1), 1u);
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(host_close(f), 0);
    umask(mask);
    EXPECT_EQ(entries(), (std::vector<std::string>{"New.Dir"}));
    EXPECT_EQ(get("New.Dir"), "abc");
    struct stat st;
    ASSERT_EQ(stat(path("New.Dir").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Files, AbandonedReplacingFileLeavesTheOldOne)
{
    put("DB.DIR", "old");
    HostFile* f = host_create_replacing(path("DB.DIR").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host_write(f, "partial", 7);
    // host_abandon drops the temporary. The old file keeps its bytes, and for a new name nothing
    // at all is created.
    host_abandon(f);
    EXPECT_EQ(entries(), (std::vector<std::string>{"DB.DIR"}));
    EXPECT_EQ(get("DB.DIR"), "old");

    f = host_create_replacing(path("NEW.DIR").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host_abandon(f);
    EXPECT_EQ(entries(), (std::vector<std::string>{"DB.DIR"}));
}

TEST_F(Files, ReplacingThroughALinkKeepsTheLink)
{
    put("real.dir", "old");
    // A relative symlink: replacing through it writes the target "real.dir" while "link.dir" stays
    // a link.
    ASSERT_EQ(symlink("real.dir", path("link.dir").c_str()), 0);
    HostFile* f = host_create_replacing(path("link.dir").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host_write(f, "new", 3);
    EXPECT_EQ(host_close(f), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.dir")));
    EXPECT_EQ(get("real.dir"), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.dir", "real.dir"}));
}

// A file the user may not write is not replaced behind its back: the create
// fails as an open for writing would, and the file stays as it was. One the
// user may write is replaced and keeps its mode.
TEST_F(Files, ReadOnlyTargetIsRefusedAndLeftAlone)
{
    put("RO.DIR", "old");
    ASSERT_EQ(chmod(path("RO.DIR").c_str(), 0444), 0);
    put("RW.DIR", "old");
    ASSERT_EQ(chmod(path("RW.DIR").c_str(), 0666), 0);
    {
        // The block confines AsOrdinaryUser to the two creates; the checks after it read the files
        // back outside that scope.
        AsOrdinaryUser user(dir);
        // errno is cleared first so that EACCES can only come from this create.
        errno = 0;
        EXPECT_EQ(host_create_replacing(path("ro.dir").c_str(), "wb"), nullptr);
        EXPECT_EQ(errno, EACCES);

        HostFile* f = host_create_replacing(path("rw.dir").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        host_write(f, "new", 3);
        EXPECT_EQ(host_close(f), 0);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"RO.DIR", "RW.DIR"}));
    EXPECT_EQ(get("RO.DIR"), "old");
    EXPECT_EQ(get("RW.DIR"), "new");
    struct stat st;
    ASSERT_EQ(stat(path("RO.DIR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(stat(path("RW.DIR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST_F(Files, ReplacingADirectoryIsRefused)
{
    put("Sub/x", "");
    // A directory cannot be replaced: the create fails and leaves no temporary beside it.
    EXPECT_EQ(host_create_replacing(path("sub").c_str(), "wb"), nullptr);
    EXPECT_EQ(entries(), (std::vector<std::string>{"Sub"}));
}

// Every injected failure of a replacing file: the close fails, the old file
// is intact and no temporary is left behind.
TEST_F(Files, FailedReplacingFileLeavesTheOldOne)
{
    // Each case arms one fault counter. The writes run in the order host_write, host_putc,
    // host_printf, host_write, so a write fault of 3 hits the host_printf. Rename and close faults
    // show only at host_close.
    const struct {
        const char* name;
        HostFaults faults;
        bool write_error;  // host_error tells of it before the close
    } cases[] = {
        {"first write", {.write = 1}, true},
        {"third write", {.write = 3}, true},
        {"rename", {.rename = 1}, false},
        {"close", {.close = 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("DB.DIR", "old");
        HostFile* f = host_create_replacing(path("DB.DIR").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The faults are armed after the create so that its own open is not counted.
        host_faults = c.faults;
        host_write(f, "new", 3);
        host_putc('\n', f);
        host_printf(f, "%d", 1);
        host_write(f, "more", 4);
        EXPECT_EQ(host_error(f), c.write_error);
        EXPECT_NE(host_close(f), 0);
        EXPECT_EQ(get("DB.DIR"), "old");
        EXPECT_EQ(entries(), (std::vector<std::string>{"DB.DIR"}));
        // The counters are cleared at the end of each case, and DB.DIR is rewritten at the start
        // of the next, so each case starts fresh.
        host_faults = HostFaults{};
    }
}

// ---------------------------------------------------------------- faults

TEST_F(Files, OpenFaultHitsTheNthOpenOnly)
{
    put("a", "a");
    // The open counter counts every open, plain or replacing. With 2, the first host_open succeeds
    // and the replacing create is the one that fails.
    host_faults.open = 2;
    HostFile* first = host_open(path("a").c_str(), "rb");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(host_create_replacing(path("b").c_str(), "wb"), nullptr);
    // The counter reads 0 once it has fired, so the third open goes through.
    EXPECT_EQ(host_faults.open, 0);
    HostFile* third = host_open(path("a").c_str(), "rb");
    EXPECT_NE(third, nullptr);
    host_close(first);
    host_close(third);
    // The failed create leaves neither "b" nor a temporary behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a"}));
}

TEST_F(Files, WriteFaultCountsEveryKindOfWrite)
{
    // The nth write fails and the other two still reach the file: with nth 2 the 'B' from
    // host_putc is lost and the file reads "AC".
    const struct {
        const char* name;
        int nth;
        std::string written;
    } cases[] = {
        {"host_write", 1, "BC"},
        {"host_putc", 2, "AC"},
        {"host_printf", 3, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostFile* f = host_open(path("w").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        host_faults.write = c.nth;
        // Elements of a braced initializer are evaluated left to right, so the three writes happen
        // in the order A, B, C that the counter counts.
        bool failed[3] = {host_write(f, "A", 1) != 1, host_putc('B', f) == EOF,
                          host_printf(f, "%c", 'C') != 1};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(failed[i], i + 1 == c.nth) << i;
        EXPECT_TRUE(host_error(f));
        EXPECT_NE(host_close(f), 0);  // a plain file reports the lost write too
        EXPECT_EQ(get("w"), c.written);
    }
}

TEST_F(Files, SeekAndCloseFaults)
{
    put("s", "0123");
    HostFile* f = host_open(path("s").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // A seek fault fires once: the first seek fails, the retry succeeds, and reading at offset 2
    // gives '2'.
    host_faults.seek = 1;
    EXPECT_NE(host_seek(f, 2), 0);
    EXPECT_EQ(host_seek(f, 2), 0);
    EXPECT_EQ(host_getc(f), '2');
    // The close fault makes host_close report failure and uses up the counter.
    host_faults.close = 1;
    EXPECT_NE(host_close(f), 0);
    EXPECT_EQ(host_faults.close, 0);
}

TEST_F(Files, RenameFaultCountsPlainRenames)
{
    put("a", "a");
    // The armed rename fails and leaves "a" where it was; the retry, with the counter spent,
    // succeeds.
    host_faults.rename = 1;
    EXPECT_NE(host_rename(path("a").c_str(), path("b").c_str()), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(host_rename(path("a").c_str(), path("b").c_str()), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"b"}));
}

// A host whose console is a file, so standard output can be read back.
struct ConsoleHost : Host {
    // The console is a temporary file; text() flushes it and rewinds it to read back everything
    // written so far.
    std::FILE* console = std::tmpfile();
    ~ConsoleHost() override { std::fclose(console); }
    std::FILE* console_stream() override { return console; }
    std::string text()
    {
        std::fflush(console);
        std::rewind(console);
        std::string s;
        for (int c; (c = std::fgetc(console)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }
};

TEST_F(Files, StandardOutputIsTheConsoleUncountedAndNeverClosed)
{
    ConsoleHost console;
    ASSERT_NE(console.console, nullptr);
    // This installs the file console for standard output; host_install(nullptr) at the end removes
    // it again.
    host_install(&console);
    host_faults.write = 1;
    HostFile* out = host_stdout();
    EXPECT_EQ(host_write(out, "a\n", 2), 2u);
    EXPECT_EQ(host_putc('b', out), 'b');
    EXPECT_EQ(host_printf(out, "%s", "c"), 1);
    EXPECT_EQ(host_faults.write, 1);  // not counted
    host_faults.close = 1;
    // Closing standard output returns 0 and leaves the close fault armed, so it is not counted as
    // a close.
    EXPECT_EQ(host_close(out), 0);
    EXPECT_EQ(host_faults.close, 1);
    // host_con_out writes to the same stream as host_stdout, and its "d" follows "a\nbc" in order
    // once flushed.
    host_con_out("d", 1);
    host_con_flush();
    EXPECT_EQ(console.text(), "a\nbcd");  // binary: the terminal adds the CR
    EXPECT_FALSE(host_error(out));
    host_install(nullptr);
}

// A second name for a file that is about to be replaced: a hard link, or a
// copy where no link can be made; never over another file.
TEST_F(Files, KeepCopyGivesTheOldBytesASecondName)
{
    for (bool link_fails : {false, true}) {
        SCOPED_TRACE(link_fails);
        // A large file ending in "old", so the copy path has many bytes to move and the tail
        // proves they all arrived.
        put("DB.DIR", std::string(200000, 'x') + "old");
        // A link fault forces the copy path. When no fault is armed the counter is already 0, so
        // the check below holds either way.
        host_faults.link = link_fails ? 1 : 0;
        ASSERT_EQ(host_keep_copy(path("db.dir").c_str(), path("DB.BAK").c_str()), 0);
        EXPECT_EQ(host_faults.link, 0);
        struct stat a, b;
        ASSERT_EQ(stat(path("DB.DIR").c_str(), &a), 0);
        ASSERT_EQ(stat(path("DB.BAK").c_str(), &b), 0);
        // The two names share an inode only when the hard link was made.
        EXPECT_EQ(a.st_ino == b.st_ino, !link_fails);
        // The new file replaces the name; the second name keeps the old bytes.
        HostFile* f = host_create_replacing(path("DB.DIR").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        host_write(f, "new", 3);
        ASSERT_EQ(host_close(f), 0);
        EXPECT_EQ(get("DB.DIR"), "new");
        EXPECT_EQ(get("DB.BAK"), std::string(200000, 'x') + "old");
        EXPECT_EQ(entries(), (std::vector<std::string>{"DB.BAK", "DB.DIR"}));
        // Never over an existing file.
        EXPECT_EQ(host_keep_copy(path("DB.DIR").c_str(), path("db.bak").c_str()), -1);
        EXPECT_EQ(get("DB.BAK"), std::string(200000, 'x') + "old");
        // The second name is removed so the next pass starts with DB.DIR alone.
        std::filesystem::remove(path("DB.BAK"));
    }
    // A failed copy leaves nothing under the new name.
    host_faults = {.write = 1, .link = 1};
    EXPECT_EQ(host_keep_copy(path("DB.DIR").c_str(), path("DB.BAK").c_str()), -1);
    EXPECT_EQ(entries(), (std::vector<std::string>{"DB.DIR"}));
}

// ---------------------------------------------------------------- drives

TEST_F(Files, DriveStatus)
{
    put("Sub/x", "");
    // A drive letter before ':' gives DRIVE_INVALID and reports that letter in upper case. Every
    // other path, existing or missing, absolute, relative or empty, is ready and reports 'C'.
    const struct {
        std::string path;
        HostDrive status;
        char letter;
    } cases[] = {
        {"A:X", DRIVE_INVALID, 'A'},
        {"b:\\db.dir", DRIVE_INVALID, 'B'},
        {"c:", DRIVE_INVALID, 'C'},
        {path("sub/new.dir"), DRIVE_READY, 'C'},
        {path("missing/deeper/new.dir"), DRIVE_READY, 'C'},
        {path("SUB\\"), DRIVE_READY, 'C'},
        {"/no-such-dir-fdk/x", DRIVE_READY, 'C'},
        {"FILEDECK.DIR", DRIVE_READY, 'C'},
        {"", DRIVE_READY, 'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The letter starts as '?' so that a call which never sets it fails the check.
        char letter = '?';
        EXPECT_EQ(host_drive_status(c.path.c_str(), &letter), c.status);
        EXPECT_EQ(letter, c.letter);
    }
}

}  // namespace
