// DECKTAG: copies a FILEDECK database and gives every volume and every
// subdirectory an identifier entry.
#pragma once

// The whole program: start-up, the questions, the copy. Returns the exit
// status: 0 after a complete copy (or when the user gave up at a prompt),
// 1 when the run failed.
int decktag_main(int argc, char** argv);
