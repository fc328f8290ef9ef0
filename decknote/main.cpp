/*
 * Lets command_options end the run first, otherwise runs the comment import.
 */
#include "decklist/options.h"
#include "decknote/comment_import.h"

int main(int argc, char** argv)
{
    // A negative status lets the program go on.
    if (int status = command_options("decknote", argc, argv); status >= 0)
        return status;
    return decknote_main(argc, argv);
}
