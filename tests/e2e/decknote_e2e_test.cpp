// DECKNOTE as the README shows it: the whole run of its section, typed in a
// terminal with the keys the README names, must put on the screen exactly
// the lines the README prints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int WAIT = 15000;

// The README's example run: its command lines ("$ ..."), the screen lines
// after the last command, and the sentence that names the keys.
struct ReadmeRun {
    std::vector<std::string> commands;
    std::vector<std::string> screen;
    std::string keys_sentence;
};

ReadmeRun readme_run(const std::string& readme)
{
    ReadmeRun run;
    std::istringstream in(readme);
    std::string line;
    bool in_section = false, in_block = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            if (in_section)
                break;
            in_section = line == "## Using DECKNOTE";
            continue;
        }
        if (!in_section)
            continue;
        if (!in_block) {
            in_block = line == "    $ cp examples/SAMPLE.DIR /tmp/MY.DIR";
            if (in_block)
                run.commands.push_back(line.substr(6));
            continue;
        }
        if (line.rfind("    $ ", 0) == 0) {
            run.commands.push_back(line.substr(6));
        } else if (line.rfind("    ", 0) == 0 || line.empty()) {
            run.screen.push_back(line.empty() ? line : line.substr(4));
        } else {
            // The paragraph after the block: "(the keys were ...; ...".
            run.keys_sentence = line;
            while (std::getline(in, line) && !line.empty())
                run.keys_sentence += " " + line;
            break;
        }
    }
    while (!run.screen.empty() && run.screen.back().empty())
        run.screen.pop_back();
    return run;
}

// "the keys were N, Enter three times, N, Enter and Enter;" as typed bytes.
std::string keys_of(const std::string& sentence)
{
    const std::string head = "(the keys were ";
    std::size_t from = sentence.find(head);
    std::size_t to = sentence.find(';', from);
    if (from == std::string::npos || to == std::string::npos)
        return "";
    std::string list = sentence.substr(from + head.size(), to - from - head.size());
    for (std::size_t at; (at = list.find(" and ")) != std::string::npos;)
        list.replace(at, 5, ", ");
    std::string keys;
    std::istringstream words(list);
    for (std::string word; std::getline(words, word, ',');) {
        while (!word.empty() && word.front() == ' ')
            word.erase(0, 1);
        int times = 1;
        if (const std::size_t t = word.find(" three times"); t != std::string::npos) {
            times = 3;
            word.erase(t);
        }
        const std::string key = word == "Enter" ? "\r" : word;
        for (int i = 0; i < times; ++i)
            keys += key;
    }
    return keys;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

class DecknoteE2E : public BuiltProgramTest {};

TEST_F(DecknoteE2E, ReadmeRunAsWritten)
{
    const ReadmeRun run = readme_run(slurp(PtyDriver::source("README.md")));
    ASSERT_EQ(run.commands.size(), 2u) << "the README's DECKNOTE run was not found";
    ASSERT_FALSE(run.screen.empty());
    const std::string keys = keys_of(run.keys_sentence);
    ASSERT_FALSE(keys.empty()) << run.keys_sentence;

    // The run on a copy of the examples, with this directory for /tmp/.
    TempDir tmp("fdk-note-e2e");
    const std::string dir = tmp.dir();
    for (const char* name : {"FILEDECK.CNF", "SAMPLE.DIR", "comments.txt"})
        spit(dir + "examples/" + name, slurp(PtyDriver::source(std::string("examples/") + name)));
    ASSERT_EQ(run.commands[0], "cp examples/SAMPLE.DIR /tmp/MY.DIR");
    spit(dir + "MY.DIR", slurp(dir + "examples/SAMPLE.DIR"));
    const std::string program = "build/bin/decknote ";
    ASSERT_EQ(run.commands[1].rfind(program, 0), 0u) << run.commands[1];
    std::vector<std::string> args;
    std::istringstream words(replace_all(run.commands[1].substr(program.size()), "/tmp/", dir));
    for (std::string w; words >> w;)
        args.push_back(w);

    PtyDriver p;
    ASSERT_TRUE(p.start(PtyDriver::program("decknote"), args, {{"FDKICNF", "examples/FILEDECK.CNF"}}, dir));
    ASSERT_TRUE(p.wait_for("Is input format fn.ext (Y/N):", WAIT)) << p.transcript();
    p.send(keys);
    ASSERT_EQ(p.wait_exit(WAIT), 0) << p.transcript();

    // What the run showed between the clear after the load and the clear at
    // the end, on a screen tall enough to hold all of it.
    const std::string& out = p.transcript();
    const std::string clear = "\x1b[2J";
    const std::size_t last = out.rfind(clear);
    ASSERT_NE(last, std::string::npos);
    const std::size_t first = out.rfind(clear, last - 1);
    ASSERT_NE(first, std::string::npos);
    ScreenModel tall(80, 200);
    tall.feed(out.substr(first + clear.size(), last - first - clear.size()));
    std::vector<std::string> shown;
    std::istringstream rows(tall.text());
    for (std::string r; std::getline(rows, r);)
        shown.push_back(r);

    // Line for line; "..." in the README stands for lines left out.
    std::size_t at = 0;
    for (std::size_t i = 0; i < run.screen.size(); ++i) {
        const std::string want = replace_all(run.screen[i], "/tmp/", dir);
        SCOPED_TRACE("README line: " + run.screen[i]);
        if (want == "...") {
            ASSERT_LT(i + 1, run.screen.size());
            const std::string next = replace_all(run.screen[i + 1], "/tmp/", dir);
            while (at < shown.size() && shown[at] != next)
                ++at;
            continue;
        }
        ASSERT_LT(at, shown.size()) << tall.text();
        ASSERT_EQ(shown[at], want) << tall.text();
        ++at;
    }
    EXPECT_EQ(at, shown.size()) << tall.text();
    EXPECT_EQ(slurp(dir + "MY.BAK"), slurp(dir + "examples/SAMPLE.DIR"));
}

}  // namespace
