// DECKLIST's start-up: banner, pause, date check, default names and the
// command line, ending with the configuration set-up and the first load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "decklist/startup.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/screen_model.h"

namespace {

void run_startup(Program p, std::vector<std::string> args)
{
    std::vector<char*> argv;
    static char name[] = "decklist";
    argv.push_back(name);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    startup(p, static_cast<int>(args.size()) + 1, argv.data());
}

std::string sample_database()
{
    DbBuilder db;
    db.volume("WORK").file("A", "TXT").file("B", "TXT");
    return db.bytes();
}

TEST(Startup, BannerComesFirst)
{
    FakeHost fake;
    fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
    fake.write_file("FILEDECK.DIR", sample_database());
    run_startup(DECKLIST, {"*", "*"});
    std::string out = fake.output();
    EXPECT_EQ(out.rfind("\n\nDECKLIST - Filedeck custom print utility version " FDK_VERSION " - "
                        FDK_RELEASE_DATE "\n",
                        0),
              0u);
    EXPECT_NE(out.find("\n\nStandard version for most MS/PC-DOS machines\n"), std::string::npos);
}

// Both asterisks keep the defaults and the database loads without a question;
// "=" takes the configuration file's name with .DIR; a third argument is
// reported and ignored.
TEST(Startup, CommandLineNames)
{
    struct Case {
        std::vector<std::string> args;
        const char* config_file;
        const char* database;
        const char* extra;   // the argument the extra-parameter line names, or null
    };
    const Case cases[] = {
        {{"*", "*"}, "FILEDECK.CNF", "FILEDECK.DIR", nullptr},
        {{"MY", "="}, "MY.CNF", "MY.DIR", nullptr},
        {{"A", "B", "C"}, "A.CNF", "B.DIR", "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_file);
        FakeHost fake;
        fake.write_file(c.config_file, ConfigBuilder().bytes());
        fake.write_file(c.database, sample_database());
        run_startup(DECKLIST, c.args);
        EXPECT_EQ(std::string(config_name), fake.path(c.config_file));
        EXPECT_EQ(std::string(database_name), fake.path(c.database));
        EXPECT_EQ(nf, 2u);  // loaded without asking: no keys were typed
        EXPECT_EQ(name_given, 0);
        std::string out = fake.output();
        if (c.extra)
            EXPECT_NE(out.find(std::string("Extra command line parameter(s) starting with ") + c.extra +
                               " ignored"),
                      std::string::npos);
        else
            EXPECT_EQ(out.find("Extra command line"), std::string::npos);
    }
}

TEST(Startup, EnvironmentGivesTheDefaultNames)
{
    FakeHost fake;
    fake.env["FDKICNF"] = fake.path("conf/");
    fake.env["FDKIDIR"] = "DISKS";
    fake.type(" nn");  // no configuration file there: the dialogue follows
    run_startup(DECKLIST, {"*", "*"});
    EXPECT_EQ(std::string(config_name), fake.path("conf/FILEDECK.CNF"));
    EXPECT_EQ(std::string(database_name), fake.path("DISKS.DIR"));
}

TEST(Startup, PauseIsShorterWithFdkicnf)
{
    // The fake clock moves a second at every reading: the pause ends after
    // the seconds changed 3 (2 + the first reading) or 5 times.
    for (bool with : {false, true}) {
        FakeHost fake;
        fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
        fake.write_file("FILEDECK.DIR", sample_database());
        if (with)
            fake.env["FDKICNF"] = fake.path("FILEDECK.CNF");
        run_startup(DECKLIST, {"*", "*"});
        EXPECT_EQ(start_time.second, with ? 2 : 4);
        EXPECT_EQ(start_date.year, 2026);
    }
}

TEST(Startup, NoPauseWhenAScriptTypesTheKeys)
{
    // One reading of the clock for start_time, and no waiting for it to move.
    FakeHost fake;
    fake.terminal = false;
    fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());
    fake.write_file("FILEDECK.DIR", sample_database());
    run_startup(DECKLIST, {"*", "*"});
    EXPECT_EQ(start_time.second, 0);
    EXPECT_NE(fake.output().find("DECKLIST - Filedeck custom print utility"), std::string::npos);
}

TEST(Startup, AWrongDateAsksWhetherToGoOn)
{
    FakeHost fake;
    fake.today = {1988, 3, 1};
    fake.type("n");
    int status = -1;
    try {
        run_startup(DECKLIST, {"*", "*"});
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_NE(fake.output().find("You have not initialized the date properly.  The incorrect\ndate will be "
                                 "printed in the title if you print the database.\n\n\aDo you want to "
                                 "continue (Y/N)? "),
              std::string::npos);
}

TEST(Startup, WithoutAConfigurationFileTheDialogueRunsAndNothingLoads)
{
    FakeHost fake;
    fake.write_file("FILEDECK.DIR", sample_database());
    // Not-found message key, "make any changes" N, "save" N.
    fake.type(" nn");
    run_startup(DECKLIST, {"*", "*"});
    EXPECT_EQ(fake.keys_left(), 0u);
    EXPECT_EQ(nf, 0u);
    std::string out = fake.output();
    EXPECT_NE(out.find("not found."), std::string::npos);
    EXPECT_NE(out.find("Current configuration info:"), std::string::npos);
    EXPECT_NE(out.find("Do you want to save configuration info? "), std::string::npos);
}

// Without a current directory the start-up says so on a line of its own and
// goes on with no default names.
TEST(Startup, WithoutACurrentDirectoryTheNamesStayUnset)
{
    FakeHost fake;
    const std::string dir = fake.cwd;
    fake.cwd.clear();
    fake.type(" nn");
    run_startup(DECKLIST, {});
    fake.cwd = dir;
    EXPECT_EQ(config_name, nullptr);
    EXPECT_EQ(database_name, nullptr);
    EXPECT_NE(fake.output().find("\nUnable to determine current working directory\n"),
              std::string::npos)
        << fake.output();
}

}  // namespace
