// The two ends of a run of DECKMERGE and DECKTAG, the programs that stream
// one database into another: putting the finished output in place, and the
// normal end of the program.
#pragma once

#include "common/console/console.h"
#include "common/host/host.h"

// Closes the finished output, which renames it into place under its name;
// false when that failed. `out` is cleared first, so that releasing the run
// afterwards cannot abandon a file already given up.
inline bool put_output_in_place(HostFile*& out)
{
    HostFile* f = out;
    out = nullptr;
    return host_close(f) == 0;
}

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
// output exists), then RunFailed is thrown, and the program's main catches
// it in one place and ends as that program ends a failed run.
struct RunFailed {};
[[noreturn]] inline void run_failed() { throw RunFailed{}; }
