// What the DECKLIST dialogue tests share: a fake host with a catalogue loaded
// from a byte-level fixture, and the names of the selected files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"
#include "tests/support/state.h"

// Names typed without a directory are found in the current directory of the
// process: a test that types them works in the fake host's directory.
struct InDirectory {
    std::string old;
    explicit InDirectory(const std::string& dir)
    {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InDirectory() { EXPECT_EQ(chdir(old.c_str()), 0); }
};

class DecklistTest : public ::testing::Test {
protected:
    FakeHost fake;

    void SetUp() override
    {
        ASSERT_EQ(tables_at_limits(200, 20, 20), 0);
        database_name = strdup(fake.path("TEST.DIR").c_str());
    }

    void load(const DbBuilder& db)
    {
        fake.write_file("TEST.DIR", db.bytes());
        name_given = 1;
        getfdk();
        ASSERT_GT(nf, 0u);
        fake.clear_output();
    }

    // "NAME.EXT" of file i ("NAME" without an extension, "" for an empty name).
    static std::string full_name(unsigned i)
    {
        std::string s = files[i].name;
        if (files[i].ext[0])
            s += std::string(".") + files[i].ext;
        return s;
    }

    // The selected files in selection order, separated by blanks.
    static std::string selected()
    {
        std::string s;
        for (unsigned k = 0; k < selection_count; ++k)
            s += (k ? " " : "") + full_name(selection[k]);
        return s;
    }

    // Every file selected, in catalogue order.
    static void select_all()
    {
        selection_count = nf;
        for (unsigned i = 0; i < nf; ++i)
            selection[i] = static_cast<uint16_t>(i);
    }

    ScreenModel screen()
    {
        ScreenModel s;
        s.feed(fake.output());
        return s;
    }
};
