// The configuration file: reader and writer of the Configuration record.
// The layout is in config_file.cpp.
#pragma once

// Reads the file into the record. 0: the whole file was read; 1: not found,
// unreadable or damaged (the message has been shown; the fields read before
// the failure keep their new values).
int getconf(const char* name);

// Writes the whole record. Failures are reported here; a failed save leaves
// whatever stood under that name before untouched.
void putconf(const char* name);
