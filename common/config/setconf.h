// The configuration set-up and editor: defaults and file at start-up, the
// display of the current settings, the change dialogue, the table limits
// check and the save question.
#pragma once

// setconf modes.
enum { CONF_STARTUP = 0, CONF_EDIT = 1, CONF_NOLOAD = 4 };

void setconf(int mode);
void defconf();  // the built-in defaults (colours, macros and screen mode stay)

// The largest table limit the editor accepts.
enum { LIMIT_MAX = 16379 };
