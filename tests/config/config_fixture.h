// What the configuration tests share: a fake host with the record at its
// built-in defaults, the macros set up and the configuration file named
// FILEDECK.CNF in the test directory; and a plain view of console output.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/config/configuration.h"
#include "common/config/setconf.h"
#include "common/config/macros.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "tests/support/fake_host.h"

// Console output as the lines a person reads: a backspace moves back and the
// next character overwrites, a carriage return goes to the start of the
// line, "clear to end of line" clears; other ANSI sequences and bells are
// dropped (a cleared screen keeps what was shown before, so a test sees the
// whole dialogue).
inline std::string plain(const std::string& out)
{
    std::string text, line;
    std::size_t col = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\033' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E))
                ++i;
            if (i < out.size() && out[i] == 'K' && col < line.size())
                line.resize(col);
            continue;
        }
        switch (c) {
        case '\a':
            break;
        case '\r':
            col = 0;
            break;
        case '\b':
            if (col > 0)
                --col;
            break;
        case '\n':
            text += line + "\n";
            line.clear();
            col = 0;
            break;
        default:
            if (col < line.size())
                line[col] = c;
            else
                line += c;
            ++col;
            break;
        }
    }
    return text + line;
}

inline int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A list of exceptions in the form the configuration keeps it.
inline filespec* make_list(const std::vector<std::pair<std::string, std::string>>& entries)
{
    filespec* head = nullptr;
    filespec** tail = &head;
    for (const auto& [name, ext] : entries) {
        filespec* e = new filespec{};
        std::strncpy(e->name, name.c_str(), 8);
        std::strncpy(e->ext, ext.c_str(), 3);
        *tail = e;
        tail = &e->next;
    }
    return head;
}

inline std::vector<std::string> list_of(const filespec* list)
{
    std::vector<std::string> v;
    for (; list; list = list->next)
        v.push_back(std::string(list->name) + "." + list->ext);
    return v;
}

inline void set_exceptions(const std::vector<std::pair<std::string, std::string>>& entries)
{
    free_list(config.exceptions);
    config.exceptions = make_list(entries);
}

class ConfigTest : public testing::Test {
protected:
    ConfigTest()
    {
        defconf();
        macro_setup();
        std::free(config_name);
        config_name = strdup(fake.path("FILEDECK.CNF").c_str());
        // What start-up leaves in the fields that defconf keeps.
        config.screen_seg = static_cast<uint16_t>(start_seg);
        config.screen_rows = 25;
        config.screen_cols = 80;
        fake.clear_output();
    }

    std::string cnf() const { return fake.path("FILEDECK.CNF"); }
    std::string text() { return plain(fake.output()); }

    FakeHost fake;
};
