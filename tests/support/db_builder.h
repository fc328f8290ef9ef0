// Fixture builders that write the suite's file formats byte by byte, with no
// help from the project's own writers, so the readers are never tested only
// against themselves.
//
// FILEDECK database (all words little-endian, lines end in a bare LF):
//
// | offset            | size      | content                                          |
// |-------------------|-----------|--------------------------------------------------|
// | 0                 | 9         | "FILEDECK" LF                                    |
// | 9                 | 1..7      | version line; first character '1' = release 1   |
// | after version     | 2, 2, 2   | nv, ns, nf                                       |
// | then, nv times    | 26        | label (11, blank-padded, no NUL), total_bytes 4, |
// |                   |           | free_bytes 4, file_count 2, subdir_count 2,      |
// |                   |           | date_indexed 2, bootable 1                       |
// | then, ns times    | 2 + line  | subdir_volume, path line ("Root" first)          |
// | then, nf times    | 25        | name 9 (NUL-padded), ext 4, date 2, time 2,      |
// |                   |           | size 4, volume 2, parent 2                       |
// |                   | 1 [+line] | comment marker: blank none, else a comment line  |
// |                   | 1 [+line] | category marker and line (not in release 1)      |
//
// Configuration file (flags are the bytes "Y"/"N"):
//
// | offset | size      | content                                                  |
// |--------|-----------|----------------------------------------------------------|
// | 0      | 10        | "FDKconfig" LF                                           |
// | 10     | 1, 1      | first and second drive letter                            |
// | 12     | 26 lines  | macro texts Alt+A .. Alt+Z (0-22 characters each)        |
// | F      | 20        | flags: snow_check raw_wanted expert_mode make_bak        |
// |        |           | lib_comments pf_ibm_layout colour_wanted truncate_lines  |
// |        |           | one_line page_pause print_dup_flag print_size print_date |
// |        |           | print_time print_seconds print_volume print_subdir       |
// |        |           | print_lib_name print_comment print_category              |
// | F+20   | 9         | library extraction flags ARC ARK PAK PKA LBR LZH LZS ZIP ZOO |
// | F+29   | 1         | reserved, "N"                                            |
// | F+30   | 11 words  | max_files max_volumes max_subdirs printer_width          |
// |        |           | page_lines date_style left_margin screen_seg screen_mode |
// |        |           | screen_rows screen_cols                                  |
// | F+52   | 10 words  | reserved, 0                                              |
// | F+72   | 12 words  | colour table: 4 styles, 4 foregrounds, 4 backgrounds     |
// | F+96   | 2 lines   | per exception: name (0-8), extension (0-3)               |
// | end    | 2         | LF LF: the entry with both empty ends the list           |
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// DOS directory date and time.
uint16_t dos_date(int year, int month, int day);
uint16_t dos_time(int hour, int minute, int second);

class DbBuilder {
public:
    DbBuilder& magic(const std::string& line);    // default "FILEDECK"
    DbBuilder& version(const std::string& text);  // default "3.00"
    DbBuilder& release1();                        // version "1.00": no category markers
    DbBuilder& volume(const std::string& label, uint32_t total = 1457664, uint32_t free = 0,
                      uint16_t files = 0, uint16_t subdirs = 0, uint16_t date = 0,
                      char bootable = 'N');
    DbBuilder& no_root();  // leaves out the "Root" record that the builder starts with
    DbBuilder& subdir(uint16_t volume, const std::string& path);
    // comment and category: null for none (the marker is then a blank).
    DbBuilder& file(const std::string& name, const std::string& ext, uint16_t date = 0,
                    uint16_t time = 0, uint32_t size = 0, uint16_t volume = 0, uint16_t parent = 0,
                    const char* comment = nullptr, const char* category = nullptr);
    // Marker bytes written before a comment or category of the files that
    // follow (default "C", as the writers use).
    DbBuilder& markers(char comment, char category);
    // Header counts written instead of the real ones.
    DbBuilder& counts(unsigned nv, unsigned ns, unsigned nf);
    DbBuilder& append(const std::string& raw);  // bytes after the last record

    std::string bytes() const;
    // Where things lie in bytes(): count word k (0 nv, 1 ns, 2 nf), the
    // record of volume i, and the 25-byte record of file i (i == file count:
    // the end).
    std::size_t counts_offset(int k = 0) const;
    std::size_t volume_offset(std::size_t i) const;
    std::size_t file_offset(std::size_t i) const;
    // Inside a file record: its size and where its volume and parent words
    // lie.
    static constexpr std::size_t RECORD_BYTES = 25, VOLUME_WORD = 21, PARENT_WORD = 23;

private:
    struct Volume {
        std::string label;
        uint32_t total, free;
        uint16_t files, subdirs, date;
        char bootable;
    };
    struct File {
        std::string name, ext;
        uint16_t date, time;
        uint32_t size;
        uint16_t volume, parent;
        bool has_comment, has_category;
        std::string comment, category;
        char comment_marker, category_marker;
    };
    std::string header(std::size_t* files_start) const;

    std::string magic_ = "FILEDECK";
    std::string version_ = "3.00";
    std::vector<Volume> volumes_;
    std::vector<std::pair<uint16_t, std::string>> subdirs_{{0, "Root"}};
    std::vector<File> files_;
    char comment_marker_ = 'C', category_marker_ = 'C';
    bool counts_given_ = false;
    unsigned nv_ = 0, ns_ = 0, nf_ = 0;
    std::string tail_;
};

// The 16-bit little-endian word at `at` in a file's bytes.
unsigned word_at(const std::string& bytes, std::size_t at);

// One volume of 1500 files with 60-character comments: larger than one 64 KB
// block of output, so copying it makes a writer write more than once.
DbBuilder more_than_one_block(uint16_t date, uint16_t time);

// A configuration file, every field at its documented default. The table
// limits default to 3000/300/600, the values chosen when more than 119000
// bytes are free (FakeHost reports 600000). A flag holds 0 ("N") or 1 ("Y");
// any other value is written as that byte, for damaged files.
class ConfigBuilder {
public:
    ConfigBuilder();

    std::string magic = "FDKconfig";
    char drive[2] = {'A', 'A'};
    std::string macro_text[26];
    uint16_t snow_check = 0, raw_wanted = 0, expert_mode = 0, make_bak = 1, lib_comments = 0,
             pf_ibm_layout = 1, colour_wanted = 0, truncate_lines = 0, one_line = 1,
             page_pause = 0, print_dup_flag = 0, print_size = 1, print_date = 1, print_time = 1,
             print_seconds = 1, print_volume = 1, print_subdir = 1, print_lib_name = 1,
             print_comment = 1, print_category = 1;
    uint16_t extract[9] = {};
    char reserved_flag = 'N';
    uint16_t max_files = 3000, max_volumes = 300, max_subdirs = 600, printer_width = 80,
             page_lines = 60, date_style = 0, left_margin = 0, screen_seg = 0, screen_mode = 0,
             screen_rows = 25, screen_cols = 80;
    uint16_t reserved_words[10] = {};
    uint16_t colour_table[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};
    std::vector<std::pair<std::string, std::string>> exceptions{{"COMMAND", "COM"}};

    ConfigBuilder& macro(char letter, const std::string& text);  // letter 'A'..'Z'
    ConfigBuilder& limits(uint16_t files, uint16_t volumes, uint16_t subdirs);
    ConfigBuilder& colour(int item, uint16_t style, uint16_t foreground, uint16_t background);
    ConfigBuilder& no_exceptions();
    ConfigBuilder& exception(const std::string& name, const std::string& ext);

    std::string bytes() const;
    // Where each section starts in bytes(), for tests that damage one.
    std::size_t flags_offset() const;
    std::size_t numbers_offset() const { return flags_offset() + 30; }
    std::size_t reserved_words_offset() const { return flags_offset() + 52; }
    std::size_t colours_offset() const { return flags_offset() + 72; }
    std::size_t exceptions_offset() const { return flags_offset() + 96; }
};
