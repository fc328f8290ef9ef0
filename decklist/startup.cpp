// The start-up sequence of the four programs. DECKLIST's order is the model;
// the other three differ where the table of programs below says.
#include "decklist/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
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

// The first line of each program's banner and what follows its build line.
struct Banner {
    const char* first;
    const char* end;
};
const Banner BANNERS[] = {
    {"\n\nDECKLIST - Filedeck custom print utility version %s - %s\n", "\n"},
    {"\n\nDECKNOTE - FILEDECK comment import utility version %s - %s\n", "\n\n"},
    {"FILEDECK database merging utility version %s - %s\n", "\n"},
    {"\n\nDECKTAG - FILEDECK database modification utility version %s - %s\n", "\n\n"},
    {"\n\nDECKSCAN - FILEDECK disk indexing utility version %s - %s\n", "\n\n"},
};

void banner(Program p)
{
    HostFile* out = host_stdout();
    host_printf(out, BANNERS[p].first, FDK_VERSION, FDK_RELEASE_DATE);
    host_printf(out, "%s\n\n%s%s", NOTICE, BUILD_LINE, BANNERS[p].end);
    host_flush(out);
}

// The banner stays until the clock's seconds have changed 2 times (with
// FDKICNF set) or 4 times after the first reading.
void pause()
{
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

void check_date(Program p)
{
    start_date = host_date();
    if (p != DECKLIST || start_date.year >= 1989)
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

// Fails only where the program's design tests the allocation.
bool buffers(Program p)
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
    if (!work_buffer)
        work_buffer = alloc_zeroed(WORK_BUFFER_SIZE);
    if (p == DECKMERGE || p == DECKTAG)
        return work_buffer != nullptr;
    return true;
}

char* completed(const char* given, char* dir, const char* fallback, int free_dir)
{
    return complete_name(const_cast<char*>(given), dir, fallback, 0, free_dir);
}

void default_names(Program p)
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
    if (p == DECKMERGE) {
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

void command_line(Program p, int argc, char** argv)
{
    startup_info.arg_count = argc - 1;
    startup_info.comment_file = nullptr;
    startup_info.scan_directory = startup_info.scan_label = nullptr;
    int max_args = p == DECKLIST ? 2 : p == DECKNOTE ? 3 : p == DECKMERGE ? 6 : p == DECKSCAN ? 4 : 2;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (i > max_args) {
            extra_arguments(arg);
            break;
        }
        if (i == 1) {
            take_name(&config_name, arg);
            continue;
        }
        switch (p) {
        case DECKLIST:
            database_argument(arg);
            break;
        case DECKNOTE:
            if (i == 2)
                database_argument(arg);
            else
                startup_info.comment_file = arg;
            break;
        case DECKMERGE:
            if (i <= 4)
                take_name(&startup_info.merge_names[i - 2], arg);
            else
                startup_info.merge_category[i - 5] = arg;
            break;
        case DECKTAG:
            take_name(&database_name, arg);
            break;
        case DECKSCAN:
            if (i == 2)
                database_argument(arg);
            else if (i == 3)
                startup_info.scan_directory = arg;
            else
                startup_info.scan_label = arg;
            break;
        }
    }
}

}  // namespace

void startup(Program p, int argc, char** argv)
{
    host_console_init();
    console_start();
    banner(p);
    if (p != DECKMERGE)
        pause();
    check_date(p);
    if (p == DECKLIST || p == DECKNOTE || p == DECKSCAN)
        host_set_break_handler(console_break_handler);
    if (!buffers(p)) {
        if (p == DECKTAG) {
            say("Out of memory!\n");
            host_exit(1);
        }
        startup_info.buffers_failed = 1;
        message("Out of memory!", 0);
        return;
    }
    nf = 0;
    nv = 0;
    default_names(p);
    command_line(p, argc, argv);
    if (p == DECKMERGE)
        pause();
    macro_setup();
    switch (p) {
    case DECKLIST:
        setconf(CONF_STARTUP);
        break;
    case DECKNOTE:
        setconf(CONF_STARTUP);
        scr_clear();
        while (nf == 0) {
            if (input_aborted)
                break;
            getfdk();
        }
        break;
    case DECKMERGE:
        setconf(CONF_NOLOAD);
        scr_clear();
        break;
    case DECKTAG:
    case DECKSCAN:
        setconf(CONF_NOLOAD);
        break;
    }
}
