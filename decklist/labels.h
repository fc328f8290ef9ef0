// Disk labels: one sticky label per selected disk, several side by side on
// continuous label stock laid out by the printer definition file.
#pragma once

// The whole label print, from the printer definition to the end of the
// output; every outcome returns to the menu.
void print_labels();
