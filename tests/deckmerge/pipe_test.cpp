// DECKMERGE run as a script runs it: the built program, its command line and
// answers piped into standard input, its exit status read afterwards.
// Needs the programs built (FDK_BIN, as ctest sets it); skipped without.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/catalogue/catalogue.h"
#include "tests/support/db_builder.h"

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A directory with the configuration file and the two inputs A.DIR, B.DIR.
struct Workdir {
    std::string dir;
    Workdir()
    {
        char tmpl[] = "/tmp/fdk-merge-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        spit(dir + "FILEDECK.CNF", ConfigBuilder().bytes());
        spit(dir + "A.DIR", DbBuilder().volume("ONE").file("F", "TXT").bytes());
        spit(dir + "B.DIR", DbBuilder().volume("TWO").file("G", "TXT", 0, 0, 0, 0, 0, "x", "y").bytes());
    }
    ~Workdir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs deckmerge in the directory with these arguments and this input;
    // its exit status.
    int run(const std::string& args, const std::string& answers)
    {
        spit(dir + "answers", answers);
        // FDKICNF shortens the banner pause to one or two seconds.
        std::string cmd = "cd '" + dir + "' && FDKICNF=FILEDECK.CNF '" + std::getenv("FDK_BIN") +
                          "/deckmerge' " + args + " < answers > out 2> err";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool leftovers() const
    {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind(".OUT", 0) == 0)
                return true;
        return false;
    }
};

class MergePipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("FDK_BIN"))
            GTEST_SKIP() << "FDK_BIN is not set: the programs are not built";
    }
};

std::string merged(const char* category_of_first)
{
    return DbBuilder()
        .version(FDK_VERSION)
        .volume("ONE")
        .volume("TWO")
        .file("F", "TXT", 0, 0, 0, 0, 0, nullptr, category_of_first)
        .file("G", "TXT", 0, 0, 0, 1, 0, "x", "y")
        .bytes();
}

TEST_F(MergePipe, EverythingFromTheCommandLine)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' A B OUT - -", ""), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), merged(nullptr));
    std::string out = slurp(w.dir + "out");
    ASSERT_GE(out.size(), 11u);
    EXPECT_EQ(out.substr(out.size() - 11), "** Done **\n");
    EXPECT_EQ(slurp(w.dir + "err"), "");
}

TEST_F(MergePipe, AnswersFromAPipe)
{
    Workdir w;
    EXPECT_EQ(w.run("", "A\rB\rOUT\rTools\r\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), merged("Tools"));
}

// When the answers run out the program ends with status 2 and leaves
// neither the output nor its temporary file.
TEST_F(MergePipe, AnswersRunningOut)
{
    for (const char* answers : {"A\r", "A\rB\rOUT\rTools\r"}) {
        SCOPED_TRACE(answers);
        Workdir w;
        EXPECT_EQ(w.run("", answers), 2);
        EXPECT_NE(slurp(w.dir + "err").find("Keyboard input ended"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
        EXPECT_FALSE(w.leftovers());
    }
}

// A failure is status 1 for the script to see.
TEST_F(MergePipe, FailureIsStatusOne)
{
    Workdir w;
    spit(w.dir + "B.DIR", DbBuilder().release1().volume("OLD").bytes());
    EXPECT_EQ(w.run("'*' A B OUT - -", " "), 1);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
}

}  // namespace
