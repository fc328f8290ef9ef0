// DECKTAG run as a script runs it: the built program, its command line and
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

// A directory with the configuration file and the input IN.DIR.
struct Workdir {
    std::string dir;
    Workdir()
    {
        char tmpl[] = "/tmp/fdk-tag-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        spit(dir + "FILEDECK.CNF", ConfigBuilder().bytes());
        spit(dir + "IN.DIR", DbBuilder().volume("ONE").file("F", "TXT", 0, 0, 0, 0, 0, "x", "y").bytes());
    }
    ~Workdir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Runs decktag in the directory with these arguments and this input;
    // its exit status.
    int run(const std::string& args, const std::string& answers)
    {
        spit(dir + "answers", answers);
        // FDKICNF shortens the banner pause to one or two seconds.
        std::string cmd = "cd '" + dir + "' && FDKICNF=FILEDECK.CNF '" + std::getenv("FDK_BIN") +
                          "/decktag' " + args + " < answers > out 2> err";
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

class TagPipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("FDK_BIN"))
            GTEST_SKIP() << "FDK_BIN is not set: the programs are not built";
    }
};

std::string tagged()
{
    return DbBuilder()
        .version(FDK_VERSION)
        .volume("ONE")
        .file("", "ID", 0, 0, 0, 0, 0)
        .file("F", "TXT", 0, 0, 0, 0, 0, "x", "y")
        .bytes();
}

TEST_F(TagPipe, InputFromTheCommandLineOutputPiped)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' IN", "OUT\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), tagged());
    std::string out = slurp(w.dir + "out");
    ASSERT_GE(out.size(), 11u);
    EXPECT_EQ(out.substr(out.size() - 11), "** Done **\n");
    EXPECT_EQ(slurp(w.dir + "err"), "");
}

TEST_F(TagPipe, AllAnswersPiped)
{
    Workdir w;
    EXPECT_EQ(w.run("", "IN\rOUT\r"), 0) << slurp(w.dir + "err");
    EXPECT_EQ(slurp(w.dir + "OUT.DIR"), tagged());
}

TEST_F(TagPipe, AnswersRunningOut)
{
    Workdir w;
    EXPECT_EQ(w.run("'*' IN", ""), 2);
    EXPECT_NE(slurp(w.dir + "err").find("Keyboard input ended"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
    EXPECT_FALSE(w.leftovers());
}

// A read error ends through "** Done **" with status 1 and no output.
TEST_F(TagPipe, FailureIsStatusOne)
{
    Workdir w;
    std::string in = slurp(w.dir + "IN.DIR");
    spit(w.dir + "IN.DIR", in.substr(0, in.size() - 3));
    EXPECT_EQ(w.run("'*' IN", "OUT\r "), 1);
    EXPECT_NE(slurp(w.dir + "out").find("** Done **"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(w.dir + "OUT.DIR"));
    EXPECT_FALSE(w.leftovers());
}

}  // namespace
