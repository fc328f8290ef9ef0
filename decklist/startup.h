// The start-up sequence common to the four programs: console, banner, pause,
// date, Ctrl-Break handler, buffers, default names, command line, keyboard
// macros and the configuration set-up.
#pragma once

#include "common/host/host.h"

enum Program { DECKLIST, DECKNOTE, DECKMERGE, DECKTAG, DECKSCAN };

extern HostDate start_date;  // read at start-up, printed in titles
extern HostTime start_time;

// What the command line gave beyond the configuration and database names.
struct StartupInfo {
    int arg_count;              // arguments given (argc - 1)
    char* merge_names[3];       // DECKMERGE: first input, second input, output
    const char* merge_category[2];  // DECKMERGE: arguments five and six, or null
    const char* comment_file;   // DECKNOTE: third argument as typed, or null
    int buffers_failed;         // DECKMERGE: the buffers could not be allocated
    const char* scan_directory; // DECKSCAN: third argument as typed, or null
    const char* scan_label;     // DECKSCAN: fourth argument as typed, or null
};
extern StartupInfo startup_info;

// Runs the start-up of program p up to and including setconf.
void startup(Program p, int argc, char** argv);
