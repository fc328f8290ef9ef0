/*
 * Program entry: command options are handled first, then the merge runs.
 */
#include "decklist/options.h"
#include "deckmerge/merge.h"

int main(int argc, char** argv)
{
    // A non-negative status ends the program at once, before any merging.
    if (int status = command_options("deckmerge", argc, argv); status >= 0)
        return status;
    return deckmerge_main(argc, argv);
}
