/*
 * Command options are handled first; a status of 0 or more ends the program there, else the
 * DECKTAG copy runs.
 */
#include "decklist/options.h"
#include "decktag/tag.h"

int main(int argc, char** argv)
{
    if (int status = command_options("decktag", argc, argv); status >= 0)
        return status;
    return decktag_main(argc, argv);
}
