// Keyboard macros: the texts typed by Alt+A to Alt+Z in every line input.
#pragma once

void macro_setup();
