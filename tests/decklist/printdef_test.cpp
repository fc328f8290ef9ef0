// The printer definition file: the value scanner as a table, the reader's
// messages for damaged files, the sample file, and the file-name question.
#include <fstream>
#include <iterator>
#include <vector>

#include "common/console/console.h"
#include "decklist/printdef.h"
#include "tests/decklist/decklist_fixture.h"

namespace {

// Building the string from a count keeps embedded zero bytes, such as the 0 after escape in
// cover_init, in the comparison.
std::string bytes_of(const unsigned char* b, int n) { return std::string(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n)); }

TEST(ScanValues, ValueSyntax)
{
    struct Case {
        const char* line;
        int max;
        ScanStatus status;
        std::string bytes;  // values stored (SCAN_DONE, SCAN_CONTINUE)
        const char* shown;  // the line cut after the offending character (SCAN_SYNTAX)
    };
    // Worked rules from the table: 0x starts hex, a leading 0 starts octal, and other digits are
    // decimal. "09" fails because 9 is not octal, and anything above 255 fails. Letters with no
    // number before them are stored as their own bytes, so "ESC" is three bytes. Backslash escapes
    // give control characters, while "\7" gives "7" itself. A trailing backslash means the value
    // continues. More values than max give SCAN_TOO_LONG, but with max 1 the rest of the line is
    // never read.
    const Case cases[] = {
        {"0x1B", 1, SCAN_DONE, "\x1b", ""},
        {"0X1b", 1, SCAN_DONE, "\x1b", ""},
        {"033", 1, SCAN_DONE, "\x1b", ""},
        {"27", 1, SCAN_DONE, "\x1b", ""},
        {"0", 1, SCAN_DONE, std::string(1, '\0'), ""},
        {"0", 10, SCAN_DONE, std::string(1, '\0'), ""},
        {"", 1, SCAN_DONE, "", ""},
        {"", 50, SCAN_DONE, "", ""},
        {"255,0377,0xff", 50, SCAN_DONE, "\xff\xff\xff", ""},
        {"09", 1, SCAN_SYNTAX, "", "09"},
        {"300", 1, SCAN_SYNTAX, "", "300"},
        {"1,256", 50, SCAN_SYNTAX, "", "1,256"},
        {"0400", 50, SCAN_SYNTAX, "", "0400"},
        {"0x100", 50, SCAN_SYNTAX, "", "0x100"},
        {"0xG1", 50, SCAN_SYNTAX, "", "0xG"},
        {"0A", 50, SCAN_SYNTAX, "", "0A"},
        {"12X", 50, SCAN_SYNTAX, "", "12X"},
        {"27A", 50, SCAN_SYNTAX, "", "27A"},
        {"27\\E", 50, SCAN_SYNTAX, "", "27\\"},
        {"27 A", 50, SCAN_DONE, "\x1b" "A", ""},
        {"ESC", 50, SCAN_DONE, "ESC", ""},
        {"esc", 50, SCAN_DONE, "esc", ""},
        {"\\E", 50, SCAN_DONE, "\x1b", ""},
        {"\\e", 1, SCAN_DONE, "\x1b", ""},
        {"27,64", 50, SCAN_DONE, "\x1b@", ""},
        {"\\E@", 50, SCAN_DONE, "\x1b@", ""},
        {"0x1b 0100", 50, SCAN_DONE, "\x1b@", ""},
        {"\\N\\R\\T\\S\\B\\C\\F\\\\", 50, SCAN_DONE, "\n\r\t \b,\f\\", ""},
        {"\\7x", 50, SCAN_DONE, "7x", ""},
        {"\\Q", 50, SCAN_SYNTAX, "", "\\Q"},
        {"ab\\q9", 50, SCAN_SYNTAX, "", "ab\\q"},
        {"12, 13", 1, SCAN_DONE, "\x0c", ""},
        {"12 27A", 1, SCAN_DONE, "\x0c", ""},  // the rest of a one-byte line is not read
        {"27,\\", 50, SCAN_CONTINUE, "\x1b", ""},
        {"\\", 1, SCAN_CONTINUE, "", ""},
        {"1 2 3 4 5 6 7 8 9 10", 10, SCAN_DONE, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", ""},
        {"1 2 3 4 5 6 7 8 9 10 11", 10, SCAN_TOO_LONG, "", ""},
        {"ABCDEFGHIJK", 10, SCAN_TOO_LONG, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.line + "' max " + std::to_string(c.max));
        // 64 bytes is above the largest max in the table, 50, so no case can write past out.
        unsigned char out[64] = {};
        int count = 0, error_at = -1;
        ScanStatus status = scan_values(c.line, c.max, out, &count, &error_at);
        EXPECT_EQ(status, c.status);
        if (status == SCAN_DONE || status == SCAN_CONTINUE) {
            EXPECT_EQ(bytes_of(out, count), c.bytes);
        }
        if (status == SCAN_SYNTAX) {
            // error_at counts up to and including the offending character: for "0xG1" it is 3,
            // leaving "0xG".
            EXPECT_EQ(std::string(c.line).substr(0, static_cast<std::size_t>(error_at)), c.shown);
        }
    }
    // A continuation line starts between values.
    unsigned char out[64] = {};
    // count carries across the two calls, so the continuation's byte is stored after the first
    // line's escape.
    int count = 0, at = 0;
    EXPECT_EQ(scan_values("27,\\", 50, out, &count, &at), SCAN_CONTINUE);
    EXPECT_EQ(scan_values("64", 50, out, &count, &at), SCAN_DONE);
    EXPECT_EQ(bytes_of(out, count), "\x1b@");
}

// A definition file: comments, the dashes, then description and value lines.
struct DefFile {
    // The values in file order are: name, label id, four byte strings (listing, label and cover
    // init, then deinit), nine numbers from label margin to cover length, the cover advance, and
    // six box characters. The damage cases below refer to fields by their 1-based position in this
    // list.
    std::vector<std::string> values = {
        "Test printer", "Label id line", "\\E@", "27,51,24", "\\E0", "\\F", "1", "3", "24", "3",
        "6", "5", "5", "70", "60", "\\F", "|", "-", "+", "+", "+", "+",
    };
    // eol lets a test build the file with CR LF line ends as well as LF.
    std::string text(const std::string& eol = "\n") const
    {
        std::string s = "A comment line" + eol + "----" + eol;
        for (std::size_t i = 0; i < values.size(); ++i)
            s += "description " + std::to_string(i + 1) + eol + values[i] + eol;
        return s;
    }
};

class PrintdefTest : public DecklistTest {
protected:
    // The output is cleared first, so the screen holds only this read's messages. read_printdef's
    // result is returned: 0 loaded, 1 refused.
    int read(const std::string& contents)
    {
        fake.write_file("PRINTER.DEF", contents);
        fake.clear_output();
        return read_printdef(fake.path("PRINTER.DEF").c_str());
    }
};

TEST_F(PrintdefTest, ReadsEveryField)
{
    DefFile def;
    // The value line ends in a backslash and "64" follows on the next line, so the field must come
    // out the same as "\E@".
    def.values[2] = "27,\\\r\n64";  // continued on the next line
    std::string text = def.text("\r\n");
    ASSERT_EQ(read(text), 0);
    EXPECT_EQ(printer_loaded, 1);
    EXPECT_TRUE(screen().contains("Configured for Test printer"));
    EXPECT_STREQ(printer.label_id, "Label id line");
    EXPECT_EQ(bytes_of(printer.listing_init.data(), printer.listing_init.count()), "\x1b@");
    EXPECT_EQ(bytes_of(printer.label_init.data(), printer.label_init.count()), "\x1b\x33\x18");
    // A digit after an escape starts a number: \E0 is escape and the byte 0.
    EXPECT_EQ(bytes_of(printer.cover_init.data(), printer.cover_init.count()), std::string("\x1b\0", 2));
    EXPECT_EQ(bytes_of(printer.deinit.data(), printer.deinit.count()), "\f");
    const unsigned char numbers[] = {printer.label_margin, printer.label_columns, printer.label_width,
                                     printer.label_separation, printer.label_length,
                                     printer.label_printable, printer.cover_margin,
                                     printer.cover_width, printer.cover_length};
    // The nine numbers as bytes: 1, 3, 24, 3, 6, 5, 5, 70 and 60.
    EXPECT_EQ(bytes_of(numbers, 9), std::string("\x01\x03\x18\x03\x06\x05\x05\x46\x3c"));
    EXPECT_EQ(bytes_of(printer.cover_advance.data(), printer.cover_advance.count()), "\f");
    EXPECT_EQ(std::string({char(printer.box_side), char(printer.box_top), char(printer.box_upper_left),
                           char(printer.box_upper_right), char(printer.box_lower_left),
                           char(printer.box_lower_right)}),
              "|-++++");
}

TEST_F(PrintdefTest, DamagedFilesAndTheirMessages)
{
    struct Case {
        const char* what;
        std::string contents;
        const char* message;
    };
    DefFile def;
    std::string full = def.text();
    // with builds a full file in which only the given 1-based field is replaced.
    auto with = [](int field, const std::string& value) {
        DefFile d;
        d.values[static_cast<std::size_t>(field - 1)] = value;
        return d.text();
    };
    // "a field missing" cuts the file just before "description 9", so field 9, label width, is the
    // first that cannot be read. A damaged value instead prints its line up to the error before
    // the message.
    const Case cases[] = {
        {"no dashes", "just comments\nand more\n", "Unable to find string ---- marking end of comments"},
        {"nothing after the dashes", "c\n----\n", "Error reading printer name field"},
        {"no value line for the name", "c\n----\nprinter name\n", "Error reading printer name field"},
        {"no label id", "c\n----\nname\nTest\n", "Error reading label id field"},
        {"last line without a line end", full.substr(0, full.size() - 1),
         "Error reading box lower right field from printer config file"},
        {"a field missing", full.substr(0, full.find("description 9")),
         "Error reading label width field from printer config file"},
        {"continuation at the end of the file", with(22, "\\"),
         "Error reading box lower right field from printer config file"},
        {"deinit of 11 values", with(6, "1,2,3,4,5,6,7,8,9,10,11"),
         "Field printer deinit in printer configuration file is too long"},
        {"a letter after a number", with(9, "27A"),
         "27A\nError interpreting label width field from printer config file\n"
         "Error detected after scanning characters shown above"},
        {"9 in an octal number", with(3, "1, 2, 09, 4"),
         "1, 2, 09\nError interpreting printer 1,2,... init field from printer config file\n"},
        {"above 255", with(16, "300"), "300\nError interpreting cover page advance field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printer_loaded = 0;
        EXPECT_EQ(read(c.contents), 1);
        EXPECT_EQ(printer_loaded, 0);
        ScreenModel s = screen();
        EXPECT_TRUE(s.contains(c.message)) << s.text();
        EXPECT_EQ(s.bells, 1);
    }
    // Ten values fit the deinit string; fields read before a failure keep their values.
    EXPECT_EQ(read(with(6, "1,2,3,4,5,6,7,8,9,10")), 0);
    EXPECT_EQ(printer.deinit.count(), 10);
    EXPECT_EQ(read(with(9, "27A")), 1);
    // label_columns is field 8, read before field 9 failed, so it keeps its value 3.
    EXPECT_EQ(printer.label_columns, 3);
}

TEST_F(PrintdefTest, TheSampleDefinitionLoads)
{
    // FDK_SOURCE points at the source tree; without it the sample is looked for from the current
    // directory.
    const char* root = std::getenv("FDK_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/examples/FDKPRINT.DEF", std::ios::binary);
    ASSERT_TRUE(in);
    ASSERT_EQ(read(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())), 0);
    EXPECT_TRUE(screen().contains("Configured for Plain 80-column printer"));
    EXPECT_STREQ(printer.label_id, "Catalogued with FILEDECK");
    EXPECT_EQ(printer.listing_init.count(), 0);
    // Three labels across fit an 80-column line.
    EXPECT_EQ(printer.label_columns, 3);
    // The geometry of three labels across: the margin, three label widths and the two gaps between
    // them must fit in 80 columns.
    EXPECT_LE(printer.label_margin + 3 * printer.label_width + 2 * printer.label_separation, 80);
    EXPECT_LE(printer.label_printable, printer.label_length);
    EXPECT_LE(printer.cover_margin + printer.cover_width, 80);
    EXPECT_EQ(printer.box_side, '|');
    EXPECT_EQ(printer.box_top, '-');
    EXPECT_EQ(printer.box_upper_left, '+');
    EXPECT_EQ(printer.box_lower_right, '+');
}

TEST_F(PrintdefTest, TheNameQuestion)
{
    InDirectory here(fake.cwd);
    fake.write_file("FDKPRINT.DEF", DefFile().text());
    fake.write_file("OTHER.DEF", DefFile().text());

    // The default offered first is FDKPRINT.DEF; Enter takes it.
    fake.type("\r");
    // getprint returns 0 once a definition is loaded and keeps the chosen name in printer_file.
    EXPECT_EQ(getprint(), 0);
    EXPECT_TRUE(screen().contains("Name of printer configuration file (default FDKPRINT.DEF):\n"))
        << screen().text();
    EXPECT_STREQ(printer_file, "FDKPRINT.DEF");

    // Loaded: nothing is asked until the flag is cleared.
    fake.clear_output();
    // With printer_loaded still set, getprint writes nothing and reads no key.
    EXPECT_EQ(getprint(), 0);
    EXPECT_EQ(fake.output(), "");

    // The name typed last is offered next; a typed name is completed from it.
    printer_loaded = 0;
    // The typed "other" is upper-cased and given .DEF, becoming OTHER.DEF.
    fake.type("other\r");
    EXPECT_EQ(getprint(), 0);
    EXPECT_STREQ(printer_file, "OTHER.DEF");
    printer_loaded = 0;
    fake.clear_output();
    fake.type("\x1b");
    // ESC returns 1 and loads nothing; the default offered is now the last name typed.
    EXPECT_EQ(getprint(), 1);
    EXPECT_TRUE(screen().contains("(default OTHER.DEF):"));
    EXPECT_EQ(printer_loaded, 0);

    // A missing file: the message, and the next use asks again.
    fake.clear_output();
    fake.type("NONE\r");
    EXPECT_EQ(getprint(), 1);
    EXPECT_TRUE(screen().contains("File NONE.DEF not found")) << screen().text();
    // The failed read left printer_loaded clear, so this call asks again; ESC answers it, and no
    // keys are left over.
    fake.type("\x1b");
    EXPECT_EQ(getprint(), 1);
    EXPECT_EQ(fake.keys_left(), 0u);
}

TEST_F(PrintdefTest, FdkprintNamesTheDefault)
{
    fake.write_file("MINE.DEF", DefFile().text());
    fake.env["FDKPRINT"] = fake.path("MINE.DEF");
    fake.type("\r");
    EXPECT_EQ(getprint(), 0);
    // The default offered is the full path from FDKPRINT, not FDKPRINT.DEF.
    EXPECT_TRUE(screen().contains("(default " + fake.path("MINE.DEF") + "):")) << screen().text();
}

}  // namespace
