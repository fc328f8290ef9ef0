#include "decktag/tag.h"

int main(int argc, char** argv) { return decktag_main(argc, argv); }
