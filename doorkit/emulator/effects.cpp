#include "doorkit/emulator/effects.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace odk::emu {

// False when nothing is left, as with left 81 in a window 80 wide; callers then draw nothing.
bool ScreenEffects::clip(int& left, int& top, int& right, int& bottom) const {
  if (left < 1) left = 1;
  if (top < 1) top = 1;
  if (right > width()) right = width();
  if (bottom > height()) bottom = height();
  return left <= right && top <= bottom;
}

void ScreenEffects::move_block(int left, int top, int right, int bottom, int dest_left,
                               int dest_top) {
  odp::TextInfo ti = screen_.gettextinfo();
  // A window starting at screen column 11 gives dx 10, so its column 1 is screen column 11.
  int dx = ti.winleft - 1, dy = ti.wintop - 1;
  screen_.movetext(left + dx, top + dy, right + dx, bottom + dy, dest_left + dx, dest_top + dy);
}

void ScreenEffects::write_inserting(std::uint8_t c) {
  bool printing = c != 7 && c != 8 && c != 9 && c != 10 && c != 13;
  if (printing && col() < width()) move_block(col(), row(), width() - 1, row(), col() + 1, row());
  screen_.putch(c);
}

void ScreenEffects::repeat(std::uint8_t c, std::uint8_t count) {
  std::array<std::uint8_t, 255> run;
  std::fill_n(run.data(), count, c);
  screen_.write(std::span<const std::uint8_t>(run.data(), count));
}

void ScreenEffects::repeat_text(const char* text, int count) {
  for (int i = 0; i < count; ++i) screen_.cputs(text);
}

void ScreenEffects::move_within(int col, int row) {
  screen_.gotoxy(std::clamp(col, 1, width()), std::clamp(row, 1, height()));
}

void ScreenEffects::delete_chars(int count) {
  const int x = col(), y = row(), w = width();
  // With width 80, column 10 and count 3, columns 13 to 80 move to 10 and 78 to 80 go blank. At
  // column 78 with count 5 nothing moves, and 78 to 80 are blanked.
  if (x + count <= w) move_block(x + count, y, w, y, x, y);
  fill_area(std::max(x, w - count + 1), y, w, y, ' ');
}

void ScreenEffects::insert_blanks(int count) {
  const int x = col(), y = row(), w = width();
  if (x + count <= w) move_block(x, y, w - count, y, x + count, y);
  fill_area(x, y, std::min(w, x + count - 1), y, ' ');
}

// Writes the cells directly rather than through putch, so that a fill
// character such as a line feed or a bell fills the area with its glyph
// instead of moving the cursor or sounding.
void ScreenEffects::fill_area(int left, int top, int right, int bottom, std::uint8_t ch) {
  if (!clip(left, top, right, bottom)) return;
  std::array<odp::Cell, odp::Screen::kCols> cells;
  cells.fill(odp::Cell{ch, attribute()});
  odp::TextInfo ti = screen_.gettextinfo();
  int dx = ti.winleft - 1, dy = ti.wintop - 1;
  auto run = std::span<const odp::Cell>(cells.data(), static_cast<std::size_t>(right - left + 1));
  for (int y = top; y <= bottom; ++y) screen_.puttext(left + dx, y + dy, right + dx, y + dy, run);
}

void ScreenEffects::scroll(int lines, int left, int top, int right, int bottom) {
  if (!clip(left, top, right, bottom)) return;
  int n = std::abs(lines);
  // One less than the number of rows: for rows 5 to 10 it is 5, so scrolling 5 lines still keeps
  // one row, while 6 clears the area.
  int h = bottom - top;
  if (n == 0 || n > h) {
    fill_area(left, top, right, bottom, ' ');
  } else if (lines > 0) {
    move_block(left, top + n, right, bottom, left, top);
    fill_area(left, bottom - n + 1, right, bottom, ' ');
  } else {
    move_block(left, top, right, bottom - n, left, top + n);
    fill_area(left, top, right, top + n - 1, ' ');
  }
}

}  // namespace odk::emu
