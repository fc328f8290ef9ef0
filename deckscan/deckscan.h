// DECKSCAN: catalogues a directory tree as one volume of a FILEDECK
// database, or updates the volume catalogued under the same label.
#pragma once

// The whole program: start-up, the questions, the scan, the save. Returns
// the exit status: 0 when the scan was saved (or the user gave up at a
// question), 1 when it was refused or failed and nothing was written.
int deckscan_main(int argc, char** argv);
