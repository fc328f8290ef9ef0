// DECKTAG: streams a FILEDECK database into a new file and gives, on the
// way, every volume and every subdirectory an identifier entry: a file
// record with an empty name and extension "ID", placed first among the
// records of that volume's root directory or of that subdirectory, where a
// comment and a category for the whole disk or directory can be attached.
//
// The output (binary, lines end in a bare LF, words little-endian):
//
// | offset      | size      | content                                                  |
// |-------------|-----------|----------------------------------------------------------|
// | 0           | 9         | "FILEDECK" LF                                            |
// | 9           | len + 1   | the suite's version line                                 |
// | 10 + len    | 2, 2      | nv, ns as read                                           |
// | 14 + len    | 2         | nf + the entries inserted (patched at the end)           |
// | then        | 26 each   | the volumes, unchanged                                   |
// | then        | 2 + line  | the subdirectories, unchanged                            |
// | then        | 25 each   | the file records, with identifier entries inserted:      |
// |             |           | name 9 x 00h, ext "ID" 00h 00h, date, time, size 0,      |
// |             |           | volume v, parent 0 (root) or the subdirectory, and two   |
// |             |           | blank markers. A library member's parent (offset 23) is  |
// |             |           | raised by the entries inserted before it.                |
// |             | 1 [+line] | comment marker: blank, or "C" and the comment line       |
// |             | 1 [+line] | category marker: blank, or "C" and the category line     |
//
// The output is written to a temporary file opened for reading and writing
// (the count is patched last) and replaces the named file only when the
// whole copy succeeded; it may never be the input file itself.
#include "decktag/tag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/record_stream.h"
#include "decklist/stream_run.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/startup.h"

namespace {

constexpr long NONE = -1;

struct Tag {
    HostFile* in = nullptr;
    HostFile* out = nullptr;
    std::unique_ptr<RecordReader> reader;
    std::unique_ptr<RecordWriter> writer;
    char* out_name = nullptr;
    unsigned nv = 0, ns = 0, nf = 0;
    unsigned inserted = 0;

    ~Tag() { release(); }

    void release()
    {
        reader.reset();
        writer.reset();
        if (in)
            host_close(in);
        in = nullptr;
        if (out)
            host_abandon(out);  // a failed run leaves no output behind
        out = nullptr;
        std::free(out_name);
        out_name = nullptr;
    }
};

int finish(Tag& t, int status)
{
    t.release();
    return end_run(status);
}

// The end of a failed run, after its message: the normal end, status 1.
int failed(Tag& t) { return finish(t, 1); }

// The files are given up before the message waits for its key, so that no
// temporary output is left behind even if the run ends at that key.
[[noreturn]] void fail(Tag& t, const char* text)
{
    t.release();
    message(text, MSG_PLAIN);
    run_failed();
}

[[noreturn]] void read_error(Tag& t) { fail(t, "Error reading input file"); }
[[noreturn]] void write_error(Tag& t) { fail(t, "Error writing output file"); }

// A copy step that failed ends the run with the message for its side.
void check(Tag& t, StreamStatus s)
{
    if (s == StreamStatus::read_failed)
        read_error(t);
    if (s == StreamStatus::write_failed)
        write_error(t);
}

// Asks for the input until it opens; false after ESC.
bool open_input(Tag& t, bool ask)
{
    for (;;) {
        if (ask) {
            out_text("\nEnter name of input database (default is ");
            out_text(database_name ? database_name : "");
            out_text("):\n");
            if (ask_file_name(&database_name, 60) || !database_name)
                return false;
        }
        ask = true;  // a name that does not open is asked for again
        t.in = host_open(database_name, "rb");
        if (t.in) {
            t.reader = std::make_unique<RecordReader>(t.in);
            return true;
        }
        message_f(MSG_NOWAIT, "Can't open file %s", database_name);
    }
}

// The header of the input; a database this program cannot copy ends the
// run after its message.
void read_header(Tag& t)
{
    DatabaseCounts counts;
    switch (::read_header(*t.reader, counts)) {
    case HeaderStatus::ok:
        break;
    case HeaderStatus::not_filedeck:
        message("Not a FILEDECK database!", MSG_PLAIN);
        run_failed();
    case HeaderStatus::release_1:
        out_line("This is a release 1 database.  It must be loaded and resaved by\nany FILEDECK "
                 "2.xx or 3.xx version to convert it to a form which this\nroutine can handle.\n");
        message("Bad version", MSG_PLAIN);
        run_failed();
    case HeaderStatus::read_failed:
        read_error(t);
    }
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%u disks, %u subdirectories, %u files",
                  counts.nv, counts.ns, counts.nf);
    out_line(work_buffer);
    t.nv = counts.nv;
    t.ns = counts.ns;
    t.nf = counts.nf;
}

// Asks for the output until it is created; false after ESC.
bool open_output(Tag& t)
{
    char* name = complete_name(const_cast<char*>("ID-ADDED"), database_name, "", 0, 0);
    for (;;) {
        out_line("Enter name for output database, different from input name");
        out_text("Default is ");
        out_line(name ? name : "");
        if (ask_file_name(&name, 60) || !name)
            break;
        if (host_same_file(name, database_name)) {
            // Creating it would destroy the database being read.
            message_f(MSG_NOWAIT, "%s is the input database, the output must be another file",
                      name);
            out_newline();  // the question comes again on a line of its own
            continue;
        }
        if (confirm_overwrite(name))
            continue;
        t.out = host_create_replacing(name, "w+b");
        if (t.out) {
            t.writer = std::make_unique<RecordWriter>(t.out);
            t.out_name = name;
            return true;
        }
        message_f(MSG_NOWAIT, "Can't open output file %s", name);
        out_newline();
    }
    std::free(name);
    return false;
}

void copy_volumes_and_subdirectories(Tag& t)
{
    for (unsigned i = 0; i < t.nv; ++i)
        check(t, copy_volume(*t.reader, *t.writer));
    for (unsigned i = 0; i < t.ns; ++i)
        check(t, copy_subdirectory(*t.reader, *t.writer));
}

void insert_entry(Tag& t, unsigned volume, unsigned parent)
{
    if (t.nf + t.inserted + 1UL > MAX_RECORDS) {
        t.release();
        message_f(MSG_PLAIN,
                  "Too many files: the .ID entries would take the database past %lu files, "
                  "nothing written",
                  MAX_RECORDS);
        run_failed();
    }
    unsigned char rec[FILE_STORED_BYTES + 2] = {};
    rec[FILE_EXT_AT] = 'I';
    rec[FILE_EXT_AT + 1] = 'D';
    set_record_word(rec + FILE_VOLUME_AT, volume);
    set_record_word(rec + FILE_PARENT_AT, parent);
    rec[FILE_STORED_BYTES] = ' ';      // no comment
    rec[FILE_STORED_BYTES + 1] = ' ';  // no category
    check(t, write_step(t.writer->write(rec, sizeof rec)));
    ++t.inserted;
}

void copy_files(Tag& t)
{
    long volume = NONE, parent = NONE;
    for (unsigned i = 0; i < t.nf; ++i) {
        unsigned char rec[FILE_STORED_BYTES];
        check(t, read_step(t.reader->read(rec, sizeof rec) == sizeof rec));
        unsigned word = record_word(rec + FILE_VOLUME_AT);
        unsigned v = word & ~static_cast<unsigned>(LIBRARY_MEMBER) & 0xFFFF;
        bool member = (word & LIBRARY_MEMBER) != 0;
        char* name = reinterpret_cast<char*>(rec + FILE_NAME_AT);
        char* ext = reinterpret_cast<char*>(rec + FILE_EXT_AT);

        if (static_cast<long>(v) != volume) {
            volume = v;
            parent = NONE;
            if (std::memcmp(name, "DUMMY_EN", 9) == 0 && std::memcmp(ext, "TRY", 4) == 0) {
                // The placeholder becomes the volume's entry in place.
                std::memset(name, 0, 9);
                std::memcpy(ext, "ID\0\0", 4);
            }
            if (name[0] != '\0')
                insert_entry(t, v, 0);
        }
        unsigned p = record_word(rec + FILE_PARENT_AT);
        if (!member && p != 0 && static_cast<long>(p) != parent) {
            parent = p;
            if (name[0] != '\0')
                insert_entry(t, v, p);
        }
        if (member)  // its library file has moved down by the entries so far
            set_record_word(rec + FILE_PARENT_AT, (p + t.inserted) & 0xFFFF);

        check(t, write_step(t.writer->write(rec, sizeof rec)));
        check(t, copy_marker(*t.reader, *t.writer));
        check(t, copy_marker(*t.reader, *t.writer));
    }
}

// Corrects the file count in the header once the entries are known.
void patch_count(Tag& t)
{
    check(t, write_step(t.writer->flush()));
    if (t.inserted == 0)
        return;
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "\n%u .ID entries made", t.inserted);
    out_line(work_buffer);
    if (host_seek(t.out, WRITTEN_NF_AT) != 0) {
        t.release();
        message("Error positioning to patch number of files", MSG_SILENT | MSG_NOWAIT);
        write_error(t);
    }
    check(t, write_step(t.writer->word((t.nf + t.inserted) & 0xFFFF) && t.writer->flush()));
}

// The run after start-up; a failure after its message throws RunFailed.
int tag(Tag& t)
{
    if (!open_input(t, startup_info.arg_count < 2))
        return finish(t, 0);
    read_header(t);
    if (!open_output(t))
        return finish(t, 0);

    out_text("\nWriting to ");
    out_text(t.out_name);
    out_text("...");
    scr_cursor();

    check(t, write_header(*t.writer, {t.nv, t.ns, t.nf}));
    copy_volumes_and_subdirectories(t);
    copy_files(t);
    host_close(t.in);  // everything is read
    t.in = nullptr;
    patch_count(t);
    put_output_in_place(t.out);
    return finish(t, 0);
}

}  // namespace

int decktag_main(int argc, char** argv)
{
    return run_stream(DECKTAG, argc, argv, tag, failed);
}
