#include "tests/support/screen_model.h"

#include <algorithm>
#include <cstdlib>

namespace {
// ANSI colour number to PC attribute colour.
const unsigned char pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

ScreenModel::ScreenModel(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows), Cell{' ', 0x07})
{
}

void ScreenModel::feed(const std::string& bytes)
{
    for (char c : bytes) {
        switch (state_) {
        case State::TEXT:
            switch (c) {
            case '\x1b': state_ = State::ESC; break;
            case '\r': col_ = 0; break;
            case '\n': newline(); break;
            case '\b':
                if (col_ >= cols_)
                    col_ = cols_ - 1;
                if (col_ > 0)
                    --col_;
                break;
            case '\a': ++bells; break;
            default:
                // Other control characters move nothing on an ANSI console
                // that a test could rely on; they are ignored.
                if (static_cast<unsigned char>(c) >= 0x20)
                    put(c);
                break;
            }
            break;
        case State::ESC:
            if (c == '[') {
                state_ = State::CSI;
                seq_.clear();
            } else {
                // A two-byte escape (ESC 7, ESC =, ...): nothing on our screen.
                state_ = State::TEXT;
            }
            break;
        case State::CSI:
            if (c >= 0x40 && c <= 0x7E) {
                csi(c);
                state_ = State::TEXT;
            } else {
                seq_ += c;
            }
            break;
        }
    }
}

void ScreenModel::put(char c)
{
    // After the last column the cursor waits there; only the next character
    // wraps to the following row (so 80 characters and a newline leave no
    // blank row), as the terminal does.
    if (col_ >= cols_) {
        col_ = 0;
        newline();
    }
    at(col_, row_) = Cell{c, attr_};
    ++col_;
}

void ScreenModel::newline()
{
    col_ = 0;
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + cols_);
    cells_.insert(cells_.end(), static_cast<std::size_t>(cols_), Cell{' ', attr_});
}

// The i-th numeric parameter of the current sequence, def when absent or empty.
int ScreenModel::param(std::size_t i, int def) const
{
    std::size_t start = 0;
    for (std::size_t n = 0; n < i; ++n) {
        start = seq_.find(';', start);
        if (start == std::string::npos)
            return def;
        ++start;
    }
    std::size_t end = seq_.find(';', start);
    std::string p = seq_.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
        return def;
    return std::atoi(p.c_str());
}

void ScreenModel::csi(char final)
{
    // Private sequences (ESC [ = 3 h, ESC [ ? 25 l ...) set modes a test does
    // not see.
    if (!seq_.empty() && (seq_[0] == '=' || seq_[0] == '?' || seq_[0] == '>'))
        return;
    switch (final) {
    case 'H':
    case 'f': {
        int r = param(0, 1), c = param(1, 1);
        row_ = std::min(std::max(r, 1), rows_) - 1;
        col_ = std::min(std::max(c, 1), cols_) - 1;
        break;
    }
    case 'J': {
        // 0 from the cursor to the end, 1 from the start to the cursor, 2 all;
        // the cursor stays where it is, as on the terminal.
        std::size_t here = static_cast<std::size_t>(row_ * cols_ + std::min(col_, cols_ - 1));
        std::size_t from = 0, to = cells_.size();
        switch (param(0, 0)) {
        case 0: from = here; break;
        case 1: to = here + 1; break;
        case 2: break;
        default: to = 0; break;
        }
        for (std::size_t i = from; i < to; ++i)
            cells_[i] = Cell{' ', attr_};
        break;
    }
    case 'K':
        for (int c = std::min(col_, cols_ - 1); c < cols_; ++c)
            at(c, row_) = Cell{' ', attr_};
        break;
    case 'm': sgr(); break;
    default: break;
    }
}

void ScreenModel::sgr()
{
    // Every parameter in turn; an empty one (ESC [ m, ESC [ ; 1 m) is 0.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = seq_.find(';', start);
        std::string p = seq_.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int n = p.empty() ? 0 : std::atoi(p.c_str());
        if (n == 0)
            attr_ = 0x07;
        else if (n == 1)
            attr_ |= 0x08;
        else if (n == 5)
            attr_ |= 0x80;
        else if (n >= 30 && n <= 37)
            attr_ = static_cast<unsigned char>((attr_ & 0xF8) | pc_colour[n - 30]);
        else if (n >= 40 && n <= 47)
            attr_ = static_cast<unsigned char>((attr_ & 0x8F) | (pc_colour[n - 40] << 4));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::string ScreenModel::row(int r) const
{
    std::string s;
    if (r < 0 || r >= rows_)
        return s;
    for (int c = 0; c < cols_; ++c)
        s += at(c, r).ch;
    return s;
}

std::string ScreenModel::text() const
{
    std::vector<std::string> lines;
    for (int r = 0; r < rows_; ++r) {
        std::string s = row(r);
        s.erase(s.find_last_not_of(' ') + 1);
        lines.push_back(s);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

namespace {
std::string rtrim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
}  // namespace

bool ScreenModel::contains(const std::string& text) const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    const int last = static_cast<int>(lines.size()) - 1;
    for (const std::string& l : lines)
        if (l.size() > static_cast<std::size_t>(cols_))
            return false;
    if (last == 0) {
        for (int r = 0; r < rows_; ++r)
            if (row(r).find(lines[0]) != std::string::npos)
                return true;
        return false;
    }
    for (int r = 0; r + last < rows_; ++r) {
        // First line: ends its row; middle lines: whole rows; last: starts one.
        std::string first = rtrim(row(r)), want = rtrim(lines[0]);
        if (first.size() < want.size() || first.compare(first.size() - want.size(), want.size(), want) != 0)
            continue;
        if (first.size() - want.size() + lines[0].size() > static_cast<std::size_t>(cols_))
            continue;
        bool ok = true;
        for (int i = 1; ok && i < last; ++i)
            ok = rtrim(row(r + i)) == rtrim(lines[static_cast<std::size_t>(i)]);
        if (ok && row(r + last).compare(0, lines[static_cast<std::size_t>(last)].size(),
                                        lines[static_cast<std::size_t>(last)]) == 0)
            return true;
    }
    return false;
}

unsigned char ScreenModel::attr(int col, int row) const
{
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_)
        return 0;
    return at(col, row).attr;
}
