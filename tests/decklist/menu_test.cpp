// DECKLIST's main menu driven by scripted keys, read back as the screen a
// person would see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/menu.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/state.h"
#include "tests/support/screen_model.h"

namespace {

class MenuTest : public ::testing::Test {
protected:
    FakeHost fake;

    void SetUp() override
    {
        ASSERT_EQ(tables_at_limits(100, 10, 10), 0);
        database_name = strdup(fake.path("FILEDECK.DIR").c_str());
    }

    void load_sample()
    {
        DbBuilder db;
        db.volume("WORK").volume("GAMES").subdir(0, "\\UTIL").file("A", "TXT").file("B", "COM", 0, 0,
                                                                                    0, 1, 0);
        fake.write_file("FILEDECK.DIR", db.bytes());
        name_given = 1;
        getfdk();
        ASSERT_EQ(nf, 2u);
    }

    // Runs the menu on the keys typed, ending with ^Q; returns the screen.
    ScreenModel run(const std::string& typed)
    {
        fake.type(typed + "\x11");
        int status = -1;
        try {
            main_menu();
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fake.keys_left(), 0u);
        ScreenModel s;
        s.feed(fake.output());
        return s;
    }

    // The screen as it stood just before the closing ^Q.
    ScreenModel before_quit(const std::string& typed)
    {
        fake.type(typed);
        try {
            main_menu();
        } catch (const KeysExhausted&) {
        }
        ScreenModel s;
        s.feed(fake.output());
        return s;
    }
};

TEST_F(MenuTest, ShowsTheMenuAndThePrompt)
{
    ScreenModel s = before_quit("");
    EXPECT_EQ(s.row(0).rfind("Options: 1,2,...,9 - 1-9 column printing    O - change cOnfiguration info", 0), 0u);
    EXPECT_EQ(s.row(5).rfind("         L - Disk Labels                    X - toggle eXpert mode", 0), 0u);
    EXPECT_EQ(s.row(7).substr(0, 40), "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ");
    EXPECT_EQ(s.cursor_row(), 7);
    EXPECT_EQ(s.cursor_col(), 40);
    // The key letters are highlighted.
    EXPECT_EQ(s.attr(21, 0), 0x0F);
    EXPECT_EQ(s.attr(20, 0), 0x07);
}

TEST_F(MenuTest, StatisticsStayUnderThePromptUntilTheNextKey)
{
    load_sample();
    fake.clear_output();
    fake.memory = 123456;
    ScreenModel s = before_quit("d");
    std::string text = s.text();
    EXPECT_NE(text.find("         2  files          (100 max)"), std::string::npos) << text;
    EXPECT_NE(text.find("         2  subdirectories (10 max)"), std::string::npos);
    EXPECT_NE(text.find("         2  disks          (10 max)"), std::string::npos);
    EXPECT_NE(text.find("    123456  bytes of (contiguous) memory remaining."), std::string::npos);
    EXPECT_NE(text.find("Current database name: " + fake.path("FILEDECK.DIR")), std::string::npos);

    ScreenModel after = before_quit("?");
    EXPECT_EQ(after.text().find("bytes of (contiguous)"), std::string::npos);
    EXPECT_NE(after.text().find("What?"), std::string::npos);
}

TEST_F(MenuTest, CommandsCheckTheCatalogueFirst)
{
    struct Case { std::string key; const char* refusal; };
    const Case cases[] = {
        {"5", "No files in database!"}, {"b", "No files in database!"},
        {"l", "No disks in database!"}, {"v", "No disks in database!"},
        {"\x16", "No disks in database!"},
    };
    for (const Case& c : cases) {
        fake.clear_output();
        ScreenModel s = before_quit(c.key);
        EXPECT_NE(s.text().find(c.refusal), std::string::npos) << c.key << "\n" << s.text();
        EXPECT_EQ(s.bells, 1);
    }
}

TEST_F(MenuTest, ExpertModeHidesTheMenuAndPutsThePromptOnRowZero)
{
    ScreenModel s = before_quit("x");
    EXPECT_EQ(s.row(0).substr(0, 40), "Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ");
    EXPECT_EQ(s.text().find("Options:"), std::string::npos);
    EXPECT_EQ(config.expert_mode, 1);
}

TEST_F(MenuTest, QuitAsksAndQuickQuitDoesNot)
{
    fake.type("qn");
    run("");  // ^Q then clears the screen on its way out
    EXPECT_NE(fake.output().find("Return to DOS (Y/N)? "), std::string::npos);

    fake.type("q\r");  // Enter takes the default, Y
    int status = -1;
    try {
        main_menu();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
}

TEST_F(MenuTest, GetLoadsATypedNameWhateverItsCase)
{
    DbBuilder db;
    db.volume("ONE").file("A", "TXT").file("B", "TXT").file("C", "TXT");
    fake.write_file("other.dir", db.bytes());
    ScreenModel s = before_quit("gother\r");
    EXPECT_EQ(nf, 3u);
    EXPECT_EQ(std::string(database_name), fake.path("OTHER.DIR"));
    EXPECT_NE(s.text().find("Ready"), std::string::npos);
}

TEST_F(MenuTest, PushToDosRunsTheShellAndReportsAFailure)
{
    before_quit("s");
    EXPECT_EQ(fake.shell_runs, 1);
    EXPECT_NE(fake.output().find("Loading secondary copy of COMMAND.COM, type EXIT to return to DECKLIST"),
              std::string::npos);
    EXPECT_EQ(std::string(fake.getenv("PROMPT")), "EXIT to return>");

    fake.shell_result = -1;
    fake.clear_output();
    before_quit("s ");
    EXPECT_EQ(fake.shell_runs, 2);
    EXPECT_NE(fake.output().find("Unable to load COMMAND.COM"), std::string::npos);
}

}  // namespace
