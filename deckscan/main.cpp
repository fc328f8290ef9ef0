/*
 * Lets command_options end the run first when it returns a non-negative status; otherwise DECKSCAN
 * runs.
 */
#include "decklist/options.h"
#include "deckscan/deckscan.h"

int main(int argc, char** argv)
{
    if (int status = command_options("deckscan", argc, argv); status >= 0)
        return status;
    return deckscan_main(argc, argv);
}
