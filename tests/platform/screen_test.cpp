// The in-memory screen's scrolling: a line feed on the window's last row
// moves the window's rows up, and nothing outside the window.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/platform/screen.h"

namespace {

std::string row(const odp::Screen& s, int y) {
  char buf[odp::Screen::kCols + 1];
  s.row_text(y, 1, odp::Screen::kCols, buf);
  std::string text = buf;
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen_Scroll, LineFeedOnTheLastRowMovesOnlyTheWindowUp) {
  odp::Screen s;
  // Row y holds 30 times the letter 'a' + y.
  for (int y = 1; y <= 8; ++y) {
    s.gotoxy(1, y);
    s.cputs(std::string(30, static_cast<char>('a' + y)).c_str());
  }
  s.window(11, 3, 20, 6);
  s.gotoxy(1, 4);
  s.clear_dirty();
  s.putch('\n');

  auto mixed = [](char outside, char inside) {
    return std::string(10, outside) + std::string(10, inside) + std::string(10, outside);
  };
  EXPECT_EQ(row(s, 2), std::string(30, 'c'));
  EXPECT_EQ(row(s, 3), mixed('d', 'e'));
  EXPECT_EQ(row(s, 4), mixed('e', 'f'));
  EXPECT_EQ(row(s, 5), mixed('f', 'g'));
  EXPECT_EQ(row(s, 6), std::string(10, 'g') + std::string(10, ' ') + std::string(10, 'g'));
  EXPECT_EQ(row(s, 7), std::string(30, 'h'));
  EXPECT_TRUE(s.dirty(11, 3));
  EXPECT_TRUE(s.dirty(20, 6));
  EXPECT_FALSE(s.dirty(10, 3));
  EXPECT_FALSE(s.dirty(21, 5));
  EXPECT_FALSE(s.dirty(15, 2));
  EXPECT_EQ(s.cursor_row(), 6);
}

TEST(Screen_Scroll, RowsThatStayTheSameAreNotMarkedChanged) {
  odp::Screen s;
  s.window(1, 1, 80, 23);
  s.gotoxy(1, 23);
  s.clear_dirty();
  s.putch('\n');  // a blank window scrolled: nothing changes
  EXPECT_FALSE(s.any_dirty());
}

}  // namespace
