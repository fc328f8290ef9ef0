#include "decknote/comment_import.h"

int main(int argc, char** argv) { return decknote_main(argc, argv); }
