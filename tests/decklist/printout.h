// What the tests of the printed products share: the sample catalogue set up
// as `make run` starts it, printer definitions written field by field, and
// printouts compared with their expected files in tests/decklist/expected/.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/console/console.h"
#include "decklist/startup.h"
#include "tests/decklist/decklist_fixture.h"

inline std::string source_file(const std::string& relative)
{
    const char* root = std::getenv("FDK_SOURCE");
    return std::string(root ? root : ".") + "/" + relative;
}

inline std::string read_source(const std::string& relative)
{
    std::ifstream in(source_file(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A printer definition file, field by field; the label geometry of a test
// is what it sets here.
struct PrinterDefText {
    std::string label_id = "Catalogued with FILEDECK";
    std::string label_init, cover_init, listing_init, deinit = "\\F";
    int label_margin = 1, label_columns = 3, label_width = 24, label_separation = 3,
        label_length = 6, label_printable = 5;

    std::string text() const
    {
        std::ostringstream s;
        s << "A test printer\n----\nprinter name\nTest printer\nlabel id\n" << label_id << "\n"
          << "d\n" << listing_init << "\nd\n" << label_init << "\nd\n" << cover_init << "\nd\n"
          << deinit << "\n";
        for (int n : {label_margin, label_columns, label_width, label_separation, label_length,
                      label_printable, 5, 70, 60})
            s << "d\n" << n << "\n";
        s << "d\n\\F\nd\n|\nd\n-\nd\n+\nd\n+\nd\n+\nd\n+\n";
        return s.str();
    }
};

// DECKLIST's Ctrl-Break handler, installed as its start-up installs it, for
// as long as a test needs Ctrl-C to reach the print loops.
struct CtrlBreakHandler {
    CtrlBreakHandler() { host_set_break_handler(console_break_handler); }
    ~CtrlBreakHandler() { host_set_break_handler(nullptr); }
    CtrlBreakHandler(const CtrlBreakHandler&) = delete;
    CtrlBreakHandler& operator=(const CtrlBreakHandler&) = delete;
};

class PrintoutTest : public DecklistTest {
protected:
    InDirectory here{fake.cwd};

    // DECKLIST started on the sample catalogue, its configuration and its
    // printer definition, as `make run` starts it.
    void start_sample()
    {
        for (const char* name : {"FILEDECK.CNF", "SAMPLE.DIR", "FDKPRINT.DEF"})
            fake.write_file(name, read_source(std::string("examples/") + name));
        fake.env["FDKPRINT"] = fake.path("FDKPRINT.DEF");
        static char prog[] = "decklist", cnf[] = "FILEDECK.CNF", dir[] = "SAMPLE.DIR";
        char* argv[] = {prog, cnf, dir, nullptr};
        startup(DECKLIST, 3, argv);
        ASSERT_GT(nv, 0u);
        fake.clear_output();
    }

    void use_printer(const PrinterDefText& def)
    {
        fake.write_file("TEST.DEF", def.text());
        fake.env["FDKPRINT"] = fake.path("TEST.DEF");
    }

    // The printout against its expected file. With FDK_WRITE_EXPECTED set in
    // the environment the expected file is written from the printout instead,
    // to be read by a person before it is committed.
    static void expect_printout(const std::string& name, const std::string& printed)
    {
        const std::string path = source_file("tests/decklist/expected/" + name);
        if (std::getenv("FDK_WRITE_EXPECTED")) {
            std::ofstream(path, std::ios::binary) << printed;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "no expected file " << path;
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(printed, expected) << name;
    }
};
