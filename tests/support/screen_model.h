// The screen a person would see: a grid of character cells with attribute
// bytes, fed with the bytes a program writes to the terminal. It understands
// what the console writes in DOS-call mode (printable characters, CR, LF, BS,
// BEL and the ANSI sequences for cursor position, clearing and colours) and
// swallows any other escape sequence whole.
#pragma once

#include <string>
#include <vector>

class ScreenModel {
public:
    explicit ScreenModel(int cols = 80, int rows = 25);

    void feed(const std::string& bytes);

    std::string row(int r) const;  // all columns, trailing blanks kept
    std::string text() const;      // rows right-trimmed, joined by '\n', trailing empty rows dropped
    // Whether text is on the screen: each '\n' in it is the end of a row
    // (trailing blanks of that row ignored), and blanks count as blank cells,
    // so "X: " is found at the end of a row whose last character is ':'.
    bool contains(const std::string& text) const;
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_ < cols_ ? col_ : cols_ - 1; }
    unsigned char attr(int col, int row) const;
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    int bells = 0;

private:
    struct Cell {
        char ch;
        unsigned char attr;
    };
    enum class State { TEXT, ESC, CSI };

    void put(char c);
    void newline();
    void csi(char final);
    void sgr();
    int param(std::size_t i, int def) const;
    Cell& at(int col, int row) { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
    const Cell& at(int col, int row) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }

    int cols_, rows_;
    std::vector<Cell> cells_;
    int row_ = 0, col_ = 0;
    unsigned char attr_ = 0x07;
    State state_ = State::TEXT;
    std::string seq_;  // parameter bytes of the sequence being read
};
