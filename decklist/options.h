// The two options every program of the suite answers before its start-up:
// --help and --version. Everything else on the command line is a file name
// or a category, as the programs have always read it.
#pragma once

// Looks at the command line of `program` ("decklist", "decknote",
// "deckmerge", "decktag", "deckscan") before anything else is touched.
// Returns -1 when the program is to go on with its start-up; otherwise the
// option has been answered and the result is the exit status: 0 after
// --help or --version standing alone, 2 after any other argument beginning
// with "--" (the message and the usage line on standard error).
int command_options(const char* program, int argc, char** argv);
