#include "doorkit/platform/screen.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace odp {

namespace {

// Bytes that putch takes as controls: bell, backspace, tab, line feed,
// return.
constexpr bool is_control(std::uint8_t c) { return c < 14 && ((0x2780u >> c) & 1u) != 0; }
static_assert(is_control(7) && is_control(8) && is_control(9) && is_control(10) &&
              is_control(13));
static_assert(!is_control(0) && !is_control(11) && !is_control(12) && !is_control(27));
// A tab moves the cursor to the next of these stops, as a terminal's does.
constexpr int kTabStop = 8;
// Every control lies below this.
constexpr std::uint8_t kFirstText = 14;

constexpr std::size_t kRowBytes = Screen::kCols * sizeof(Cell);
static_assert(sizeof(Cell) == 2, "a row of cells is compared as bytes");

// Fills a row with one cell, four cells to a store: a plain fill of two-byte
// cells is compiled into a pattern rebuilt in memory before every store.
void fill_row(Cell* row, Cell c) {
  std::array<Cell, 4> four = {c, c, c, c};
  std::uint64_t word;
  std::memcpy(&word, four.data(), sizeof word);
  static_assert(Screen::kCols % 4 == 0);
  for (int x = 0; x < Screen::kCols; x += 4)
    std::memcpy(static_cast<void*>(row + x), &word, sizeof word);
}

}  // namespace

void Screen::reset() {
  catch_up();
  cells_.fill(Cell{});
  for (int y = 0; y < kRows; ++y) ring_[y] = static_cast<std::uint8_t>(y);
  mark_all_dirty();
  win_left_ = 1, win_top_ = 1, win_right_ = kCols, win_bottom_ = kRows;
  cur_x_ = cur_y_ = 1;
  attr_ = 7;
  scroll_ = true;
  bells_ = 0;
}

void Screen::window(int left, int top, int right, int bottom) {
  catch_up();
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right ||
      top > bottom)
    return;
  win_left_ = left, win_top_ = top, win_right_ = right, win_bottom_ = bottom;
  cur_x_ = cur_y_ = 1;
}

void Screen::gotoxy(int x, int y) {
  catch_up();
  if (x < 1 || y < 1 || x > win_right_ - win_left_ + 1 || y > win_bottom_ - win_top_ + 1)
    return;
  cur_x_ = x, cur_y_ = y;
}

TextInfo Screen::gettextinfo() const {
  catch_up();
  return TextInfo{static_cast<std::uint8_t>(win_left_), static_cast<std::uint8_t>(win_top_),
                  static_cast<std::uint8_t>(win_right_), static_cast<std::uint8_t>(win_bottom_),
                  attr_, static_cast<std::uint8_t>(cur_x_), static_cast<std::uint8_t>(cur_y_)};
}

void Screen::set_cell(int x, int y, Cell c) {
  Cell& cell = row_cells(y)[x - 1];
  if (cell == c) return;
  cell = c;
  mark(x, y);
}

void Screen::fill(int left, int right, int y, Cell c) {
  Cell* cells = row_cells(y);
  if (whole_row_dirty(y)) {
    std::fill(cells + left - 1, cells + right, c);
    return;
  }
  for (int x = left; x <= right; ++x) {
    if (cells[x - 1] == c) continue;
    cells[x - 1] = c;
    mark(x, y);
  }
}

void Screen::clrscr() {
  catch_up();
  for (int y = win_top_; y <= win_bottom_; ++y) fill(win_left_, win_right_, y, Cell{' ', attr_});
  cur_x_ = cur_y_ = 1;
}

void Screen::clreol() {
  catch_up();
  fill(cursor_col(), win_right_, cursor_row(), Cell{' ', attr_});
}

// Display files can scroll the window hundreds of thousands of times (a
// repeated line feed), so a scroll costs a turn of the ring where it can and a
// block move per row where it cannot.
void Screen::scroll_window_up() {
  if (win_left_ == 1 && win_right_ == kCols) scroll_rows_up();
  else scroll_cells_up();
}

// The window spans whole rows: its rows move up by renaming the cells that
// hold them. A row counts as changed when it now holds other cells than
// before; one already marked whole needs no comparing.
void Screen::scroll_rows_up() {
  // Rows top to bottom - 1 of the window, less those marked already.
  const std::uint32_t rows = ((1u << (win_bottom_ - 1)) - 1) & ~((1u << (win_top_ - 1)) - 1);
  for (std::uint32_t todo = rows & ~row_dirty_; todo != 0; todo &= todo - 1) {
    const int y = std::countr_zero(todo) + 1;
    if (std::memcmp(row_cells(y), row_cells(y + 1), kRowBytes) == 0) continue;
    row_dirty_ |= 1u << (y - 1);
    any_dirty_ = true;
  }
  std::uint8_t top = ring_[win_top_ - 1];
  std::memmove(&ring_[win_top_ - 1], &ring_[win_top_],
               static_cast<std::size_t>(win_bottom_ - win_top_));
  ring_[win_bottom_ - 1] = top;

  // The bottom row is blanked; it showed what the row above it shows now,
  // so the cells that change are those that differ from that row.
  const Cell blank{' ', attr_};
  Cell* row = row_cells(win_bottom_);
  const Cell* was = win_bottom_ > win_top_ ? row_cells(win_bottom_ - 1) : row;
  if (!whole_row_dirty(win_bottom_)) {
    cell_words::Mark* marks = &dirty_[index(1, win_bottom_)];
    std::uint64_t changed = 0;
    if constexpr (cell_words::kUsable) {
      const std::uint64_t blanks = cell_words::spread(0x20202020u) | cell_words::attributes(attr_);
      for (int x = 0; x < kCols; x += 4) {
        const std::uint64_t differs = cell_words::changed(cell_words::load(was + x) ^ blanks);
        cell_words::store(marks + x, cell_words::load(marks + x) | differs);
        changed |= differs;
      }
    } else {
      for (int x = 0; x < kCols; ++x)
        if (!(was[x] == blank)) marks[x] = 1, changed = 1;
    }
    if (changed != 0) any_dirty_ = true;
  }
  fill_row(row, blank);
}

// The window is narrower than the screen: each of its rows takes a copy of
// the part of the row below it, in one move per row.
void Screen::scroll_cells_up() {
  const int width = win_right_ - win_left_ + 1;
  const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(Cell);
  for (int y = win_top_; y < win_bottom_; ++y) {
    Cell* row = row_cells(y) + win_left_ - 1;
    const Cell* below = row_cells(y + 1) + win_left_ - 1;
    if (std::memcmp(row, below, bytes) == 0) continue;
    std::memmove(row, below, bytes);
    std::fill_n(&dirty_[index(win_left_, y)], width, cell_words::Mark{1});
    any_dirty_ = true;
  }
  fill(win_left_, win_right_, win_bottom_, Cell{' ', attr_});
}

void Screen::line_feed() {
  if (cur_y_ < win_bottom_ - win_top_ + 1) {
    ++cur_y_;
  } else if (scroll_) {
    scroll_window_up();
  }
}

void Screen::control(std::uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cur_x_ > 1) --cur_x_;
      return;
    case 9: {
      // The next stop, or the row's last column; nothing is written.
      const int next = ((cur_x_ - 1) / kTabStop + 1) * kTabStop + 1;
      const int width = win_right_ - win_left_ + 1;
      cur_x_ = next < width ? next : width;
      return;
    }
    case 10:
      line_feed();
      return;
    case 13:
      cur_x_ = 1;
      return;
    default:
      return;
  }
}

void Screen::putch(std::uint8_t c) { write(std::span<const std::uint8_t>(&c, 1)); }

void Screen::write(std::span<const std::uint8_t> bytes) {
  catch_up();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (is_control(bytes[i])) {
      control(bytes[i++]);
      continue;
    }
    // Codes below 14 that are no controls show as glyphs within the run.
    std::size_t k = i + 1;
    for (;;) {
      k += leading_at_or_above(bytes.subspan(k), kFirstText);
      if (k == bytes.size() || is_control(bytes[k])) break;
      ++k;
    }
    write_printing(bytes.subspan(i, k - i));
    i = k;
  }
}

void Screen::write_printing_rows(std::span<const std::uint8_t> text) {
  assert(std::none_of(text.begin(), text.end(), is_control));
  const int width = win_right_ - win_left_ + 1;
  while (!text.empty()) {
    assert(cur_x_ >= 1 && cur_x_ <= width);
    const std::size_t room = static_cast<std::size_t>(width - cur_x_ + 1);
    const int n = static_cast<int>(text.size() < room ? text.size() : room);
    put_run(text.data(), n);
    text = text.subspan(static_cast<std::size_t>(n));
    cur_x_ += n;
    if (cur_x_ > width) {
      cur_x_ = 1;
      line_feed();
    }
  }
}

void Screen::cputs(const char* s) {
  catch_up();
  write(std::span(reinterpret_cast<const std::uint8_t*>(s), std::strlen(s)));
}

void Screen::cprintf(const char* format, ...) {
  catch_up();
  char buf[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  cputs(buf);
}

static bool rect_ok(int l, int t, int r, int b) {
  return l >= 1 && t >= 1 && r <= Screen::kCols && b <= Screen::kRows && l <= r && t <= b;
}

bool Screen::gettext(int l, int t, int r, int b, std::span<Cell> out) const {
  catch_up();
  if (!rect_ok(l, t, r, b) || out.size() < static_cast<size_t>((r - l + 1) * (b - t + 1)))
    return false;
  size_t k = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out[k++] = at(x, y);
  return true;
}

bool Screen::puttext(int l, int t, int r, int b, std::span<const Cell> in) {
  catch_up();
  if (!rect_ok(l, t, r, b) || in.size() < static_cast<size_t>((r - l + 1) * (b - t + 1)))
    return false;
  size_t k = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) set_cell(x, y, in[k++]);
  return true;
}

bool Screen::movetext(int l, int t, int r, int b, int dl, int dt) {
  catch_up();
  int w = r - l + 1, h = b - t + 1;
  if (!rect_ok(l, t, r, b) || !rect_ok(dl, dt, dl + w - 1, dt + h - 1)) return false;
  std::array<Cell, kCols * kRows> tmp;
  gettext(l, t, r, b, tmp);
  return puttext(dl, dt, dl + w - 1, dt + h - 1, std::span<const Cell>(tmp.data(), w * h));
}

void Screen::row_text(int y, int x, int count, char* out) const {
  catch_up();
  int n = 0;
  for (int i = 0; i < count && x + i <= kCols; ++i) out[n++] = static_cast<char>(at(x + i, y).ch);
  out[n] = 0;
}

void Screen::mark_all_dirty() {
  catch_up();
  row_dirty_ = (1u << kRows) - 1;
  any_dirty_ = true;
}

void Screen::clear_dirty() {
  catch_up();
  dirty_.fill(0);
  row_dirty_ = 0;
  any_dirty_ = false;
}

}  // namespace odp
