// Disk labels written to disk files and compared with their expected
// printouts: the sample catalogue with its printer definition, and small
// catalogues on label stock of their own.
#include "common/console/console.h"
#include "decklist/labels.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "tests/decklist/printout.h"

namespace {

class LabelsTest : public PrintoutTest {
protected:
    // Five disks: the first with a disk comment, a subdirectory comment and
    // more files than any label holds; the second with a category but no
    // comment; three with one file each.
    void load_five_disks()
    {
        DbBuilder db;
        db.volume("LETTERS", 1457664, 1203200, 8, 1, dos_date(1990, 3, 1))
            .volume("ACCOUNTS", 730112, 101376, 2, 0, dos_date(1989, 12, 24))
            .volume("PHOTOS", 1457664, 0, 1, 0, dos_date(1991, 7, 4))
            .volume("TOOLS", 362496, 12288, 1, 0, dos_date(1988, 1, 31))
            .volume("MUSIC", 730112, 700416, 1, 0, dos_date(1992, 10, 9))
            .subdir(0, "\\OLD");
        const uint16_t d = dos_date(1989, 6, 15);
        db.file("", "", 0, 0, 0, 0, 0, "Letters and reports, 1989")
            .file("", "", 0, 0, 0, 0, 1, "Old letters")
            .file("MOTHER", "TXT", d, 0, 2048, 0, 1)
            .file("BANK", "DOC", d, 0, 65536, 0, 0)
            .file("TAXES", "DOC", dos_date(1990, 2, 1), 0, 131072, 0, 0)
            .file("NOTES", "", d, 0, 512, 0, 0)
            .file("AUNT", "TXT", d, 0, 4096, 0, 1)
            .file("LANDLORD", "DOC", d, 0, 8192, 0, 0)
            .file("", "", 0, 0, 0, 1, 0, nullptr, "Money")
            .file("LEDGER", "WKS", dos_date(1989, 12, 20), 0, 300000, 1, 0)
            .file("BUDGET", "WKS", dos_date(1989, 12, 21), 0, 24000, 1, 0)
            .file("HOLIDAY", "PCX", dos_date(1991, 7, 1), 0, 1400000, 2, 0)
            .file("NORTON", "ZIP", dos_date(1988, 1, 30), 0, 350000, 3, 0)
            .file("SONGS", "MID", dos_date(1992, 10, 1), 0, 29000, 4, 0);
        load(db);
        config.date_style = 0;
        set_date_order();
    }

    // The keys that send the labels of every disk to LABELS.TXT (replacing
    // it), with headers and margin and without an alignment record.
    std::string to_file() const { return std::string("\r\rDLABELS.TXT\r") + (fake.exists("LABELS.TXT") ? "y" : "") + "yyn"; }

    void print_to_file(const std::string& more_keys = "")
    {
        fake.type(to_file() + more_keys);
        print_labels();
        EXPECT_EQ(fake.keys_left(), 0u);
        EXPECT_EQ(out_file, host_stdout());
    }
};

// The sample catalogue on the sample stock, with one alignment record first:
// three labels across, each 24 wide with lines of 29 to 32 characters, so a
// label's text runs on until the next label's text covers it and the last
// label of a row shows what fits in the row.
TEST_F(LabelsTest, SampleCatalogueWithAnAlignmentRecord)
{
    start_sample();
    fake.type("\r\rDLABELS.TXT\ryyyyn");
    print_labels();
    EXPECT_EQ(fake.keys_left(), 0u);
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains("Configured for Plain 80-column printer")) << s.text();
    EXPECT_TRUE(s.contains("Do you want to print an alignment record? Y")) << s.text();
    expect_printout("labels_sample.txt", fake.read_file("LABELS.TXT"));
}

// With a label id the last line of every label is the id and the line before
// it is empty; without one the files fill the label. The largest files of a
// disk are shown and the next label belongs to the next disk; five disks
// three across print a full row and then a row of two. The label init and
// deinit strings go before and after the labels.
TEST_F(LabelsTest, LabelIdLargestFilesAndAPartialRow)
{
    load_five_disks();
    struct Case {
        const char* expected;
        const char* label_id;
        int date_style;
    };
    const Case cases[] = {
        {"labels_id.txt", "FILEDECK LABELS", 0},
        {"labels_no_id.txt", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        PrinterDefText def;
        def.label_id = c.label_id;
        def.label_init = "\\E@";
        def.label_margin = 2;
        def.label_columns = 3;
        def.label_width = 34;
        def.label_separation = 2;
        def.label_length = 12;
        def.label_printable = 10;
        use_printer(def);
        printer_loaded = 0;
        config.date_style = static_cast<uint16_t>(c.date_style);
        set_date_order();
        print_to_file();
        expect_printout(c.expected, fake.read_file("LABELS.TXT"));
    }
}

// Labels narrower than their lines with no room between rows (the label
// length equals the printable length): every row line is cut at the row's
// width, the last label's lines included, and no other line is touched.
TEST_F(LabelsTest, NarrowLabelsWithoutFeed)
{
    load_five_disks();
    PrinterDefText def;
    def.label_id = "A LABEL ID LONGER THAN ANY ROW OF THESE LABELS";
    def.label_margin = 0;
    def.label_columns = 2;
    def.label_width = 10;
    def.label_separation = 1;
    def.label_length = 4;
    def.label_printable = 4;
    use_printer(def);
    fake.type("\r\rDLABELS.TXT\ryn");  // no margin question: the margin is 0
    print_labels();
    EXPECT_EQ(fake.keys_left(), 0u);
    expect_printout("labels_narrow.txt", fake.read_file("LABELS.TXT"));
}

// Ctrl-C offers "Abort printing (Y/N)? " on the bottom line: Y ends the
// print with no row printed, still sending the deinit string and closing the
// file; N goes on and prints every label.
TEST_F(LabelsTest, StopAsked)
{
    CtrlBreakHandler ctrl_break;
    load_five_disks();
    use_printer(PrinterDefText{});
    print_to_file(std::string(1, static_cast<char>(KEY_CTRL_C)) + "y");
    EXPECT_TRUE(screen().contains("Abort printing (Y/N)? Y")) << screen().text();
    EXPECT_EQ(fake.read_file("LABELS.TXT"), "\f");

    print_to_file(std::string(1, static_cast<char>(KEY_CTRL_C)) + "n");
    const std::string with_stop_declined = fake.read_file("LABELS.TXT");
    print_to_file();
    EXPECT_EQ(fake.read_file("LABELS.TXT"), with_stop_declined);
    EXPECT_NE(with_stop_declined.find("TOOLS"), std::string::npos);  // the last label
}

// A write that fails (a full disk) ends the labels with "Output error (full
// disk?)" on the bottom line, as a failing close does; the menu then comes
// back whole and the output is standard output again.
TEST_F(LabelsTest, WriteErrorsAreReported)
{
    load_five_disks();
    use_printer(PrinterDefText{});
    struct Case {
        const char* what;
        HostFaults faults;
    };
    const Case cases[] = {
        {"a row cannot be written", {.write = 3}},
        // The definition file and the overwrite check close their files first.
        {"the close fails", {.close = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        host_faults = c.faults;
        printer_loaded = 0;
        fake.type("l\r\rDLABELS.TXT\ry");
        if (fake.exists("LABELS.TXT"))
            fake.type("y");
        fake.type("yn ");
        try {
            main_menu();
        } catch (const KeysExhausted&) {
        }
        host_faults = {};
        EXPECT_EQ(out_file, host_stdout());
        std::string out = fake.output();
        std::size_t error = out.find("Output error (full disk?)");
        ASSERT_NE(error, std::string::npos) << out;
        EXPECT_LT(error, out.find(" - hit any key", error));
        EXPECT_LT(out.rfind("\033[25;1H", error), error);  // on the bottom line
        std::size_t menu = out.find("Options: 1,2,...,9", error);
        EXPECT_NE(menu, std::string::npos);
        EXPECT_NE(out.find("Enter option 1-9,B,C,D,G,L,O,Q,R,S,V,X: ", menu), std::string::npos);
    }
}

// On the screen the labels end with the wait for a key; nothing of the
// printer's strings reaches the screen.
TEST_F(LabelsTest, OnTheScreen)
{
    load_five_disks();
    PrinterDefText def;
    def.label_init = "INIT";
    def.deinit = "DEINIT";
    use_printer(def);
    fake.type("\r\rSn ");
    print_labels();
    EXPECT_EQ(fake.keys_left(), 0u);
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains("ACCOUNTS     730K, 101K freLETTERS      1457K, 1203K fMUSIC")) << s.text();
    EXPECT_TRUE(s.contains("Hit any key for main menu...")) << s.text();
    EXPECT_FALSE(s.contains("INIT")) << s.text();
}

}  // namespace
