// DECKSCAN's run: the database to add to (started empty when it does not
// exist yet), the directory and its label, the question whether to replace
// a volume of that label, the scan, the report and the save. Nothing is
// written before the whole scan has succeeded and fitted the limits.
#include "deckscan/deckscan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/catalogue/saver.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "decklist/startup.h"
#include "deckscan/names.h"
#include "deckscan/scan.h"
#include "deckscan/update.h"

namespace {

enum { DIRECTORY_SIZE = 256, LABEL_SIZE = 12 };

// The answer to a question with a default, written before it as
// "(default X), ESC to abort:". Empty keeps the default; false after ESC.
bool ask(const char* question, std::string* value, int size, int upper)
{
    out_text(question);
    out_text(" (default ");
    out_text(value->c_str());
    out_text("), ");
    out_text("ESC to abort");
    out_text(":");
    out_newline();
    char* answer = getname(size, upper);
    if (input_aborted) {
        free_if(answer);
        return false;
    }
    if (answer && answer[0])
        *value = answer;
    free_if(answer);
    return true;
}

// The database: loaded when it exists, else the catalogue stays empty
// (Root only) and the save makes it. False when the user gave up or the
// load failed (the loader has said why).
bool open_database(bool* gave_up)
{
    // The configuration set-up has cleared name_given: the command line
    // tells whether a database was named.
    if (startup_info.arg_count < 2) {
        out_text("\nName of database file (default ");
        out_text(database_name ? database_name : "");
        out_text("), ESC to abort:");
        out_newline();
        if (ask_file_name(&database_name, 60)) {
            *gave_up = true;
            return false;
        }
    }
    name_given = 0;
    if (!database_name || !database_name[0]) {
        message("No database name given", MSG_PLAIN);
        return false;
    }
    if (!host_exists(database_name)) {
        message_f(MSG_SILENT | MSG_NOWAIT, "%s does not exist yet: a new database will be made",
                  database_name);
        out_newline();
        return true;
    }
    database_loaded = 0;
    name_given = 1;
    getfdk();
    return database_loaded != 0;
}

// The directory as the host names it: as typed, else found the way DOS
// names are found (either separator, any case).
std::string host_directory(const std::string& typed)
{
    std::uint64_t device = 0;
    if (host_dir_device(typed, &device) == 0)
        return typed;
    std::string resolved = host_resolve(typed.c_str());
    return host_dir_device(resolved, &device) == 0 ? resolved : typed;
}

void report(const ScannedVolume& scan, int replace, const UpdateReport& r)
{
    const ScanCounts& c = scan.counts;
    std::string label(scan.volume.label, 11);
    label.erase(label.find_last_not_of(' ') + 1);
    message_f(MSG_SILENT | MSG_NOWAIT, "Disk %s: %u files, %u library members, %u subdirectories",
              label.c_str(), c.files, c.members, static_cast<unsigned>(scan.subdirs.size()));
    if (replace >= 0)
        message_f(MSG_SILENT | MSG_NOWAIT, "Replaced: %u entries added, %u removed, %u kept their comments",
                  r.added, r.removed, r.kept);
    const struct {
        unsigned count;
        const char* text;
    } notes[] = {
        {c.shortened, "%u names given a DOS short name (the full name is the comment)"},
        {c.clamped, "%u dates before 1980 or after 2107 clamped"},
        {c.big, "%u file sizes above 4,294,967,295 bytes capped"},
        {c.too_deep, "%u subdirectories with paths longer than 64 characters left out"},
        {c.unreadable, "%u directories that could not be read skipped"},
        {c.other_fs, "%u other file systems not entered"},
        {c.links, "%u symbolic links left out"},
        {c.damaged, "%u library files whose members were skipped"},
    };
    for (const auto& n : notes)
        if (n.count)
            message_f(MSG_SILENT | MSG_NOWAIT, n.text, n.count);
    if (scan.space_capped)
        message("Total and free bytes capped at 4,294,967,295", MSG_SILENT | MSG_NOWAIT);
    out_newline();
}

// 0 saved or given up at a question, 1 refused or failed.
int run()
{
    if (!files)
        return 1;  // the tables could not be allocated
    bool gave_up = false;
    if (!open_database(&gave_up))
        return gave_up ? 0 : 1;

    const bool asked = startup_info.scan_directory == nullptr;
    std::string directory = asked ? host_current_dir() : startup_info.scan_directory;
    if (asked && !ask("\nDirectory to catalogue", &directory, DIRECTORY_SIZE, 0))
        return 0;
    directory = host_directory(directory);

    std::string label;
    if (startup_info.scan_label && std::strcmp(startup_info.scan_label, "*") != 0) {
        label = volume_label(directory, startup_info.scan_label);
    } else {
        label = volume_label(directory, nullptr);
        if (!startup_info.scan_label) {
            std::string shown = label.substr(0, label.find_last_not_of(' ') + 1);
            if (!ask("\nVolume label", &shown, LABEL_SIZE, 1))
                return 0;
            label = volume_label(directory, shown.c_str());
        }
    }

    int replace = find_volume(label.c_str());
    if (replace >= 0) {
        const std::string shown = label.substr(0, label.find_last_not_of(' ') + 1);
        message_f(MSG_SILENT | MSG_NOWAIT, "Disk %s is already in the database, replace it (Y/N)? ",
                  shown.c_str());
        if (!yes_no(1))
            replace = -1;
        out_newline();
    }

    std::string limit;
    const unsigned room = file_room(replace, &limit);
    ScannedVolume scan;
    out_text("\nCataloguing ");
    out_text(shown_name(directory).c_str());
    out_text(" as disk ");
    out_line(label.substr(0, label.find_last_not_of(' ') + 1).c_str());
    switch (scan_tree(directory, label, room, &scan)) {
    case SCAN_DONE:
        break;
    case SCAN_FAILED:
        return 1;
    case SCAN_TOO_MANY:
        message_f(MSG_PLAIN, "Not saved: %s would take the database past %s", shown_name(directory).c_str(),
                  limit.c_str());
        return 1;
    case SCAN_ABANDONED:
        message("Scan abandoned, nothing saved", MSG_SILENT);
        return 1;
    }
    UpdateReport r;
    if (put_volume(scan, replace, &r) != 0)
        return 1;
    report(scan, replace, r);

    database_loaded = 0;
    putfdk();
    if (input_aborted)
        return 0;
    return database_loaded ? 0 : 1;
}

}  // namespace

int deckscan_main(int argc, char** argv)
{
    startup(DECKSCAN, argc, argv);
    int status = run();
    // The report stays on the screen; only the console device goes back to
    // the mode it had.
    raw_mode(2);
    return status;
}
