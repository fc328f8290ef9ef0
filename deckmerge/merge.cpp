// DECKMERGE: streams two FILEDECK databases into a third without loading
// either into the catalogue, renumbering the second input's references so
// they point into the combined tables.
//
// The merged file (binary, lines end in a bare LF, words little-endian):
//
// | offset      | size      | content                                                   |
// |-------------|-----------|-----------------------------------------------------------|
// | 0           | 9         | "FILEDECK" LF                                             |
// | 9           | len + 1   | the suite's version line                                  |
// | 10 + len    | 2, 2, 2   | nv1 + nv2, ns1 + ns2 - 1, nf1 + nf2                       |
// | then        | 26 each   | the first input's volumes, then the second's, unchanged:  |
// |             |           | label (11 characters), then 15 bytes (see records.cpp)   |
// | then        | 2 + line  | the first input's ns1 subdirectories unchanged ("Root"    |
// |             |           | first), then the second's records 1 .. ns2 - 1 with nv1   |
// |             |           | added to the volume word (its own "Root" is dropped)      |
// | then        | 25 each   | the first input's file records, then the second's with:   |
// |             |           | volume (offset 21) + nv1; parent (offset 23) + nf1 for a  |
// |             |           | library member (bit 15 of volume), else + ns1 - 1 unless 0 |
// |             | 1 [+line] | comment marker: blank, or "C" and the comment line        |
// |             | 1 [+line] | category marker: blank, or "C" and the category line; an   |
// |             |           | input's common category fills a blank marker              |
//
// Counts stay below FFFFh (a word FFFFh reads as end of file in every reader
// of the format) and volume indices below 8000h (bit 15 marks library
// members), so a merge that would pass them is refused before the output is
// created. The output is written to a temporary file that replaces the named
// file only when the whole merge succeeded.
#include "deckmerge/merge.h"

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
#include "deckmerge/hugesort.h"
#include "decklist/startup.h"

namespace {

enum { LABEL_ENTRY = 12, CATEGORY_SIZE = 65 };

struct Input {
    std::string name;  // as typed or given: what the messages show
    std::string path;  // with the .DIR default applied
    HostFile* file = nullptr;
    std::unique_ptr<RecordReader> reader;
    unsigned nv = 0, ns = 0, nf = 0;
};

// Everything the run holds, released on every way out.
struct Merge {
    Input in[2];
    HostFile* out = nullptr;
    std::unique_ptr<RecordWriter> writer;
    unsigned char* labels = nullptr;
    bool has_category[2] = {false, false};
    std::string category[2];
    const Input* reading = nullptr;  // the input a read error names

    ~Merge() { release(); }

    void release()
    {
        for (Input& i : in) {
            i.reader.reset();
            if (i.file)
                host_close(i.file);
            i.file = nullptr;
        }
        writer.reset();
        if (out)
            host_abandon(out);  // a failed merge leaves no output behind
        out = nullptr;
        std::free(labels);
        labels = nullptr;
    }
};

// The names start-up completed belong to this program once it runs.
void free_startup_names()
{
    for (char*& n : startup_info.merge_names) {
        std::free(n);
        n = nullptr;
    }
}

// Normal end: also after ESC at a name prompt and a declined overwrite.
int finish(Merge& m, int status)
{
    m.release();
    free_startup_names();
    return end_run(status);
}

// The end of a failed merge, after its message: no closing line, status 1.
[[noreturn]] int abort_run(Merge& m)
{
    m.release();
    free_startup_names();
    scr_clear();
    raw_mode(2);
    host_exit(1);
}

// The files are given up before the message waits for its key, so that no
// temporary output is left behind even if the run ends at that key.
[[noreturn]] void read_error(Merge& m)
{
    m.release();
    message_f(MSG_PLAIN, "Error reading input file %s", m.reading ? m.reading->name.c_str() : "");
    run_failed();
}

[[noreturn]] void write_error(Merge& m)
{
    m.release();
    message("Error writing output file", MSG_PLAIN);
    run_failed();
}

// A copy step that failed ends the run with the message for its side.
void check(Merge& m, StreamStatus s)
{
    if (s == StreamStatus::read_failed)
        read_error(m);
    if (s == StreamStatus::write_failed)
        write_error(m);
}

// A name from the prompt; null when the user pressed ESC. Empty answers get
// `need` and the question again.
char* ask_name(const char* prompt, const char* need)
{
    for (;;) {
        out_text(prompt);
        char* answer = getname(60, 1);
        if (answer || input_aborted)
            return answer;
        message(need, MSG_PLAIN);
    }
}

void open_input(Merge& m, Input& in)
{
    in.path = merge_path(in.name.c_str(), ".DIR");
    m.reading = &in;
    in.file = host_open(in.path.c_str(), "rb");
    if (!in.file) {
        message_f(MSG_PLAIN, "Can't open file %s", in.path.c_str());
        run_failed();
    }
    in.reader = std::make_unique<RecordReader>(in.file);
    DatabaseCounts counts;
    switch (read_header(*in.reader, counts)) {
    case HeaderStatus::ok:
        break;
    case HeaderStatus::read_failed:
        read_error(m);
    case HeaderStatus::not_filedeck:
        message_f(MSG_PLAIN, "%s is not a FILEDECK database!", in.path.c_str());
        run_failed();
    case HeaderStatus::release_1:
        out_text(in.name.c_str());
        out_line(" is a release 1 database.  It must be loaded and resaved by\nany FILEDECK 2.xx "
                 "or 3.xx version to convert it to a form which this\nroutine can handle.");
        message("Bad version", MSG_PLAIN);
        run_failed();
    }
    in.nv = counts.nv;
    in.ns = counts.ns;
    in.nf = counts.nf;
    std::snprintf(work_buffer, WORK_BUFFER_SIZE, "%s: %u disks, %u subdirectories, %u files",
                  in.name.c_str(), in.nv, in.ns, in.nf);
    out_line(work_buffer);
    if (in.ns == 0) {
        // Subdirectory 0 stands for every root directory; without it the
        // second input's first path would be dropped and every parent
        // renumbered wrongly.
        message_f(MSG_PLAIN, "%s has no Root directory record, it cannot be merged",
                  in.name.c_str());
        run_failed();
    }
}

// Takes input i's name from the command line or from the prompt; false after ESC.
bool input_name(Input& in, int i)
{
    if (startup_info.arg_count > i + 1) {
        in.name = startup_info.merge_names[i] ? startup_info.merge_names[i] : "";
        return true;
    }
    char* answer = ask_name(i == 0 ? "Enter name of first input database: "
                                   : "Enter name of second input database: ",
                            "Need a file name!");
    if (!answer)
        return false;
    in.name = answer;
    std::free(answer);
    return true;
}

// The merged counts must stay readable: refused before anything is written.
void check_counts(Merge& m)
{
    unsigned long v = static_cast<unsigned long>(m.in[0].nv) + m.in[1].nv;
    unsigned long s = static_cast<unsigned long>(m.in[0].ns) + m.in[1].ns - 1;
    unsigned long f = static_cast<unsigned long>(m.in[0].nf) + m.in[1].nf;
    if (v <= MAX_VOLUMES && s <= MAX_RECORDS && f <= MAX_RECORDS)
        return;
    message_f(MSG_PLAIN,
              "Merged database too large: %lu disks, %lu subdirectories, %lu files\n"
              "(at most %lu disks, %lu subdirectories, %lu files), nothing written",
              v, s, f, MAX_VOLUMES, MAX_RECORDS, MAX_RECORDS);
    run_failed();
}

// A common category from the command line: "-" or an empty argument means
// none; it is kept to what the question would accept, and to one line.
void category_argument(Merge& m, int i, const char* arg)
{
    if (!arg || arg[0] == '\0' || std::strcmp(arg, "-") == 0)
        return;
    std::string c;
    for (const char* p = arg; *p && c.size() < CATEGORY_SIZE - 1; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20)
            break;
        c += static_cast<char>(*p & 0x7F);
    }
    if (c.empty())
        return;
    m.has_category[i] = true;
    m.category[i] = c;
}

void common_categories(Merge& m)
{
    bool told = false;
    for (int i = 0; i < 2; ++i) {
        if (startup_info.arg_count > i + 4) {
            category_argument(m, i, startup_info.merge_category[i]);
            continue;
        }
        if (!told) {
            out_line("\nYou may specify common categories to be assigned to all files from\neach "
                     "database, or just hit return if you do not want to do this.\nIn any case, "
                     "existing categories will not be overwritten");
            told = true;
        }
        out_line(i == 0 ? "Enter common category for files from first database:"
                        : "Enter common category for files from second database:");
        char* answer = getname(CATEGORY_SIZE, 0);
        if (answer) {
            m.has_category[i] = true;
            m.category[i] = answer;
            std::free(answer);
        }
    }
}

void copy_volumes(Merge& m)
{
    unsigned at = 0;
    for (Input& in : m.in) {
        m.reading = &in;
        for (unsigned i = 0; i < in.nv; ++i, ++at) {
            auto* label = reinterpret_cast<char*>(m.labels + std::size_t{at} * LABEL_ENTRY);
            check(m, copy_volume(*in.reader, *m.writer, label));
        }
    }
}

int compare_labels(const void* a, const void* b)
{
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// Each group of equal labels is reported once; the merge goes on.
void duplicate_labels(Merge& m)
{
    unsigned n = m.in[0].nv + m.in[1].nv;
    hugesort(m.labels, n, LABEL_ENTRY, compare_labels);
    auto entry = [&](unsigned i) {
        return reinterpret_cast<const char*>(m.labels + static_cast<std::size_t>(i) * LABEL_ENTRY);
    };
    auto report = [&](unsigned i) {
        message_f(MSG_PLAIN, "Error: duplicate volume name %s", entry(i));
    };
    if (n < 2)
        return;
    if (std::strcmp(entry(0), entry(1)) == 0)
        report(1);
    for (unsigned i = 2; i < n; ++i)
        if (std::strcmp(entry(i), entry(i - 1)) == 0 && std::strcmp(entry(i), entry(i - 2)) != 0)
            report(i);
}

void copy_subdirectories(Merge& m)
{
    for (int k = 0; k < 2; ++k) {
        Input& in = m.in[k];
        m.reading = &in;
        unsigned add = k == 0 ? 0 : m.in[0].nv;
        for (unsigned i = 0; i < in.ns; ++i) {
            if (k == 1 && i == 0)  // the shared "Root" stands for the second input's own
                check(m, skip_subdirectory(*in.reader));
            else
                check(m, copy_subdirectory(*in.reader, *m.writer, add));
        }
    }
}

void copy_files(Merge& m)
{
    const unsigned nv1 = m.in[0].nv, ns1 = m.in[0].ns, nf1 = m.in[0].nf;
    for (int k = 0; k < 2; ++k) {
        Input& in = m.in[k];
        m.reading = &in;
        const char* fill = m.has_category[k] ? m.category[k].c_str() : nullptr;
        for (unsigned i = 0; i < in.nf; ++i) {
            unsigned char rec[FILE_STORED_BYTES];
            check(m, read_step(in.reader->read(rec, sizeof rec) == sizeof rec));
            if (k == 1) {
                // The stored bytes are renumbered where they lie, so every
                // other byte is copied as it was.
                unsigned volume = (record_word(rec + FILE_VOLUME_AT) + nv1) & 0xFFFF;
                unsigned parent = record_word(rec + FILE_PARENT_AT);
                if (volume & LIBRARY_MEMBER)
                    parent += nf1;
                else if (parent != 0)
                    parent += ns1 - 1;
                set_record_word(rec + FILE_VOLUME_AT, volume);
                set_record_word(rec + FILE_PARENT_AT, parent & 0xFFFF);
            }
            check(m, write_step(m.writer->write(rec, sizeof rec)));
            check(m, copy_marker(*in.reader, *m.writer));
            check(m, copy_marker(*in.reader, *m.writer, fill));
        }
    }
}

// The run after start-up; a failure after its message throws RunFailed.
int merge(Merge& m)
{
    if (startup_info.buffers_failed)
        return finish(m, 1);

    for (int i = 0; i < 2; ++i) {
        if (!input_name(m.in[i], i))
            return finish(m, 0);
        open_input(m, m.in[i]);
    }
    check_counts(m);

    std::size_t entries = m.in[0].nv + m.in[1].nv;
    m.labels = static_cast<unsigned char*>(std::calloc(entries ? entries : 1, LABEL_ENTRY));
    if (!m.labels) {
        message("Out of memory!", MSG_PLAIN);
        return finish(m, 1);
    }

    std::string name;
    if (startup_info.arg_count > 3) {
        name = startup_info.merge_names[2] ? startup_info.merge_names[2] : "";
    } else {
        char* answer = ask_name("Enter name for merged database: ", "Need an output file name");
        if (!answer)
            return finish(m, 0);
        name = answer;
        std::free(answer);
    }
    std::string path = merge_path(name.c_str(), ".DIR");
    if (confirm_overwrite(path.c_str()))
        return finish(m, 0);
    m.out = host_create_replacing(path.c_str(), "wb");
    if (!m.out) {
        message_f(MSG_PLAIN, "Can't open output file %s\n", path.c_str());
        run_failed();
    }
    m.writer = std::make_unique<RecordWriter>(m.out);

    common_categories(m);

    DatabaseCounts merged;
    merged.nv = m.in[0].nv + m.in[1].nv;
    merged.ns = m.in[0].ns + m.in[1].ns - 1;
    merged.nf = m.in[0].nf + m.in[1].nf;
    check(m, write_header(*m.writer, merged));

    copy_volumes(m);
    duplicate_labels(m);
    copy_subdirectories(m);
    copy_files(m);
    for (Input& in : m.in) {  // everything is read
        host_close(in.file);
        in.file = nullptr;
    }
    check(m, write_step(m.writer->flush()));
    put_output_in_place(m.out);
    return finish(m, 0);
}

}  // namespace

int deckmerge_main(int argc, char** argv)
{
    return run_stream(DECKMERGE, argc, argv, merge, abort_run);
}
