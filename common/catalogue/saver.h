// The database saver: writes the catalogue in core back to a FILEDECK
// database file, keeping the old file as a .BAK file when the configuration
// asks for it.
#pragma once

// Asks for the output name (the current database_name is the default) and
// writes the catalogue. Reports its own failures; the catalogue in core is
// never changed, and a save that fails leaves the file on disk as it was.
void putfdk();
