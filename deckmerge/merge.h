// DECKMERGE: merges two FILEDECK databases into a third, record by record.
#pragma once

// The whole program: start-up, the questions, the merge. Returns the exit
// status of a normal end; a failure ends the program through host_exit(1).
int deckmerge_main(int argc, char** argv);
