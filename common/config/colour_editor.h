// The screen colour editor: style, foreground and background of normal
// text, highlights and status info (and the border on the colour adapter),
// tried out live on a sample and kept in colour_table.
#pragma once

void colour_editor();
