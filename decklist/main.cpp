/*
 * Answers command-line options with their exit status, else runs DECKLIST's menu.
 */
#include "decklist/menu.h"
#include "decklist/options.h"

int main(int argc, char** argv)
{
    if (int status = command_options("decklist", argc, argv); status >= 0)
        return status;
    return decklist_main(argc, argv);
}
