// Keyboard macros: the texts typed by Alt+A to Alt+Z in every line input.
// The buffers live for the whole run; a configuration file read later
// overwrites their texts.
#include "common/config/macros.h"

#include <cstdlib>
#include <cstring>

#include "common/config/configuration.h"

void macro_setup()
{
    for (char*& text : config.macro_text) {
        // A second set-up in one run reuses the buffers instead of leaking them.
        if (text)
            std::memset(text, 0, MACRO_SIZE);
        else
            text = static_cast<char*>(std::calloc(MACRO_SIZE, 1));
    }
    const struct {
        char letter;
        const char* text;
    } built_in[] = {{'B', "Business"}, {'G', "Games"}, {'U', "Utilities"}, {'W', "Word Processing"}};
    for (const auto& m : built_in)
        if (char* buf = config.macro_text[m.letter - 'A'])
            std::strcpy(buf, m.text);
}
