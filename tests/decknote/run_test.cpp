// DECKNOTE as a whole against the fake host: start-up, passes with their
// questions and reports, and the save, with the catalogue written compared
// byte for byte with a hand-built one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"
#include "decknote/comment_import.h"
#include "tests/support/db_builder.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_program.h"

namespace {

// Runs decknote_main as the program named decknote with the given arguments.
int note(std::vector<std::string> args) { return run_main(decknote_main, "decknote", std::move(args)); }

// Three volumes with CHESS.EXE on each. The parameters set the comment or category of some
// entries; README gets the category only when it gets a comment.
DbBuilder catalogue(const char* chess0, const char* readme, const char* tree, const char* tree_cat,
                    const char* last, const char* last_cat, const char* cat)
{
    DbBuilder db;
    db.volume("ONE").volume("TWO").volume("THREE")
        .file("CHESS", "EXE", 1, 2, 300, 0, 0, chess0, cat)
        .file("README", "TXT", 1, 2, 10, 0, 0, readme, readme ? cat : nullptr)
        .file("CHESS", "EXE", 1, 2, 300, 1, 0, "Plays chess", cat)
        .file("TREE", "COM", 1, 2, 20, 1, 0, tree, tree_cat)
        .file("LIST", "COM", 1, 2, 20, 2, 0)
        .file("CHESS", "EXE", 1, 2, 300, 2, 0, "Plays chess", cat)
        .file("LAST", "COM", 1, 2, 20, 2, 0, last, last_cat);
    return db;
}

struct Scene {
    FakeHost fake;
    Scene()
    {
        fake.write_file("FILEDECK.CNF", ConfigBuilder().bytes());  // make_bak set
        fake.write_file("IN.DIR", before());
    }
    static std::string before()
    {
        // CHESS on volume ONE starts with "an old comment", and TREE has the category "Keep" but
        // no comment.
        return catalogue("an old comment", nullptr, nullptr, "Keep", nullptr, nullptr, nullptr).bytes();
    }
    std::set<std::string> directory()
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(fake.cwd))
            names.insert(e.path().filename().string());
        return names;
    }
};

// The first file has duplicates, a short line, a tab, a line without a
// comment, a name on three disks, a name in no catalogue and an unfinished
// last line; the second pass, in fn.ext form without replacing, fills only
// what is still empty. The report counts in the order the lines come.
TEST(DecknoteRun, TwoPassesAndTheSave)
{
    Scene s;
    s.fake.write_file("NOTES.TXT",
                      "CHESS    EXE Plays chess\n"
                      "readme   txt First version\n"
                      "README   TXT Second version\n"
                      "SHORT\n"
                      "TREE\t COM Tab separated\n"
                      "NOWHERE  EXE Not in the catalogue\n"
                      "LIST     COM          \n"
                      "LAST     COM Unfinished");
    s.fake.write_file("NOTES2.TXT", "LAST.COM  Now finished\r\nCHESS.EXE Not replaced\r\n");
    // First pass: N (not fn.ext), three Returns taking columns 1, 10 and 14, Y (replace) and
    // category "Imported". Second pass: NOTES2, Y (fn.ext), Return for column 1, 11 for the
    // comment column, N (don't replace) and category "Second". Then Return to stop, and Return to
    // save.
    s.fake.type("N\r\r\rY" "Imported\r"        // first pass
                "Y" "NOTES2\r"                  // another pass, its file
                "Y\r11\rN" "Second\r"           // second pass
                "\r"                            // no more passes
                "\r");                          // save under the loaded name
    EXPECT_EQ(note({"*", "IN", s.fake.path("NOTES.TXT")}), 0);
    // Every typed key was used.
    EXPECT_EQ(s.fake.keys_left(), 0u);
    const std::string out = console_text(s.fake);

    // Searched in order, each step after the last. "TREE\t COM" is shown as "TREE     COM" because
    // the tab pads to column 9. Seven lines are counted because the unfinished last line is not.
    // SHORT is too short and LIST has only blanks, leaving 5. The four comments are Plays chess,
    // First version, Second version and Tab separated. They go to six entries: three CHESS, README
    // twice and TREE.
    const std::vector<std::string> steps = {
        "Beginning lines of comment file (and ruler):\nCHESS    EXE Plays chess\n",
        "TREE     COM Tab separated\n",
        "LIST     COM          \n"
        "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8\n"
        "Is input format fn.ext (Y/N): ",
        "Enter starting column for filename: 1",
        "Enter starting column for extension: 10",
        "Enter starting column for comments: 14",
        "Do you want to replace previously existing comments in database? (Y/N): ",
        "Enter common category for all files or return: ",
        "Imported\nSorting...",
        "\nProcessing...",
        "\n\n7 input lines\n5 appeared to have a filename and comment\n"
        "4 different comments added to 6 database entries\n",
        "\nDo you want to make another pass? (Y/N): ",
        "\nEnter name of file containing comments(default: " + s.fake.path("NOTES.TXT") + "):\n",
        "Enter starting column for filename: 1",
        "Enter starting column for comments: 14",
        "\n\n2 input lines\n2 appeared to have a filename and comment\n"
        "1 different comments added to 1 database entries\n",
        "Name of output file (default " + s.fake.path("IN.DIR") + "):",
        "Old file renamed " + s.fake.path("IN.BAK"),
        "Saving to file " + s.fake.path("IN.DIR") + "...",
        "Ready",
    };
    std::size_t at = 0;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        std::size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << out.substr(at);
        at = found + step.size();
    }
    // The unfinished last line is neither shown nor applied.
    EXPECT_EQ(out.find("Unfinished"), std::string::npos);
    // Only the first pass sorts.
    EXPECT_EQ(out.find("Sorting...", out.find("Sorting...") + 1), std::string::npos);
    // In fn.ext form the second pass asks no extension column.
    EXPECT_EQ(out.find("Enter starting column for extension", out.find("NOTES2")), std::string::npos);

    DbBuilder want;
    // README keeps the later of its two lines, and TREE's "Keep" gives way to "Imported". LAST is
    // filled only by the second pass, and the CHESS line there replaces nothing.
    want.version(FDK_VERSION)
        .volume("ONE").volume("TWO").volume("THREE")
        .file("CHESS", "EXE", 1, 2, 300, 0, 0, "Plays chess", "Imported")
        .file("README", "TXT", 1, 2, 10, 0, 0, "Second version", "Imported")
        .file("CHESS", "EXE", 1, 2, 300, 1, 0, "Plays chess", "Imported")
        .file("TREE", "COM", 1, 2, 20, 1, 0, "Tab separated", "Imported")
        .file("LIST", "COM", 1, 2, 20, 2, 0)
        .file("CHESS", "EXE", 1, 2, 300, 2, 0, "Plays chess", "Imported")
        .file("LAST", "COM", 1, 2, 20, 2, 0, "Now finished", "Second");
    EXPECT_EQ(s.fake.read_file("IN.DIR"), want.bytes());
    EXPECT_EQ(s.fake.read_file("IN.BAK"), Scene::before());
}

// Ways out before the save: nothing is written unless a pass reached the end
// of its file.
TEST(DecknoteRun, LeavingEarly)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;  // the comment file is appended when "+"
        std::string keys;
        std::vector<std::string> texts;  // in this order
        bool saved;
    };
    // EMPTY.TXT's single line is 12 characters, too short for column 14, so a pass over it changes
    // nothing yet still leads to the save. In the missing-file case, the space answers "hit any
    // key", and ESC then leaves the prompt that now offers MISSING.TXT as its default.
    const Case cases[] = {
        {"ESC at the first column question", {"*", "IN", "+"}, "N\x1b",
         {"Enter starting column for filename", "*** Command aborted ***"}, false},
        {"ESC at the category", {"*", "IN", "+"}, "N\r\r\rN\x1b", {"Enter common category"}, false},
        {"no comment file named", {"*", "IN"}, "\r",
         {"\nEnter name of file containing comments:\n"}, false},
        {"a file that does not open is offered again", {"*", "IN"}, "MISSING.TXT\r \x1b",
         {"Can't open MISSING.TXT", " - hit any key",
          "Enter name of file containing comments(default: ", "MISSING.TXT):\n"}, false},
        {"N to another pass after a pass that changed nothing", {"*", "IN", "+"}, "N\r\r\rN\r" "N" "\r",
         {"0 different comments added to 0 database entries", "another pass", "Saving to file"}, true},
        {"ESC at the second pass's file name", {"*", "IN", "+"}, "N\r\r\rN\r" "Y" "\x1b" "\r",
         {"another pass", "Enter name of file containing comments(default: ", "*** Command aborted ***",
          "Saving to file"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Written for every case, but read only where the arguments end in "+".
        s.fake.write_file("EMPTY.TXT", "LIST     COM\n");
        std::vector<std::string> args = c.args;
        if (args.back() == "+")
            args.back() = s.fake.path("EMPTY.TXT");
        s.fake.type(c.keys);
        EXPECT_EQ(note(args), 0);
        EXPECT_EQ(s.fake.keys_left(), 0u);
        const std::string out = console_text(s.fake);
        std::size_t at = 0;
        for (const std::string& t : c.texts) {
            SCOPED_TRACE(t);
            std::size_t found = out.find(t, at);
            ASSERT_NE(found, std::string::npos) << out.substr(at);
            at = found + t.size();
        }
        // The output name is asked for exactly in the cases that save.
        EXPECT_EQ(out.find("Name of output file") != std::string::npos, c.saved);
        if (!c.saved) {
            EXPECT_EQ(s.directory(), (std::set<std::string>{"FILEDECK.CNF", "IN.DIR", "EMPTY.TXT"}));
        }
        // A save moves the old catalogue to IN.BAK; otherwise IN.DIR is left as it was.
        EXPECT_EQ(s.fake.read_file(c.saved ? "IN.BAK" : "IN.DIR"), Scene::before());
    }
}

// Memory for a comment runs out: the message names the routine, the pass
// stops with its report, and what was stored is still offered for saving.
TEST(DecknoteRun, OutOfMemoryStopsThePassAndStillSaves)
{
    Scene s;
    s.fake.write_file("NOTES.TXT",
                      "README   TXT Stored\n"
                      "CHESS    EXE Runs out of memory\n"
                      "TREE     COM Never read\n");
    import_copy_fault = 2;  // README's comment is copied, CHESS's first copy fails
    // One pass with replacing and an empty category, then one key and a Return for the default
    // output name.
    s.fake.type("N\r\r\rY\r" " " "\r");
    EXPECT_EQ(note({"*", "IN", s.fake.path("NOTES.TXT")}), 0);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    const std::string out = console_text(s.fake);
    std::size_t oom = out.find("Out of memory in apply_line");
    ASSERT_NE(oom, std::string::npos);
    // The two lines read are README's and CHESS's; TREE's line is never reached, and only README's
    // comment was stored.
    std::size_t report = out.find("\n\n2 input lines\n2 appeared to have a filename and comment\n"
                                  "1 different comments added to 1 database entries\n", oom);
    EXPECT_NE(report, std::string::npos) << out;
    EXPECT_EQ(out.find("another pass"), std::string::npos);
    EXPECT_NE(out.find("Ready", report), std::string::npos);
    DbBuilder want;
    // README gets "Stored" with no category, since the category answer was empty. CHESS on ONE
    // keeps its old comment, and TREE keeps "Keep".
    want.version(FDK_VERSION)
        .volume("ONE").volume("TWO").volume("THREE")
        .file("CHESS", "EXE", 1, 2, 300, 0, 0, "an old comment")
        .file("README", "TXT", 1, 2, 10, 0, 0, "Stored")
        .file("CHESS", "EXE", 1, 2, 300, 1, 0, "Plays chess")
        .file("TREE", "COM", 1, 2, 20, 1, 0, nullptr, "Keep")
        .file("LIST", "COM", 1, 2, 20, 2, 0)
        .file("CHESS", "EXE", 1, 2, 300, 2, 0, "Plays chess")
        .file("LAST", "COM", 1, 2, 20, 2, 0);
    EXPECT_EQ(s.fake.read_file("IN.DIR"), want.bytes());
}

// No database with files: the start-up asks until the user gives up, and
// the program then ends without a pass.
TEST(DecknoteRun, GivingUpAtTheDatabaseEnds)
{
    Scene s;
    // The space answers the key asked for after "not found", and ESC leaves the input file
    // question.
    s.fake.type(" \x1b");
    EXPECT_EQ(note({"*", "NOSUCH"}), 0);
    EXPECT_EQ(s.fake.keys_left(), 0u);
    const std::string out = console_text(s.fake);
    EXPECT_NE(out.find("NOSUCH.DIR not found"), std::string::npos);
    EXPECT_NE(out.find("Name of input file (default "), std::string::npos);
    EXPECT_EQ(out.find("Enter name of file containing comments"), std::string::npos);
    // Nothing was written.
    EXPECT_EQ(s.directory(), (std::set<std::string>{"FILEDECK.CNF", "IN.DIR"}));
}

}  // namespace
