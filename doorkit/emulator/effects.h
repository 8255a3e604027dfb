// What display-file codes do to the local screen: cursor moves, erasing,
// colours, repeats, inserting and deleting in a row, scrolling and filling
// regions. The ANSI and AVATAR parsers decide what a byte means; these carry
// it out through the screen's checked operations, clipped to the caller's
// window, so that no code in a display file can write outside the window.
#pragma once

#include <cstdint>
#include <span>

#include "doorkit/platform/screen.h"

namespace odk::emu {

class ScreenEffects {
 public:
  constexpr explicit ScreenEffects(odp::Screen& screen) : screen_(screen) {}

  // The cursor, in window positions (1-based), and the window's size.
  [[nodiscard]] int col() const { return screen_.wherex(); }
  [[nodiscard]] int row() const { return screen_.wherey(); }
  [[nodiscard]] int width() const { return screen_.window_width(); }
  [[nodiscard]] int height() const { return screen_.window_height(); }

  [[nodiscard]] std::uint8_t attribute() const { return screen_.attribute(); }
  void set_attribute(std::uint8_t attr) { screen_.textattr(attr); }

  // Writes one byte at the cursor; 7, 8, 9, 10 and 13 act as controls.
  void write(std::uint8_t c) { screen_.putch(c); }
  // The same as write for each byte of text.
  void write_text(std::span<const std::uint8_t> text) { screen_.write(text); }
  // The same for text that holds no control (7, 8, 9, 10, 13).
  void write_printing(std::span<const std::uint8_t> text) { screen_.write_printing(text); }
  // Writes a printing byte after pushing the rest of its row one column right
  // (the character in the last column is lost).
  void write_inserting(std::uint8_t c);
  // Writes c count times, in one write.
  void repeat(std::uint8_t c, std::uint8_t count);
  // Writes text, up to its terminating zero, count times.
  void repeat_text(const char* text, int count);

  // Cursor to a window position; a position outside the window is ignored.
  void move_to(int col, int row) { screen_.gotoxy(col, row); }
  // Cursor to a window position, one outside the window held at its edge.
  void move_within(int col, int row);
  void clear_window() { screen_.clrscr(); }
  void clear_to_end_of_row() { screen_.clreol(); }
  // Removes count characters from the cursor on, pulling the rest of the row
  // left and leaving blanks at its end; the cursor stays.
  void delete_chars(int count);
  // Opens count blanks at the cursor, pushing the rest of the row right (what
  // passes the row's end is lost); the cursor stays.
  void insert_blanks(int count);

  // Fills the rectangle, both corners included, with ch in the current
  // attribute; the cursor stays. Parts outside the window are left alone; a
  // reversed rectangle fills nothing.
  void fill_area(int left, int top, int right, int bottom, std::uint8_t ch);
  // Scrolls the region by lines rows, up when positive and down when
  // negative, blanking the rows it uncovers; 0 lines, or more than the region
  // can move, blanks it all. The cursor stays.
  void scroll(int lines, int left, int top, int right, int bottom);

 private:
  // Clips a rectangle in window positions to the window; false when empty.
  bool clip(int& left, int& top, int& right, int& bottom) const;
  // Moves a rectangle given in window positions (already clipped).
  void move_block(int left, int top, int right, int bottom, int dest_left, int dest_top);

  odp::Screen& screen_;
};

}  // namespace odk::emu
