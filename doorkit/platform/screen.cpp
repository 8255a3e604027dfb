#include "doorkit/platform/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace odp {

void Screen::reset() {
  cells_.fill(Cell{});
  mark_all_dirty();
  win_left_ = 1, win_top_ = 1, win_right_ = kCols, win_bottom_ = kRows;
  cur_x_ = cur_y_ = 1;
  attr_ = 7;
  scroll_ = true;
  bells_ = 0;
}

void Screen::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right ||
      top > bottom)
    return;
  win_left_ = left, win_top_ = top, win_right_ = right, win_bottom_ = bottom;
  cur_x_ = cur_y_ = 1;
}

void Screen::gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > win_right_ - win_left_ + 1 || y > win_bottom_ - win_top_ + 1)
    return;
  cur_x_ = x, cur_y_ = y;
}

TextInfo Screen::gettextinfo() const {
  return TextInfo{static_cast<std::uint8_t>(win_left_), static_cast<std::uint8_t>(win_top_),
                  static_cast<std::uint8_t>(win_right_), static_cast<std::uint8_t>(win_bottom_),
                  attr_, static_cast<std::uint8_t>(cur_x_), static_cast<std::uint8_t>(cur_y_)};
}

void Screen::set_cell(int x, int y, Cell c) {
  int i = index(x, y);
  if (cells_[i] == c) return;
  cells_[i] = c;
  dirty_[i] = true;
  any_dirty_ = true;
}

void Screen::clrscr() {
  for (int y = win_top_; y <= win_bottom_; ++y)
    for (int x = win_left_; x <= win_right_; ++x) set_cell(x, y, Cell{' ', attr_});
  cur_x_ = cur_y_ = 1;
}

void Screen::clreol() {
  int y = cursor_row();
  for (int x = cursor_col(); x <= win_right_; ++x) set_cell(x, y, Cell{' ', attr_});
}

// Moves each row of the window up a row at a time, a row's cells in one
// copy: display files can scroll the window hundreds of thousands of times
// (a repeated line feed), so this is kept to a few block moves per row.
void Screen::scroll_window_up() {
  const std::size_t width = static_cast<std::size_t>(win_right_ - win_left_ + 1);
  static_assert(sizeof(Cell) == 2, "a row of cells is compared as bytes");
  for (int y = win_top_; y < win_bottom_; ++y) {
    Cell* row = &cells_[index(win_left_, y)];
    const Cell* below = &cells_[index(win_left_, y + 1)];
    if (std::memcmp(row, below, width * sizeof(Cell)) == 0) continue;
    std::memmove(row, below, width * sizeof(Cell));
    std::fill_n(&dirty_[index(win_left_, y)], width, true);
    any_dirty_ = true;
  }
  for (int x = win_left_; x <= win_right_; ++x) set_cell(x, win_bottom_, Cell{' ', attr_});
}

void Screen::line_feed() {
  if (cur_y_ < win_bottom_ - win_top_ + 1) {
    ++cur_y_;
  } else if (scroll_) {
    scroll_window_up();
  }
}

void Screen::putch(std::uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cur_x_ > 1) --cur_x_;
      return;
    case 10:
      line_feed();
      return;
    case 13:
      cur_x_ = 1;
      return;
    default:
      break;
  }
  set_cell(cursor_col(), cursor_row(), Cell{c, attr_});
  if (cur_x_ < win_right_ - win_left_ + 1) {
    ++cur_x_;
  } else {
    cur_x_ = 1;
    line_feed();
  }
}

void Screen::cputs(const char* s) {
  while (*s) putch(static_cast<std::uint8_t>(*s++));
}

void Screen::cprintf(const char* format, ...) {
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
  if (!rect_ok(l, t, r, b) || out.size() < static_cast<size_t>((r - l + 1) * (b - t + 1)))
    return false;
  size_t k = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out[k++] = at(x, y);
  return true;
}

bool Screen::puttext(int l, int t, int r, int b, std::span<const Cell> in) {
  if (!rect_ok(l, t, r, b) || in.size() < static_cast<size_t>((r - l + 1) * (b - t + 1)))
    return false;
  size_t k = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) set_cell(x, y, in[k++]);
  return true;
}

bool Screen::movetext(int l, int t, int r, int b, int dl, int dt) {
  int w = r - l + 1, h = b - t + 1;
  if (!rect_ok(l, t, r, b) || !rect_ok(dl, dt, dl + w - 1, dt + h - 1)) return false;
  std::array<Cell, kCols * kRows> tmp;
  gettext(l, t, r, b, tmp);
  return puttext(dl, dt, dl + w - 1, dt + h - 1, std::span<const Cell>(tmp.data(), w * h));
}

void Screen::row_text(int y, int x, int count, char* out) const {
  int n = 0;
  for (int i = 0; i < count && x + i <= kCols; ++i) out[n++] = static_cast<char>(at(x + i, y).ch);
  out[n] = 0;
}

void Screen::mark_all_dirty() {
  dirty_.fill(true);
  any_dirty_ = true;
}

void Screen::clear_dirty() {
  dirty_.fill(false);
  any_dirty_ = false;
}

}  // namespace odp
