// The start-up sequence of the programs. DECKLIST's order is the model; each
// program's differences are one row of the table of programs below.
#include "decklist/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/config/setconf.h"
#include "common/config/macros.h"
#include "common/console/console.h"
#include "common/console/line_input.h"

HostDate start_date = {0, 0, 0};
HostTime start_time = {0, 0, 0};
StartupInfo startup_info = {};

namespace {

const char* const NOTICE = "Free software for keeping a disk catalogue; no warranty.";
const char* const BUILD_LINE = "Standard version for most MS/PC-DOS machines";

void say(const char* text)
{
    host_write(host_stdout(), text, std::strlen(text));
}

// What an argument after the configuration file (the first) stands for.
enum ArgKind {
    ARG_NONE,            // no further argument: this one and the rest are reported and ignored
    ARG_DATABASE,        // the database: sets name_given; "*" keeps the default, "=" is the
                         // configuration file's name with .DIR
    ARG_INPUT,           // the input database: "*" keeps the default, no "=" form
    ARG_COMMENT_FILE,    // taken as typed
    ARG_MERGE_NAME,      // merge_names[slot]: "*" keeps the default
    ARG_MERGE_CATEGORY,  // merge_category[slot], taken as typed
    ARG_SCAN_DIRECTORY,  // the tree to catalogue, taken as typed
    ARG_SCAN_LABEL,      // its volume label, taken as typed
};
struct Arg {
    ArgKind kind;
    int slot;
};
enum { MORE_ARGS = 5 };  // arguments two to six

// What a failed work buffer allocation does.
enum BufferCheck {
    BUFFERS_UNTESTED,  // the program goes on
    BUFFERS_MESSAGE,   // "Out of memory!" as a message; the program runs its closing steps
    BUFFERS_EXIT,      // "Out of memory!" on standard output, and status 1
};

// Each program's start-up, one row (in the order of Program): DECKLIST's
// order with these differences.
struct ProgramRow {
    const char* banner_first = nullptr;  // the banner's first line, version and date as %s
    const char* banner_end = nullptr;    // what follows the build line
    bool pause_late = false;             // the banner pause comes after the command line
    bool year_check = false;             // a year before 1989 is asked about
    bool break_handler = false;          // Ctrl-Break sets stop_requested
    BufferCheck buffers = BUFFERS_UNTESTED;
    bool merge_defaults = false;         // the three databases' defaults instead of FDKIDIR's
    Arg args[MORE_ARGS] = {};
    int setconf_mode = CONF_STARTUP;
    bool clear_after_setconf = false;
    bool load_until_files = false;       // getfdk again while nothing is loaded, until ESC
};

const ProgramRow ROWS[] = {
    {.banner_first = "\n\nDECKLIST - Filedeck custom print utility version %s - %s\n",
     .banner_end = "\n", .year_check = true, .break_handler = true,
     .args = {{ARG_DATABASE, 0}}},
    {.banner_first = "\n\nDECKNOTE - FILEDECK comment import utility version %s - %s\n",
     .banner_end = "\n\n", .break_handler = true,
     .args = {{ARG_DATABASE, 0}, {ARG_COMMENT_FILE, 0}},
     .clear_after_setconf = true, .load_until_files = true},
    {.banner_first = "FILEDECK database merging utility version %s - %s\n",
     .banner_end = "\n", .pause_late = true, .buffers = BUFFERS_MESSAGE, .merge_defaults = true,
     .args = {{ARG_MERGE_NAME, 0}, {ARG_MERGE_NAME, 1}, {ARG_MERGE_NAME, 2},
              {ARG_MERGE_CATEGORY, 0}, {ARG_MERGE_CATEGORY, 1}},
     .setconf_mode = CONF_NOLOAD, .clear_after_setconf = true},
    {.banner_first = "\n\nDECKTAG - FILEDECK database modification utility version %s - %s\n",
     .banner_end = "\n\n", .buffers = BUFFERS_EXIT,
     .args = {{ARG_INPUT, 0}}, .setconf_mode = CONF_NOLOAD},
    {.banner_first = "\n\nDECKSCAN - FILEDECK disk indexing utility version %s - %s\n",
     .banner_end = "\n\n", .break_handler = true,
     .args = {{ARG_DATABASE, 0}, {ARG_SCAN_DIRECTORY, 0}, {ARG_SCAN_LABEL, 0}},
     .setconf_mode = CONF_NOLOAD},
};
static_assert(sizeof ROWS / sizeof ROWS[0] == DECKSCAN + 1, "a row for each program, in order");

void banner(const ProgramRow& row)
{
    HostFile* out = host_stdout();
    host_printf(out, row.banner_first, FDK_VERSION, FDK_RELEASE_DATE);
    host_printf(out, "%s\n\n%s%s", NOTICE, BUILD_LINE, row.banner_end);
    host_flush(out);
}

void pause()
{
    // A script that types the answers reads no banner: it starts at once.
    if (!host_input_is_terminal()) {
        start_time = host_time();
        return;
    }
    int limit = host_getenv("FDKICNF") ? 2 : 4;
    int remembered = 65;
    int count = 0;
    while (count <= limit) {
        start_time = host_time();
        if (start_time.second != remembered) {
            ++count;
            remembered = start_time.second;
        } else {
            host_sleep_ms(20);
        }
    }
}

void check_date(const ProgramRow& row)
{
    start_date = host_date();
    if (!row.year_check || start_date.year >= 1989)
        return;
    host_printf(host_stdout(),
                "You have not initialized the date properly.  The incorrect\ndate will be printed "
                "in the title if you print the database.\n\n%cDo you want to continue (Y/N)? ",
                7);
    if (!yes_no(0))
        host_exit(0);
}

char* alloc_zeroed(std::size_t n)
{
    return static_cast<char*>(std::calloc(n, 1));
}

// False when the work buffer could not be allocated.
bool buffers()
{
    // Blocks left by an earlier start-up in the same process are reused.
    for (int d = 0; d < 2; ++d) {
        if (config.drive_path[d])
            std::memset(config.drive_path[d], 0, 4);
        else
            config.drive_path[d] = alloc_zeroed(4);
        if (config.drive_spec[d])
            std::memset(config.drive_spec[d], 0, 7);
        else
            config.drive_spec[d] = alloc_zeroed(7);
    }
    return console_buffers() == 0;
}

char* completed(const char* given, char* dir, const char* fallback, int free_dir)
{
    return complete_name(const_cast<char*>(given), dir, fallback, 0, free_dir);
}

void default_names(const ProgramRow& row)
{
    // A program started again in the same process (the benchmarks do) first
    // lets go of the names of its previous run.
    std::free(config_name);
    std::free(database_name);
    config_name = database_name = nullptr;
    for (char*& name : startup_info.merge_names) {
        std::free(name);
        name = nullptr;
    }
    std::string cwd = host_current_dir();
    if (cwd.empty()) {
        say("Unable to determine current working directory\n");
        return;
    }
    char* dir = strdup(cwd.c_str());
    config_name = completed(host_getenv("FDKICNF"), dir, "FILEDECK.CNF", 0);
    if (row.merge_defaults) {
        const char* defaults[3] = {"1ST_HALF.DIR", "2ND_HALF.DIR", "MERGED.DIR"};
        for (int i = 0; i < 3; ++i)
            startup_info.merge_names[i] = completed(nullptr, dir, defaults[i], 0);
        std::free(dir);
        return;
    }
    database_name = completed(host_getenv("FDKIDIR"), dir, "FILEDECK.DIR", 1);
}

void extra_arguments(const char* first)
{
    host_printf(host_stdout(), "Extra command line parameter(s) starting with %s ignored\n", first);
}

// Replaces *name by the argument completed from it; "*" keeps the default.
void take_name(char** name, const char* arg)
{
    if (std::strcmp(arg, "*") == 0)
        return;
    *name = complete_name(const_cast<char*>(arg), *name, "", 0, 1);
}

void database_argument(const char* arg)
{
    name_given = 1;
    if (std::strcmp(arg, "=") == 0) {
        char* old = database_name;
        database_name = completed(".DIR", config_name, "", 0);
        std::free(old);
    } else {
        take_name(&database_name, arg);
    }
}

void command_line(const ProgramRow& row, int argc, char** argv)
{
    startup_info.arg_count = argc - 1;
    startup_info.comment_file = nullptr;
    startup_info.scan_directory = startup_info.scan_label = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (i == 1) {
            take_name(&config_name, arg);
            continue;
        }
        const Arg a = i - 2 < MORE_ARGS ? row.args[i - 2] : Arg{ARG_NONE, 0};
        switch (a.kind) {
        case ARG_NONE:
            extra_arguments(arg);
            return;
        case ARG_DATABASE:
            database_argument(arg);
            break;
        case ARG_INPUT:
            take_name(&database_name, arg);
            break;
        case ARG_COMMENT_FILE:
            startup_info.comment_file = arg;
            break;
        case ARG_MERGE_NAME:
            take_name(&startup_info.merge_names[a.slot], arg);
            break;
        case ARG_MERGE_CATEGORY:
            startup_info.merge_category[a.slot] = arg;
            break;
        case ARG_SCAN_DIRECTORY:
            startup_info.scan_directory = arg;
            break;
        case ARG_SCAN_LABEL:
            startup_info.scan_label = arg;
            break;
        }
    }
}

}  // namespace

void startup(Program p, int argc, char** argv)
{
    const ProgramRow& row = ROWS[p];
    host_console_init();
    console_start();
    banner(row);
    if (!row.pause_late)
        pause();
    check_date(row);
    if (row.break_handler)
        host_set_break_handler(console_break_handler);
    if (!buffers()) {
        if (row.buffers == BUFFERS_EXIT) {
            say("Out of memory!\n");
            host_exit(1);
        }
        if (row.buffers == BUFFERS_MESSAGE) {
            startup_info.buffers_failed = 1;
            message("Out of memory!", MSG_PLAIN);
            return;
        }
    }
    nf = 0;
    nv = 0;
    default_names(row);
    command_line(row, argc, argv);
    if (row.pause_late)
        pause();
    macro_setup();
    setconf(row.setconf_mode);
    if (row.clear_after_setconf)
        scr_clear();
    while (row.load_until_files && nf == 0 && !input_aborted)
        getfdk();
}
