// --help and --version for every program of the suite. They run before the
// start-up, so they touch no catalogue, configuration, screen or terminal:
// plain text to standard output (or, for a wrong option, standard error).
#include "decklist/options.h"

#include <cstdio>
#include <cstring>

#include "common/catalogue/catalogue.h"

namespace {

// The environment variables of the suite; each program reads some of them.
enum Env : unsigned {
    // Bits of ProgramText::environment; each is a distinct power of two, so a program's variables
    // combine with |.
    ENV_FDKDISP = 1,
    ENV_FDKICNF = 2,
    ENV_FDKIDIR = 4,
    ENV_FDKPRINT = 8,
    ENV_FDKPRN = 16,
    ENV_SHELL = 32,
};

// Pairs a bit with the help lines printed for it; one text may name several variables, as the
// shell entry does.
struct EnvText {
    Env bit;
    const char* text;
};
// Printed in this order, filtered by a program's bits, whatever order the program lists them in.
const EnvText ENVIRONMENT[] = {
    {ENV_FDKDISP, "  FDKDISP         screen mode: M monochrome or C colour adapter, emulated;\n"
                  "                  anything else (or unset) DOS-style ANSI output\n"},
    {ENV_FDKICNF, "  FDKICNF         configuration file name (default FILEDECK.CNF in the\n"
                  "                  current directory); set, it also shortens the banner pause\n"},
    {ENV_FDKIDIR, "  FDKIDIR         default database name (default FILEDECK.DIR in the\n"
                  "                  current directory)\n"},
    {ENV_FDKPRINT, "  FDKPRINT        printer definition file (default FDKPRINT.DEF)\n"},
    {ENV_FDKPRN, "  FDKPRN          file or device that printed output is appended to;\n"
                 "                  without it, printed output goes to the lp spooler\n"},
    {ENV_SHELL, "  COMSPEC, SHELL  the shell that menu key S starts (default /bin/sh)\n"},
};

// One program's help and usage texts; failure must end with a newline because the status 2 line
// follows it directly.
struct ProgramText {
    const char* name;
    const char* arguments;  // the usage line after the name
    const char* summary;
    const char* details;    // the arguments and their defaults
    unsigned environment;
    const char* failure;    // what exit status 1 means, as lines
};

// One entry for each program that command_options answers; the name must match its program
// argument exactly.
const ProgramText PROGRAMS[] = {
    {"decklist", "[configuration-file [database]]",
     "Loads a FILEDECK disk catalogue and prints listings, backup reports, disk\n"
     "covers, disk labels and volume listings from it, through a one-key menu.\n",
     "  configuration-file  default: FILEDECK.CNF in the current directory, or FDKICNF\n"
     "  database            loaded at once without asking; default: FILEDECK.DIR in\n"
     "                      the current directory, or FDKIDIR; \"=\" means the\n"
     "                      configuration file's name with extension .DIR.\n"
     "                      Not given, it is asked for.\n",
     ENV_FDKDISP | ENV_FDKICNF | ENV_FDKIDIR | ENV_FDKPRINT | ENV_FDKPRN | ENV_SHELL,
     "not enough memory for the configured limits, and ESC pressed\n"},
    {"decknote", "[configuration-file [database [comment-file]]]",
     "Imports comments (and a common category) from text files into a FILEDECK\n"
     "database and saves it.\n",
     "  configuration-file  default: FILEDECK.CNF in the current directory, or FDKICNF\n"
     "  database            loaded at once without asking; default: FILEDECK.DIR in\n"
     "                      the current directory, or FDKIDIR; \"=\" means the\n"
     "                      configuration file's name with extension .DIR\n"
     "  comment-file        the text file of the first pass, taken as typed\n"
     "  A database or comment file not given is asked for.\n",
     ENV_FDKDISP | ENV_FDKICNF | ENV_FDKIDIR,
     "not enough memory for the configured limits, and ESC pressed\n"},
    {"deckmerge", "[configuration-file [first-input [second-input [output [category1 [category2]]]]]]",
     "Merges two FILEDECK databases into a third, record by record.\n",
     "  configuration-file  default: FILEDECK.CNF in the current directory, or FDKICNF\n"
     "  first-input         \"*\": 1ST_HALF.DIR in the current directory\n"
     "  second-input        \"*\": 2ND_HALF.DIR in the current directory\n"
     "  output              \"*\": MERGED.DIR in the current directory\n"
     "  category1           common category for the first input's files without\n"
     "                      one; \"-\" means none\n"
     "  category2           the same for the second input\n"
     "  A database name without an extension gets .DIR. Names not given are asked.\n",
     ENV_FDKDISP | ENV_FDKICNF,
     "an input could not be opened or read, or is not a current FILEDECK\n"
     "     database; the output could not be written (nothing is left under\n"
     "     its name); or not enough memory\n"},
    {"decktag", "[configuration-file [input]]",
     "Copies a FILEDECK database into a new file and gives every disk and every\n"
     "subdirectory an identifier entry that can carry its comment.\n",
     "  configuration-file  default: FILEDECK.CNF in the current directory, or FDKICNF\n"
     "  input               used without asking; default: FILEDECK.DIR in the\n"
     "                      current directory, or FDKIDIR\n"
     "  The output name is asked; default ID-ADDED with the input's extension.\n",
     ENV_FDKDISP | ENV_FDKICNF | ENV_FDKIDIR,
     "an input could not be read, or is not a current FILEDECK database;\n"
     "     the output could not be written (nothing is left under its name);\n"
     "     or not enough memory\n"},
    {"deckscan", "[configuration-file [database [directory [label]]]]",
     "Catalogues a directory tree (a disk, a mounted medium) as one volume of a\n"
     "FILEDECK database, or updates the volume catalogued under the same label.\n",
     "  configuration-file  default: FILEDECK.CNF in the current directory, or FDKICNF\n"
     "  database            default: FILEDECK.DIR in the current directory, or\n"
     "                      FDKIDIR; a database that does not exist is started\n"
     "                      empty\n"
     "  directory           the tree to catalogue\n"
     "  label               the volume label; default: the file system's label,\n"
     "                      else the directory's name (11 characters, upper case)\n"
     "  An argument not given is asked for.\n",
     ENV_FDKDISP | ENV_FDKICNF | ENV_FDKIDIR,
     "the scan was refused or failed; nothing was written\n"},
};

// Linear search by exact, case-sensitive name; nullptr when the name is not listed.
const ProgramText* find_program(const char* name)
{
    for (const ProgramText& p : PROGRAMS)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

// Two lines: the program's own argument form, then the option form; written to stdout for --help
// and to stderr after a wrong option.
void usage(const ProgramText& p, std::FILE* to)
{
    std::fprintf(to, "Usage: %s %s\n       %s --help | --version\n", p.name, p.arguments, p.name);
}

// Writes to standard output only, in a fixed order: usage, summary, arguments, environment, exit
// statuses, options and manual pages.
void help(const ProgramText& p)
{
    std::FILE* out = stdout;
    usage(p, out);
    std::fprintf(out, "\n%s\nArguments (all optional; \"*\" keeps the default):\n%s",
                 p.summary, p.details);
    std::fputs("\nEnvironment:\n", out);
    // Only the variables whose bits the program has: decknote's mask is FDKDISP, FDKICNF and
    // FDKIDIR, so its list stops after the first three entries.
    for (const EnvText& e : ENVIRONMENT)
        if (p.environment & e.bit)
            std::fputs(e.text, out);
    // The failure text fills the status 1 line; its further lines begin with five blanks to line
    // up under the text after the status number.
    std::fprintf(out,
                 "\nExit status:\n"
                 "  0  normal end\n"
                 "  1  %s"
                 "  2  keyboard input ended (standard input closed), or a wrong option\n",
                 p.failure);
    // The program name appears twice: as the manual page name and as its file under man/ in the
    // source tree.
    std::fprintf(out,
                 "\nOptions:\n"
                 "  --help     this text\n"
                 "  --version  the program's name, version and release date\n"
                 "\nManual: man %s (in the source tree: man -l man/%s.1);\n"
                 "the file formats: man 5 filedeck\n",
                 p.name, p.name);
}

}  // namespace

// The program name selects the texts; an unknown name gives -1, so start-up goes on untouched.
int command_options(const char* program, int argc, char** argv)
{
    const ProgramText* p = find_program(program);
    if (!p)
        return -1;
    // Arguments not beginning with "--" are skipped, so file names and categories never stop the
    // start-up; the first "--" argument decides the result alone.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0)
            continue;
        // An option is answered only when it is the one argument: "decklist --help" prints the
        // help and returns 0, while "decklist FILEDECK.CNF --help" reports that --help takes no
        // other arguments and returns 2.
        bool alone = argc == 2;
        if (alone && std::strcmp(arg, "--help") == 0) {
            help(*p);
            // A failed flush of standard output turns status 0 into 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (alone && std::strcmp(arg, "--version") == 0) {
            std::printf("%s (FILEDECK) %s - %s\n", p->name, FDK_VERSION, FDK_RELEASE_DATE);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // Any other "--" word, a bare "--" included, is an unknown option; both errors go to
        // standard error with the usage lines.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0)
            std::fprintf(stderr, "%s: %s takes no other arguments\n", p->name, arg);
        else
            std::fprintf(stderr, "%s: unknown option '%s'\n", p->name, arg);
        usage(*p, stderr);
        return 2;
    }
    // No argument began with "--", and nothing was printed.
    return -1;
}
