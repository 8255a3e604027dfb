// The local screen: 80 by 25 cells of character and attribute, with a text
// window, a cursor and a current attribute. Positions are 1-based; the cursor
// is kept relative to the window, as the PC console keeps it.
//
// The screen lives in memory. A Presenter, when there is one, mirrors it onto
// a terminal; without one the screen is headless.
//
// The rows are kept as a ring: each screen row names the row of cells that
// holds it, so a window as wide as the screen scrolls by turning the names
// round and blanking one row, not by moving every cell up.
#pragma once

#include <array>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "doorkit/platform/cell_words.h"

namespace odp {

// Of eight bytes in a word, first lowest, the high bit of the first below
// limit (at most 128) is the lowest bit set; none is set when none is below.
// A borrow only runs toward later bytes, so later ones may be marked
// falsely, which does not matter.
[[nodiscard]] constexpr std::uint64_t below_in(std::uint64_t word, std::uint8_t limit) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  return (word - kOnes * limit) & ~word & kHighs;
}

// How many bytes at the front of bytes are at or above limit (from 1 to
// 128), looked at eight at a time: text runs long between its few control
// bytes.
[[nodiscard]] inline std::size_t leading_at_or_above(std::span<const std::uint8_t> bytes,
                                                     std::uint8_t limit) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= bytes.size(); n += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + n, sizeof word);
      const std::uint64_t hits = below_in(word, limit);
      if (hits != 0) return n + static_cast<std::size_t>(std::countr_zero(hits) / 8);
    }
    // The last few bytes in the word that ends with them, those before them
    // shifted out: the zeros shifted in count as below limit.
    const std::size_t rest = bytes.size() - n;
    if (rest != 0 && bytes.size() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + bytes.size() - 8, sizeof word);
      word >>= 8 * (8 - rest);
      return n + static_cast<std::size_t>(std::countr_zero(below_in(word, limit)) / 8);
    }
  }
  while (n < bytes.size() && bytes[n] >= limit) ++n;
  return n;
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};
// The screen writes cells four to a word, each character before its attribute.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);

struct TextInfo {
  std::uint8_t winleft, wintop, winright, winbottom;
  std::uint8_t attribute;
  std::uint8_t curx, cury;  // within the window
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  Screen() { reset(); }
  void reset();

  // Work on the screen held back for later (a display file shown while no
  // one looks at this screen): every call below runs catch_up first, and so
  // sees the screen as if nothing had been held back. The catch-up clears
  // itself before it writes.
  void hold_back(void (*catch_up)()) { catch_up_.work = catch_up; }
  [[nodiscard]] bool held_back() const { return catch_up_.work != nullptr; }

  void window(int left, int top, int right, int bottom);
  void gotoxy(int x, int y);
  [[nodiscard]] TextInfo gettextinfo() const;
  [[nodiscard]] int wherex() const {
    catch_up();
    return cur_x_;
  }
  // The window's size.
  [[nodiscard]] int window_width() const {
    catch_up();
    return win_right_ - win_left_ + 1;
  }
  [[nodiscard]] int window_height() const {
    catch_up();
    return win_bottom_ - win_top_ + 1;
  }
  [[nodiscard]] int wherey() const {
    catch_up();
    return cur_y_;
  }
  void textattr(std::uint8_t attr) {
    catch_up();
    attr_ = attr;
  }
  [[nodiscard]] std::uint8_t attribute() const {
    catch_up();
    return attr_;
  }
  void clrscr();
  void clreol();
  void putch(std::uint8_t c);
  // The same as putch for each byte in turn; a run of printing bytes goes
  // onto its row in one step.
  void write(std::span<const std::uint8_t> bytes);
  // The same for bytes none of which is a control (7, 8, 9, 10, 13).
  void write_printing(std::span<const std::uint8_t> text) {
    catch_up();
    // Mostly the text ends before the window's edge: one step, inline.
    const auto room = static_cast<std::size_t>(win_right_ - win_left_ + 1 - cur_x_);
    if (text.size() - 1 < room) {
      put_run(text.data(), static_cast<int>(text.size()));
      cur_x_ += static_cast<int>(text.size());
      return;
    }
    write_printing_rows(text);
  }
  void cputs(const char* s);
  void cprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void set_scroll(bool on) {
    catch_up();
    scroll_ = on;
  }
  [[nodiscard]] bool scroll() const {
    catch_up();
    return scroll_;
  }

  // Rectangles in screen coordinates, corners included; cells row by row.
  // A rectangle that does not lie within the screen is refused (false).
  bool gettext(int left, int top, int right, int bottom, std::span<Cell> out) const;
  bool puttext(int left, int top, int right, int bottom, std::span<const Cell> in);
  bool movetext(int left, int top, int right, int bottom, int dest_left, int dest_top);

  // Cell at screen column x, row y (1-based).
  [[nodiscard]] const Cell& at(int x, int y) const {
    catch_up();
    return row_cells(y)[x - 1];
  }
  // The characters of screen row y from column x, count cells, as text.
  void row_text(int y, int x, int count, char* out) const;

  // Change tracking for a presenter.
  [[nodiscard]] bool dirty(int x, int y) const {
    catch_up();
    return whole_row_dirty(y) || dirty_[index(x, y)] != 0;
  }
  [[nodiscard]] bool any_dirty() const {
    catch_up();
    return any_dirty_;
  }
  void mark_all_dirty();
  void clear_dirty();
  [[nodiscard]] int bells() const {
    catch_up();
    return bells_;
  }
  // Absolute cursor position on the screen.
  [[nodiscard]] int cursor_col() const {
    catch_up();
    return win_left_ + cur_x_ - 1;
  }
  [[nodiscard]] int cursor_row() const {
    catch_up();
    return win_top_ + cur_y_ - 1;
  }

 private:
  void catch_up() const { catch_up_.run(); }
  // The work held back; a copy of the screen (or one copied over) has it
  // done first, and holds none. It is the first member, so that a copy
  // sees the cells the work leaves.
  struct HeldBack {
    void (*work)() = nullptr;
    HeldBack() = default;
    HeldBack(const HeldBack& from) { from.run(); }
    HeldBack& operator=(const HeldBack& from) {
      from.run();
      run();
      return *this;
    }
    ~HeldBack() = default;
    void run() const {
      if (work != nullptr) work();
    }
  };

  static int index(int x, int y) { return (y - 1) * kCols + (x - 1); }
  // The cells of screen row y, columns 1 to 80.
  [[nodiscard]] const Cell* row_cells(int y) const { return &cells_[ring_[y - 1] * kCols]; }
  [[nodiscard]] Cell* row_cells(int y) { return &cells_[ring_[y - 1] * kCols]; }
  [[nodiscard]] bool whole_row_dirty(int y) const { return ((row_dirty_ >> (y - 1)) & 1u) != 0; }
  void mark(int x, int y) {
    dirty_[index(x, y)] = 1;
    any_dirty_ = true;
  }
  void set_cell(int x, int y, Cell c);
  // Sets columns left to right of screen row y to c.
  void fill(int left, int right, int y, Cell c);
  // Writes n printing bytes (at least 1) at the cursor, all on the cursor's
  // row, marking those cells that change.
  void put_run(const std::uint8_t* bytes, int n) {
    const int x0 = win_left_ + cur_x_ - 1, y = win_top_ + cur_y_ - 1;
    Cell* cells = row_cells(y) + x0 - 1;
    cell_words::Mark* marks = &dirty_[index(x0, y)];
    std::uint64_t changed = 0;
    if constexpr (cell_words::kUsable) {
      changed = cell_words::put(target(x0, y), bytes, n, attr_);
    } else {
      for (int i = 0; i < n; ++i) {
        const Cell c{bytes[i], attr_};
        const bool differs = !(cells[i] == c);
        cells[i] = c;
        if (differs) marks[i] = 1, changed = 1;
      }
    }
    if (changed != 0) any_dirty_ = true;
  }
  // The cells (as bytes) and the marks from screen column x of row y on.
  cell_words::Target target(int x, int y) {
    return {reinterpret_cast<std::uint8_t*>(row_cells(y) + x - 1), &dirty_[index(x, y)]};
  }
  // write_printing for text that reaches the window's edge, row by row.
  void write_printing_rows(std::span<const std::uint8_t> text);
  void control(std::uint8_t c);
  void scroll_window_up();
  void scroll_rows_up();
  void scroll_cells_up();
  void line_feed();

  HeldBack catch_up_;
  std::array<Cell, kCols * kRows> cells_{};
  std::array<std::uint8_t, kRows> ring_{};  // screen row y is held in cells row ring_[y - 1]
  // Changes since the presenter last drew, by screen position: a cell, or
  // the whole of a row (set when a scroll moved other cells into it).
  std::array<cell_words::Mark, kCols * kRows> dirty_{};
  std::uint32_t row_dirty_ = 0;  // bit y - 1 for screen row y
  static_assert(kRows <= 32);
  bool any_dirty_ = true;
  int win_left_ = 1, win_top_ = 1, win_right_ = kCols, win_bottom_ = kRows;
  int cur_x_ = 1, cur_y_ = 1;
  std::uint8_t attr_ = 7;
  bool scroll_ = true;
  int bells_ = 0;
};

}  // namespace odp
