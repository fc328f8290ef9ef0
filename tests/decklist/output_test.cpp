// Output destinations: the destination dialogue and the streams it opens,
// export fields, the stop check, the printer-ready pause and the end of a
// print after a write error.
#include "common/console/console.h"
#include "decklist/output.h"
#include "tests/decklist/decklist_fixture.h"

namespace {

// Each test starts with an 80-column screen and a 60-line page, margin 5 and width 0. TearDown's
// end_output closes anything a test left open, so its file cannot carry into the next test.
class OutputTest : public DecklistTest {
protected:
    InDirectory here{fake.cwd};

    void SetUp() override
    {
        DecklistTest::SetUp();
        config.screen_cols = 80;
        out_lines = 60;
        out_margin = 5;
        out_width = 0;
    }
    void TearDown() override
    {
        end_output();
    }
};

TEST_F(OutputTest, DestinationDialogue)
{
    // The fields after typed are the dialogue's expected return value and the out_dest,
    // want_headers, out_margin, out_lines and out_width it leaves. shown is text the screen must
    // hold; an empty one is not checked.
    struct Case {
        const char* what;
        int screen_only, fit_screen, allow_export;
        const char* typed;
        int result;
        char dest;
        int headers;
        unsigned margin, lines, width;
        const char* shown;
    };
    // Worked values: with fit_screen set on the 80-column screen, the page becomes 24 lines by 79.
    // Screen output gets margin 0. Export gets 63000 lines, no margin and no headers. ESC returns
    // 1 and leaves margin 5 as set before. "escape in the name" keeps 'D' as the destination.
    const Case cases[] = {
        {"screen", 0, 0, 0, "S", 0, 'S', 1, 0, 60, 0, "Output to Printer, Screen or Disk (P/S/D)? S"},
        {"lower case is taken", 0, 0, 0, "s", 0, 'S', 1, 0, 60, 0, ""},
        {"screen page fits the screen", 0, 1, 0, "S", 0, 'S', 1, 0, 24, 79, ""},
        {"screen without a question", 1, 1, 1, "", 0, 'S', 1, 0, 24, 79, ""},
        {"other keys ask again", 0, 0, 0, "xES", 0, 'S', 1, 0, 60, 0, "(P/S/D)? X\nOutput to Printer"},
        {"escape", 0, 0, 0, "\x1b", 1, '\x1b', 1, 5, 60, 0, "(P/S/D)? ^["},
        {"disk, headers and margin", 0, 0, 0, "DOUT.TXT\ryy", 0, 'D', 1, 5, 60, 0,
         "Enter disk file name: OUT.TXT\nDo you want headers in disk file? (Y/N) Y\n"
         "Do you want left margin allowance in disk file? (Y/N) Y"},
        {"an empty name asks again", 0, 0, 0, "D\rA.TXT\r\r\r", 0, 'D', 1, 5, 60, 0,
         "Enter disk file name: \n\nEnter disk file name: A.TXT"},
        // The margin question's default is the headers answer.
        {"no headers, margin default no", 0, 0, 0, "DB.TXT\rn\r", 0, 'D', 0, 0, 60, 0,
         "(Y/N) N\nDo you want left margin allowance in disk file? (Y/N) N"},
        {"escape in the name", 0, 0, 0, "D\x1b", 1, 'D', 1, 5, 60, 0, "*** Command aborted ***"},
        {"export", 0, 1, 1, "E,yOUT.CSV\r", 0, 'E', 0, 0, 63000, 0,
         "Output to Printer, Screen, Disk or Export (P/S/D/E)? E\n"
         "Enter character to use as field separator (comma, space, tab, etc): ,\n"
         "Put quotes around all strings? Y\n\nEnter disk file name: OUT.CSV"},
        {"export refused without allow_export", 0, 0, 0, "ES", 0, 'S', 1, 0, 60, 0, ""},
        {"escape as separator", 0, 1, 1, "E\x1b", 1, 'E', 0, 0, 63000, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        // The dialogue rewrites these three, so each case starts from the same values.
        out_lines = 60;
        out_margin = 5;
        out_width = 0;
        // A pending stop request stands for a Ctrl-Break typed earlier; only a dialogue returning
        // 0 clears it.
        stop_requested = 1;
        fake.type(c.typed);
        EXPECT_EQ(choose_output(c.screen_only, c.fit_screen, c.allow_export), c.result);
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_EQ(out_dest, c.dest);
        EXPECT_EQ(want_headers, c.headers);
        EXPECT_EQ(out_margin, c.margin);
        EXPECT_EQ(out_lines, c.lines);
        EXPECT_EQ(out_width, c.width);
        EXPECT_EQ(export_mode, c.dest == 'E' ? 1 : 0);
        // Only a destination that is ready clears a Ctrl-Break typed before it.
        EXPECT_EQ(stop_requested, c.result == 0 ? 0 : 1);
        // Screen output and aborted dialogues keep standard output; every other finished dialogue
        // must have opened a file.
        if (c.result == 1 || c.dest == 'S')
            EXPECT_EQ(out_file, host_stdout());
        else
            EXPECT_NE(out_file, host_stdout());
        if (*c.shown) {
            ScreenModel s = screen();
            EXPECT_TRUE(s.contains(c.shown)) << s.text();
        }
        // Whatever was opened, end_output succeeds here and puts standard output back.
        EXPECT_EQ(end_output(), 0);
        EXPECT_EQ(out_file, host_stdout());
    }
}

TEST_F(OutputTest, ExportSeparatorAndQuotes)
{
    // "E" chooses export, Enter becomes the separator, "n" refuses quotes, and OUT.CSV is the file
    // name.
    fake.type("E\rnOUT.CSV\r");
    ASSERT_EQ(choose_output(0, 1, 1), 0);
    EXPECT_EQ(field_sep, '\r');  // Enter makes CR the separator
    EXPECT_EQ(quote_all, 0);
    end_output();
    // The separator is a tab this time, "y" turns quoting on, and the final "y" answers the
    // overwrite question that OUT.CSV now causes.
    fake.type("E\tyOUT.CSV\ry");  // the file exists now: overwrite it
    ASSERT_EQ(choose_output(0, 1, 1), 0);
    EXPECT_EQ(field_sep, '\t');
    EXPECT_EQ(quote_all, 1);
}

TEST_F(OutputTest, RefusingToOverwriteAsksForAnotherName)
{
    fake.write_file("OLD.TXT", "keep");
    // "n" refuses to overwrite OLD.TXT, so the dialogue asks again. NEW.TXT is typed, and "yy"
    // answers the headers and margin questions.
    fake.type("DOLD.TXT\rnNEW.TXT\ryy");
    ASSERT_EQ(choose_output(0, 0, 0), 0);
    EXPECT_TRUE(screen().contains("File OLD.TXT already exists, OK to overwrite it (Y/N)? N"));
    out_text("line\n", 0);
    EXPECT_EQ(end_output(), 0);
    EXPECT_EQ(fake.read_file("OLD.TXT"), "keep");
    EXPECT_EQ(fake.read_file("NEW.TXT"), "line\r\n");  // text mode
}

TEST_F(OutputTest, PrinterAndDiskFilesAreWrittenInTextMode)
{
    // "P" has no follow-up questions; the fake host stores printer output as PRN.OUT.
    fake.type("P");
    ASSERT_EQ(choose_output(0, 0, 0), 0);
    out_text("one\ntwo\n", 0);
    EXPECT_EQ(end_output(), 0);
    EXPECT_EQ(fake.read_file("PRN.OUT"), "one\r\ntwo\r\n");

    host_faults.open = 2;  // the first open is the overwrite check's
    // "yy" answers headers and margin. The failed open then shows its message, and the space
    // answers its wait for a key, leaving standard output in place.
    fake.type("DOUT.TXT\ryy ");
    EXPECT_EQ(choose_output(0, 0, 0), 1);
    EXPECT_EQ(out_file, host_stdout());
    EXPECT_TRUE(screen().contains("Unable to open OUT.TXT for output - hit any key")) << screen().text();
    // The printer has no overwrite check, so its first open is the one that fails.
    host_faults.open = 1;
    fake.type("P ");
    EXPECT_EQ(choose_output(0, 0, 0), 1);
    EXPECT_TRUE(screen().contains("Unable to open PRN for output"));
    EXPECT_EQ(fake.keys_left(), 0u);
}

TEST_F(OutputTest, WriteErrorsEndThePrint)
{
    fake.type("DOUT.TXT\ryy");
    ASSERT_EQ(choose_output(0, 0, 0), 0);
    EXPECT_EQ(output_failed(), 0);
    // The write fault does not show at out_text itself; output_failed reports it only after the
    // flush pushes the buffered line out.
    host_faults.write = 1;
    out_text("line\n", 0);
    host_flush(out_file);
    EXPECT_EQ(output_failed(), 1);
    fake.clear_output();
    fake.type(" ");
    // output_error closes the failed destination, shows the message and waits for the space, then
    // leaves standard output as the output.
    output_error(0);
    EXPECT_EQ(out_file, host_stdout());
    EXPECT_TRUE(screen().contains("Output error (full disk?) - hit any key"));

    // A close that fails is reported to the caller.
    fake.type("DOUT2.TXT\ryy");
    ASSERT_EQ(choose_output(0, 0, 0), 0);
    // A failed close makes end_output return 1, yet out_file is still restored.
    host_faults.close = 1;
    EXPECT_EQ(end_output(), 1);
    EXPECT_EQ(out_file, host_stdout());
}

TEST(PutField, QuotingRule)
{
    FakeHost fake;
    struct Case {
        const char* text;
        char sep;
        int quote_all;
        const char* written;
    };
    const Case cases[] = {
        {"MY FILES", ',', 0, ",MY FILES"},
        {"A,B", ',', 0, ",\"A,B\""},
        {"say \"hi\"", ',', 0, ",\"say \"\"hi\"\"\""},
        {"A,B", '\t', 0, "\tA,B"},
        {"A\tB", '\t', 0, "\t\"A\tB\""},
        {nullptr, ',', 0, ","},
        {"", ',', 0, ","},
        {nullptr, ',', 1, ",\"\""},
        {"X", ';', 1, ";\"X\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        fake.clear_output();
        field_sep = c.sep;
        quote_all = c.quote_all;
        put_field(c.text, 1);
        EXPECT_EQ(fake.output(), c.written);
    }
}

TEST_F(OutputTest, StopCheck)
{
    // With nothing pending, stop_check answers 0 at once and writes nothing.
    EXPECT_EQ(stop_check(STOP_BOTTOM_LINE), 0);
    EXPECT_EQ(fake.output(), "");

    struct Case {
        const char* what;
        std::vector<int> keys;  // a Ctrl-C waiting, or set from outside (SIGINT)
        bool sigint;
        StopStyle style;
        int result;
    };
    const Case cases[] = {
        {"Ctrl-C typed, then Y", {KEY_CTRL_C, 'y'}, false, STOP_BOTTOM_LINE, 1},
        {"Ctrl-Break, then N", {'n'}, true, STOP_BOTTOM_LINE, 0},
        {"on the current line, asked until Y or N", {KEY_CTRL_C, 'x', 'Y'}, false, STOP_CURRENT_LINE, 1},
    };
    // The console's break handler is installed so host_ctrl_break raises a stop request as SIGINT
    // would. It is removed at the end so later tests do not inherit it.
    host_set_break_handler(console_break_handler);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        for (int k : c.keys)
            fake.keys({k});
        if (c.sigint)
            host_ctrl_break();
        EXPECT_EQ(stop_check(c.style), c.result);
        // Whatever the answer, stop_check clears the request it handled.
        EXPECT_EQ(stop_requested, 0);
        EXPECT_EQ(fake.keys_left(), 0u);
        ScreenModel s = screen();
        if (c.style == STOP_BOTTOM_LINE) {
            std::string out = fake.output();
            // The bottom-line style moves the cursor to row 25, column 1 before asking, and rings
            // no bell. The current-line style keeps asking after an "x" until it gets Y or N.
            EXPECT_LT(out.find("\033[25;1H"), out.find("Abort printing (Y/N)? "));
            EXPECT_EQ(s.bells, 0);
        } else {
            EXPECT_TRUE(s.contains("Abort printing (Y/N)? X\n\nY or N answer required: Y")) << s.text();
        }
    }
    host_set_break_handler(nullptr);
}

TEST_F(OutputTest, ReadyPrinterWaitsAndErasesItsLine)
{
    fake.type(" ");
    // ready_printer waits for a single key; the space is it.
    ready_printer();
    EXPECT_EQ(fake.keys_left(), 0u);
    std::string out = fake.output();
    EXPECT_LT(out.find("\033[25;1H"), out.find("Ready printer"));
    EXPECT_LT(out.find("Ready printer"), out.find(" - hit any key"));
    ScreenModel s = screen();
    EXPECT_EQ(s.bells, 0);
    EXPECT_EQ(s.text().find("Ready printer"), std::string::npos);  // erased again
}

}  // namespace
