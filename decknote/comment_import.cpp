// The import passes of DECKNOTE. Each pass asks for a comment file and its
// column layout, shows the file's first lines over a ruler, then reads it
// line by line and stores each comment in every entry of the line's name
// and extension. The catalogue's names never change between passes, so the
// sorted name index is built once, at the first pass.
//
// A line, with columns counted from 1 (position = column - 1):
//
// | form            | name                                 | extension               |
// |-----------------|--------------------------------------|-------------------------|
// | fn.ext (dotted) | from name_col up to the first '.',   | the 3 characters after  |
// |                 | or its first 8 when that is longer   | the '.' (none if longer)|
// | columns         | 8 characters from name_col           | 3 from ext_col          |
//
// Both fields end at their first blank and are upper-cased. The comment is
// the text from comment_col: its first 64 characters, leading blanks
// skipped, cut before the first character outside blank..tilde, trailing
// blanks removed. A line shorter than comment_col - 1 characters, or with
// nothing left of its comment, is only counted as read.
#include "decknote/comment_import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/saver.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/sort.h"
#include "decklist/startup.h"

uint16_t index_start[256];
uint16_t index_end[256];
ImportCounts import_counts;
char* comment_file = nullptr;
int index_built = 0;
int import_copy_fault = 0;

namespace import_detail {
Run* runs = nullptr;
uint64_t run_mask = 0;
}

namespace {

constexpr int COMMENT_MAX = 64;
constexpr int CATEGORY_SIZE = 65;     // 64 characters
constexpr int FILE_NAME_SIZE = 60;    // 59 characters
constexpr int PREVIEW_LINES = 15;

const char RULER[] =
    "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8\n";

std::size_t position(long column) { return column < 1 ? 0 : static_cast<std::size_t>(column - 1); }

// Up to `max` characters from `at`, ending at a blank or the end of the
// line, upper-cased. Nothing when `at` lies at or beyond the end.
void take_field(const char* line, std::size_t len, std::size_t at, std::size_t max, char* out)
{
    std::size_t n = 0;
    for (std::size_t i = at; i < len && n < max && line[i] != ' '; ++i) {
        char c = line[i];
        out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    out[n] = '\0';
}

char* copy_text(const char* s)
{
    if (import_copy_fault > 0 && --import_copy_fault == 0)
        return nullptr;
    return catalogue_copy_string(s);
}

}  // namespace

LineKind split_line(const char* line, const ImportColumns& cols, LineFields* out)
{
    const std::size_t len = std::strlen(line);
    const std::size_t comment_at = position(cols.comment_col);
    out->name[0] = out->ext[0] = out->comment[0] = '\0';
    if (len < comment_at)
        return LineKind::too_short;

    const std::size_t name_at = position(cols.name_col);
    if (cols.dotted_names) {
        if (name_at < len) {
            const char* start = line + name_at;
            const char* dot = static_cast<const char*>(std::memchr(start, '.', len - name_at));
            const std::size_t count = dot ? static_cast<std::size_t>(dot - start) : len - name_at;
            if (count > 8) {
                take_field(line, len, name_at, 8, out->name);
            } else {
                take_field(line, len, name_at, count, out->name);
                if (dot)
                    take_field(line, len, static_cast<std::size_t>(dot - line) + 1, 3, out->ext);
            }
        }
    } else {
        take_field(line, len, name_at, 8, out->name);
        take_field(line, len, position(cols.ext_col), 3, out->ext);
    }

    std::size_t end = len - comment_at < COMMENT_MAX ? len : comment_at + COMMENT_MAX;
    std::size_t from = comment_at;
    while (from < end && line[from] == ' ')
        ++from;
    std::size_t to = from;
    while (to < end && line[to] >= ' ' && line[to] <= '~')
        ++to;
    while (to > from && line[to - 1] == ' ')
        --to;
    std::memcpy(out->comment, line + from, to - from);
    out->comment[to - from] = '\0';
    return to > from ? LineKind::comment : LineKind::no_comment;
}

namespace {

// An entry of the index while it is sorted: its name key with its file in
// the low 16 bits, which every key leaves zero.
using Keyed = import_detail::NameKey;
constexpr uint64_t FILE_BITS = 0xFFFF;

// By name and then extension, increasing, the file comparator ranks every
// entry without a name equal to every other and before every named one, and
// compares named ones bytewise as their keys compare. With the key of an
// entry without a name taken as zero, the keys give every comparison the
// sign the file comparator gives, so the sort leaves exactly the order it
// leaves with that comparator, for a fraction of its time.
int compare_keyed(const Keyed* a, const Keyed* b)
{
    if (a->hi != b->hi)
        return a->hi < b->hi ? -1 : 1;
    const uint64_t x = a->lo & ~FILE_BITS, y = b->lo & ~FILE_BITS;
    return x < y ? -1 : x > y ? 1 : 0;
}

uint64_t hash_key(const import_detail::NameKey& k)
{
    uint64_t h = k.hi * 0x9E3779B97F4A7C15ULL ^ k.lo * 0xC2B2AE3D27D4EB4FULL;
    return h ^ h >> 29;
}

}  // namespace

namespace import_detail {

const Run* find_run(const NameKey& key)
{
    if (!runs)
        return nullptr;
    for (uint64_t slot = hash_key(key) & run_mask;; slot = (slot + 1) & run_mask) {
        const Run& r = runs[slot];
        if (r.end == 0)
            return nullptr;
        if (r.key == key)
            return &r;
    }
}

}  // namespace import_detail

void build_name_index()
{
    using import_detail::NameKey;
    selection_count = nf;
    std::vector<Keyed> keyed(nf);
    for (unsigned i = 0; i < nf; ++i) {
        keyed[i] = files[i].name[0] ? import_detail::make_key(files[i].name, files[i].ext) : NameKey{0, 0};
        keyed[i].lo |= i;
    }
    // A lambda, so that the comparison is made in line.
    fdk::sort_elements(keyed.data(), nf, [](const Keyed* a, const Keyed* b) { return compare_keyed(a, b); });
    for (unsigned i = 0; i < nf; ++i) {
        selection[i] = static_cast<uint16_t>(keyed[i].lo & FILE_BITS);
        keyed[i].lo &= ~FILE_BITS;
    }

    for (int c = 0; c < 256; ++c) {
        index_start[c] = 1;
        index_end[c] = 0;
    }
    unsigned char remembered = ' ';
    for (unsigned i = 0; i < nf; ++i) {
        const unsigned char c = static_cast<unsigned char>(files[selection[i]].name[0]);
        if (c != remembered) {
            index_end[remembered] = static_cast<uint16_t>(i);
            index_start[c] = static_cast<uint16_t>(i);
            remembered = c;
        }
    }
    index_end[remembered] = static_cast<uint16_t>(nf);

    // Entries without a name are not ordered by extension among themselves,
    // and their bucket is walked. In every other bucket the entries stand in
    // the order of their keys, so those of one name and extension stand
    // together: each such run goes into a table found by hashing its key.
    unsigned named = 0;  // entries without a name sort first, with key 0
    while (named < nf && keyed[named].hi == 0)
        ++named;
    unsigned run_count = 0;
    for (unsigned i = named; i < nf; ++i)
        run_count += i == named || !(keyed[i] == keyed[i - 1]);
    using import_detail::runs;
    using import_detail::run_mask;
    delete[] runs;
    unsigned size = 16;
    while (size < 2 * run_count)
        size *= 2;
    runs = new import_detail::Run[size]();
    run_mask = size - 1;
    for (unsigned i = named; i < nf;) {
        unsigned end = i + 1;
        while (end < nf && keyed[end] == keyed[i])
            ++end;
        uint64_t slot = hash_key(keyed[i]) & run_mask;
        while (runs[slot].end != 0)
            slot = (slot + 1) & run_mask;
        runs[slot] = {keyed[i], i, end};
        i = end;
    }
    index_built = 1;
}

void release_name_index()
{
    delete[] import_detail::runs;
    import_detail::runs = nullptr;
    import_detail::run_mask = 0;
    index_built = 0;
}

bool apply_line(const char* line, const ImportColumns& cols, const ImportRules& rules)
{
    ImportCounts& n = import_counts;
    ++n.lines_read;
    LineFields f;
    if (split_line(line, cols, &f) != LineKind::comment)
        return true;
    ++n.lines_with_comment;
    bool applied = false, out_of_memory = false;
    match_entries(f.name, f.ext, [&](unsigned i) {
        FileRecord& e = files[i];
        if (!rules.replace_comments && e.comment)
            return true;
        const bool set_category = rules.common_category && (rules.replace_comments || !e.category);
        char* comment = copy_text(f.comment);
        char* category = set_category && comment ? copy_text(rules.common_category) : nullptr;
        if (!comment || (set_category && !category)) {
            catalogue_free_string(comment);
            out_of_memory = true;
            return false;
        }
        catalogue_free_string(e.comment);
        e.comment = comment;
        if (set_category) {
            catalogue_free_string(e.category);
            e.category = category;
        }
        ++n.entries_changed;
        applied = true;
        return true;
    });
    if (applied)
        ++n.lines_applied;
    if (out_of_memory) {
        message("Out of memory in apply_line", 0);
        return false;
    }
    return true;
}

namespace {


enum class PassEnd { done, out_of_memory, abandoned, unreadable };

// Steps 4 to 9 of a pass: the layout and the rules. False after ESC.
bool ask_layout(ImportColumns* cols, int* replace, char** category)
{
    out_text("Is input format fn.ext (Y/N): ");
    cols->dotted_names = yes_no(2);
    out_text("Enter starting column for filename");
    cols->name_col = get_number(1);
    if (input_aborted)
        return false;
    cols->ext_col = cols->name_col + 9;
    if (!cols->dotted_names) {
        out_text("Enter starting column for extension");
        cols->ext_col = get_number(cols->name_col + 9);
        if (input_aborted)
            return false;
    }
    out_text("Enter starting column for comments");
    cols->comment_col = get_number(cols->ext_col + 4);
    if (input_aborted)
        return false;
    out_text("Do you want to replace previously existing comments in database? (Y/N): ");
    *replace = yes_no(2);
    out_text("Enter common category for all files or return: ");
    *category = getname(CATEGORY_SIZE, 0);
    return !input_aborted;
}

void report()
{
    const ImportCounts& n = import_counts;
    out_newline();
    out_newline();
    out_long(static_cast<long>(n.lines_read), 0);
    out_line(" input lines");
    out_long(static_cast<long>(n.lines_with_comment), 0);
    out_line(" appeared to have a filename and comment");
    out_long(static_cast<long>(n.lines_applied), 0);
    out_text(" different comments added to ");
    out_long(static_cast<long>(n.entries_changed), 0);
    out_line(" database entries");
}

// One pass over an open comment file, from the preview to the report.
PassEnd pass(CommentFile& in)
{
    out_line("Beginning lines of comment file (and ruler):");
    for (int i = 0; i < PREVIEW_LINES && in.line(work_buffer) >= 0; ++i)
        out_line(work_buffer);
    out_text(RULER);
    if (!in.rewind()) {
        // A file that cannot be read from its start again is treated as
        // one that cannot be opened.
        message_f(MSG_SILENT, "Can't open %s", comment_file);
        return PassEnd::unreadable;
    }
    ImportColumns cols{};
    ImportRules rules{};
    char* category = nullptr;
    if (!ask_layout(&cols, &rules.replace_comments, &category)) {
        std::free(category);
        return PassEnd::abandoned;
    }
    rules.common_category = category;
    if (!index_built) {
        out_text("Sorting...");
        scr_cursor();
        build_name_index();
    }
    out_text("\nProcessing...");
    scr_cursor();
    import_counts = ImportCounts{};
    PassEnd end = PassEnd::done;
    while (in.line(work_buffer) >= 0) {
        if (!apply_line(work_buffer, cols, rules)) {
            end = PassEnd::out_of_memory;
            break;
        }
    }
    std::free(category);
    report();
    return end;
}

}  // namespace

int decknote_main(int argc, char** argv)
{
    startup(DECKNOTE, argc, argv);
    if (nf == 0) {
        // The user gave up at the database prompt.
        raw_mode(2);
        return 0;
    }
    // A run in the same process as an earlier one (the benchmark) builds
    // the index of its own catalogue.
    index_built = 0;
    std::free(comment_file);
    comment_file = startup_info.comment_file ? strdup(startup_info.comment_file) : nullptr;
    bool ask = comment_file == nullptr;
    bool save = false;
    for (;;) {
        if (ask) {
            out_text("\nEnter name of file containing comments");
            if (comment_file) {
                out_text("(default: ");
                out_text(comment_file);
                out_line("):");
            } else {
                out_line(":");
            }
            if (ask_file_name(&comment_file, FILE_NAME_SIZE) || !comment_file || !*comment_file)
                break;
        }
        ask = true;
        HostFile* f = host_open(comment_file, "r");
        if (!f) {
            message_f(MSG_SILENT, "Can't open %s", comment_file);
            continue;
        }
        PassEnd end;
        {
            CommentFile in(f);
            end = pass(in);
        }
        if (end == PassEnd::unreadable)
            continue;
        if (end == PassEnd::abandoned)
            break;
        save = true;
        if (end == PassEnd::out_of_memory)
            break;
        out_text("\nDo you want to make another pass? (Y/N): ");
        if (!yes_no(0))
            break;
    }
    if (save)
        putfdk();
    scr_clear();
    raw_mode(2);
    return 0;
}
