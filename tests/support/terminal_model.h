// A terminal of a given size that takes what the console presenter sends
// (cursor moves, the clear, colours, hidden cursor, UTF-8 glyphs) and keeps
// the characters, so a test can read the terminal's rows as a sysop sees
// them. Glyphs outside ASCII read as '?'. Anything else is ignored.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class TerminalModel {
 public:
  TerminalModel(int rows, int cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows), std::string(cols, ' ')) {}

  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i = csi(bytes, i + 2);
        continue;
      }
      if (b < 0x20 || (b >= 0x80 && b < 0xC0)) continue;  // controls, UTF-8 continuations
      put(b < 0x80 ? static_cast<char>(b) : '?');
    }
  }

  // Row y (1-based) as text, trailing blanks kept.
  [[nodiscard]] std::string row(int y) const { return cells_[static_cast<std::size_t>(y - 1)]; }
  // Where the cursor is (1-based).
  [[nodiscard]] int cursor_row() const { return row_; }
  [[nodiscard]] int cursor_col() const { return col_ > cols_ ? cols_ : col_; }

 private:
  // Reads one control sequence starting after "ESC [" and acts on it;
  // returns the index of its final byte.
  std::size_t csi(const std::string& s, std::size_t i) {
    int params[2] = {0, 0};
    int n = 0;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c >= '0' && c <= '9') {
        if (n < 2) params[n] = params[n] * 10 + (c - '0');
      } else if (c == ';') {
        ++n;
      } else if (c == '?') {
      } else {
        if (c == 'H') {
          row_ = clamp(params[0] == 0 ? 1 : params[0], rows_);
          col_ = clamp(params[1] == 0 ? 1 : params[1], cols_);
        } else if (c == 'J' && params[0] == 2) {
          for (auto& r : cells_) r.assign(static_cast<std::size_t>(cols_), ' ');
        }
        return i;
      }
    }
    return i;
  }

  // Writes at the cursor; past the last column the next glyph wraps, and
  // past the last row the terminal scrolls, as real terminals do.
  void put(char c) {
    if (col_ > cols_) {
      col_ = 1;
      if (row_ == rows_) {
        cells_.erase(cells_.begin());
        cells_.emplace_back(static_cast<std::size_t>(cols_), ' ');
      } else {
        ++row_;
      }
    }
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(col_ - 1)] = c;
    ++col_;
  }

  static int clamp(int v, int hi) { return v < 1 ? 1 : (v > hi ? hi : v); }

  int rows_, cols_;
  int row_ = 1, col_ = 1;
  std::vector<std::string> cells_;
};

}  // namespace testing_support
