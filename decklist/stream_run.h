// The ends of a run of DECKMERGE and DECKTAG, the programs that stream one
// database into another: the normal end of the program, the end of a failed
// run, and putting the finished output in place.
#pragma once

#include "common/console/console.h"
#include "common/host/host.h"
#include "decklist/startup.h"

// The normal end, also after ESC at a prompt or a failure already reported:
// the screen cleared, the terminal as it was found, "** Done **" on standard
// output. Gives back `status`, the exit status.
inline int end_run(int status)
{
    scr_clear();
    raw_mode(2);
    const char done[] = "** Done **\n";
    host_write(host_stdout(), done, sizeof done - 1);
    host_flush(host_stdout());
    return status;
}

// A streaming run that fails ends one way in both programs: the failure is
// reported where it is found (its files given up first where a temporary
// output exists), then RunFailed is thrown, and run_stream catches it in one
// place and ends the run as that program ends a failed run.
struct RunFailed {};
[[noreturn]] inline void run_failed() { throw RunFailed{}; }

// The whole program: start-up, then run(r) on a fresh run record, or
// failed(r) when it threw RunFailed; the exit status either gives.
template <class Run>
int run_stream(Program p, int argc, char** argv, int (*run)(Run&), int (*failed)(Run&))
{
    startup(p, argc, argv);
    Run r;
    try {
        return run(r);
    } catch (const RunFailed&) {
        return failed(r);
    }
}

// Closes the finished output, which renames it into place under its name;
// when that fails the run has failed. `out` is cleared first, so that
// releasing the run afterwards cannot abandon a file already given up.
inline void put_output_in_place(HostFile*& out)
{
    HostFile* f = out;
    out = nullptr;
    if (host_close(f) != 0) {
        message("Error closing output file", MSG_PLAIN);
        run_failed();
    }
}
