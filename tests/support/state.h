// Puts the program-wide state back to its start values, so that one dialogue
// test cannot leak into the next. FakeHost's constructor calls it after it has
// installed itself.
//
// Every module that owns program-wide state (globals, static buffers, "loaded
// once" flags) adds its reset to reset_program_state() in state.cpp when it
// adds the state: values back to their initial ones, heap blocks freed and
// their pointers cleared.
#pragma once

void reset_program_state();

// The catalogue's tables allocated at these limits (config.max_files ...);
// allocfdk's result, 0 on success.
int tables_at_limits(unsigned files, unsigned subdirs, unsigned volumes);
