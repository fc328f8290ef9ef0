#include "decklist/menu.h"

int main(int argc, char** argv)
{
    return decklist_main(argc, argv);
}
