#include "deckmerge/merge.h"

int main(int argc, char** argv) { return deckmerge_main(argc, argv); }
