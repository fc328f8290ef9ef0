// DECKLIST's main program: start-up, then the one-key main menu.
#pragma once

int decklist_main(int argc, char** argv);
void main_menu();
void show_statistics();
void push_to_dos();

// Columns of the next listing or covers, set by the menu.
extern int print_columns;
