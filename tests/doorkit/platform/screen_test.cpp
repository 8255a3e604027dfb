// The in-memory screen's scrolling: a line feed on the window's last row
// moves the window's rows up, and nothing outside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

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

// The word-at-a-time count agrees with counting byte by byte, for every
// limit, at every length (words and the bytes after them), wherever the
// first low byte stands and whatever follows it.
TEST(Screen_Text, LeadingAtOrAboveCountsAsAPlainLoopWould) {
  std::mt19937 rng(7);
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rng() % 40));
    const auto limit = static_cast<std::uint8_t>(1 + rng() % 128);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(limit + rng() % (256 - limit));
    if (!bytes.empty() && rng() % 4 != 0) {
      // One or more low bytes, from the limit's neighbour down to 0.
      for (int k = 0; k < 1 + static_cast<int>(rng() % 3); ++k)
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(limit - 1 - rng() % limit);
    }
    std::size_t plain = 0;
    while (plain < bytes.size() && bytes[plain] >= limit) ++plain;
    ASSERT_EQ(odp::leading_at_or_above(bytes, limit), plain)
        << "limit " << int(limit) << " round " << round;
  }
}

// The screen as the plainest code keeps it: one array of cells, a scroll
// that moves the window's cells up row by row, a change mark per cell. The
// real screen must show a presenter exactly what this one shows.
struct PlainScreen {
  static constexpr int kCols = odp::Screen::kCols, kRows = odp::Screen::kRows;
  odp::Cell cells[kRows][kCols];
  bool dirty[kRows][kCols] = {};
  bool any_dirty = false;
  int left = 1, top = 1, right = kCols, bottom = kRows, x = 1, y = 1;
  std::uint8_t attr = 7;
  bool scroll = true;
  int bells = 0;

  void set(int cx, int cy, odp::Cell c) {
    if (cells[cy - 1][cx - 1] == c) return;
    cells[cy - 1][cx - 1] = c;
    dirty[cy - 1][cx - 1] = any_dirty = true;
  }
  void window(int l, int t, int r, int b) {
    if (l < 1 || t < 1 || r > kCols || b > kRows || l > r || t > b) return;
    left = l, top = t, right = r, bottom = b, x = y = 1;
  }
  void gotoxy(int cx, int cy) {
    if (cx >= 1 && cy >= 1 && cx <= right - left + 1 && cy <= bottom - top + 1) x = cx, y = cy;
  }
  void line_feed() {
    if (y < bottom - top + 1) {
      ++y;
      return;
    }
    if (!scroll) return;
    for (int r = top; r < bottom; ++r) {
      odp::Cell* row = &cells[r - 1][left - 1];
      const odp::Cell* below = &cells[r][left - 1];
      const int width = right - left + 1;
      if (std::equal(row, row + width, below)) continue;
      std::copy(below, below + width, row);
      std::fill_n(&dirty[r - 1][left - 1], width, true);
      any_dirty = true;
    }
    for (int c = left; c <= right; ++c) set(c, bottom, odp::Cell{' ', attr});
  }
  void putch(std::uint8_t c) {
    if (c == 7) ++bells;
    else if (c == 8) x = x > 1 ? x - 1 : x;
    else if (c == 9) x = std::min((x - 1) / 8 * 8 + 9, right - left + 1);
    else if (c == 10) line_feed();
    else if (c == 13) x = 1;
    else {
      set(left + x - 1, top + y - 1, odp::Cell{c, attr});
      if (x < right - left + 1) {
        ++x;
      } else {
        x = 1;
        line_feed();
      }
    }
  }
  void clreol() {
    for (int c = left + x - 1; c <= right; ++c) set(c, top + y - 1, odp::Cell{' ', attr});
  }
  void clrscr() {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) set(c, r, odp::Cell{' ', attr});
    x = y = 1;
  }
  void clear_dirty() {
    std::fill_n(&dirty[0][0], kRows * kCols, false);
    any_dirty = false;
  }
};

// What differs between the screen and the plain one, of everything a
// presenter or a caller of gettext can see; empty when nothing does.
std::string difference(const odp::Screen& s, const PlainScreen& m) {
  std::array<odp::Cell, 80 * 25> all;
  if (!s.gettext(1, 1, 80, 25, all)) return "gettext refused the whole screen";
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const char* what = nullptr;
      if (!(all[(y - 1) * 80 + x - 1] == m.cells[y - 1][x - 1])) what = "cell";
      else if (!(s.at(x, y) == m.cells[y - 1][x - 1])) what = "at()";
      else if (&s.at(x, y) - &s.at(1, y) != x - 1) what = "a row's cells apart";
      else if (s.dirty(x, y) != m.dirty[y - 1][x - 1]) what = "change mark";
      if (what != nullptr)
        return std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
  if (s.any_dirty() != m.any_dirty) return "any_dirty";
  if (s.wherex() != m.x || s.wherey() != m.y) return "cursor in the window";
  if (s.cursor_col() != m.left + m.x - 1 || s.cursor_row() != m.top + m.y - 1) return "cursor";
  if (s.bells() != m.bells) return "bells";
  return "";
}

// Random output, rich in controls and long runs, through windows of every
// kind (whole rows or not, one row high, the caller's window), with the
// scroll switch, colours, marks cleared now and then, erasing, and
// rectangles put and moved between the writes: the ring shows what the
// plain screen shows.
TEST(Screen_Ring, ShowsWhatAPlainScreenShowsUnderRandomOutput) {
  constexpr std::array<std::array<int, 4>, 6> kWindows = {{
      {1, 1, 80, 23}, {1, 1, 80, 25}, {1, 5, 80, 9},
      {1, 12, 80, 12}, {11, 3, 20, 6}, {3, 20, 78, 25},
  }};
  constexpr std::array<std::uint8_t, 6> kControls = {7, 8, 10, 13, 10, 13};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    odp::Screen s;
    PlainScreen m;
    s.clear_dirty();
    for (int step = 0; step < 3000; ++step) {
      int what = below(40);
      if (what == 0) {
        auto w = kWindows[static_cast<std::size_t>(below(6))];
        s.window(w[0], w[1], w[2], w[3]);
        m.window(w[0], w[1], w[2], w[3]);
      } else if (what == 1) {
        int x = 1 + below(82), y = 1 + below(26);
        s.gotoxy(x, y);
        m.gotoxy(x, y);
      } else if (what == 2) {
        auto a = static_cast<std::uint8_t>(rng());
        s.textattr(a);
        m.attr = a;
      } else if (what == 3) {
        bool on = below(4) != 0;
        s.set_scroll(on);
        m.scroll = on;
      } else if (what == 4) {
        s.clear_dirty();
        m.clear_dirty();
      } else if (what == 5) {
        s.clreol();
        m.clreol();
      } else if (what == 6 && below(4) == 0) {
        s.clrscr();
        m.clrscr();
      } else if (what == 7) {
        // A rectangle of numbered cells put, then moved elsewhere.
        int l = 1 + below(80), t = 1 + below(25);
        int r = l + below(81 - l), b = t + below(26 - t);
        std::vector<odp::Cell> cells(static_cast<std::size_t>((r - l + 1) * (b - t + 1)));
        for (std::size_t i = 0; i < cells.size(); ++i)
          cells[i] = odp::Cell{static_cast<std::uint8_t>('a' + i % 26),
                               static_cast<std::uint8_t>(i)};
        ASSERT_TRUE(s.puttext(l, t, r, b, cells));
        for (int y = t, k = 0; y <= b; ++y)
          for (int x = l; x <= r; ++x) m.set(x, y, cells[static_cast<std::size_t>(k++)]);
        int dl = 1 + below(81 - (r - l + 1)), dt = 1 + below(26 - (b - t + 1));
        ASSERT_TRUE(s.movetext(l, t, r, b, dl, dt));
        PlainScreen before = m;
        const auto& copy = before.cells;
        for (int y = t; y <= b; ++y)
          for (int x = l; x <= r; ++x) m.set(dl + x - l, dt + y - t, copy[y - 1][x - 1]);
      } else {
        std::string bytes;
        int n = below(3) == 0 ? below(400) : below(12);
        for (int i = 0; i < n; ++i) {
          int r = below(10);
          bytes += static_cast<char>(r < 3 ? kControls[static_cast<std::size_t>(below(6))]
                                     : r < 5 ? ' ' : 'A' + below(3));
        }
        s.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        for (char c : bytes) m.putch(static_cast<std::uint8_t>(c));
      }
      // Compared every few steps: a wrong cell or mark lasts until it is
      // overwritten, so a fault still shows within a step or two.
      if (step % 4 == 3) {
        ASSERT_EQ(difference(s, m), "") << "seed " << seed << " step " << step;
      }
    }
  }
}

// After many turns of the ring the rows read back in screen order: the
// caller's window shows the last 23 lines, the two rows below it are as
// they were, and a rectangle across rows held far apart in the ring copies
// and moves as on a flat screen.
TEST(Screen_Ring, RectanglesAfterManyScrollsAreInScreenOrder) {
  odp::Screen s;
  s.gotoxy(1, 24);
  s.cputs("row 24");
  s.gotoxy(1, 25);
  s.cputs("row 25");
  s.window(1, 1, 80, 23);
  for (int i = 1; i <= 1000; ++i) s.cprintf("\r\nline %d", i);
  EXPECT_EQ(s.wherey(), 23);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(row(s, y), "line " + std::to_string(977 + y)) << y;
  EXPECT_EQ(row(s, 24), "row 24");
  EXPECT_EQ(row(s, 25), "row 25");

  std::array<odp::Cell, 3 * 25> column{};
  ASSERT_TRUE(s.gettext(6, 1, 8, 25, column));
  EXPECT_EQ(column[0].ch, '9');                 // "978" on row 1
  EXPECT_EQ(column[22 * 3 + 2].ch, '0');        // "1000" on row 23
  EXPECT_EQ(column[23 * 3].ch, '4');            // "row 24" on row 24

  ASSERT_TRUE(s.movetext(1, 22, 9, 24, 11, 1));  // rows 22 to 24 onto rows 1 to 3
  EXPECT_EQ(row(s, 1), "line 978  line 999");
  EXPECT_EQ(row(s, 2), "line 979  line 1000");
  EXPECT_EQ(row(s, 3), "line 980  row 24");
}

// A run of printing bytes stops at the window's edge and goes on after the
// wrap, also when the edge falls between two writes; a control right after a
// run acts at once; going past the last row scrolls.
TEST(Screen_Write, RunsWrapAtTheEdgeAndScroll) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // one write() each, from column 1 of row 23
    std::vector<std::string> rows;    // rows 21 to 23 afterwards
    int col;                          // the cursor's column; it stays on row 23
    int bells = 0;
  };
  const std::string a79(79, 'a');
  const Case cases[] = {
      {"ShortRun", {"abc"}, {"", "above", "abc"}, 4},
      {"ExactlyToTheEdge", {a79 + "b"}, {"above", a79 + "b", ""}, 1},
      {"PastTheEdge", {a79 + "bcd"}, {"above", a79 + "b", "cd"}, 3},
      {"SplitAtTheEdge", {a79, "bc"}, {"above", a79 + "b", "c"}, 2},
      {"SplitInsideARun", {"ab", "cd", "", "e"}, {"", "above", "abcde"}, 6},
      {"ControlsRightAfterRuns", {"xyz\rq\bw\n\x07z"}, {"above", "wyz", " z"}, 3, 1},
      {"BackspaceStopsAtTheEdgeAfterAWrap", {a79 + "bc\b\bd"}, {"above", a79 + "b", "d"}, 2},
      {"TabsMoveToTheNextStop", {"ab\tc\t", "\td"}, {"", "above", "ab      c               d"}, 26},
      {"ATabWritesNothing", {"abcdefghij\r\tX"}, {"", "above", "abcdefghXj"}, 10},
      {"TabsStopAtTheLastColumn", {std::string(75, 'a') + "\t\tx"},
       {"above", std::string(75, 'a') + "    x", ""}, 1},
  };
  for (const Case& c : cases) {
    odp::Screen s;
    s.window(1, 1, 80, 23);
    s.gotoxy(1, 22);
    s.cputs("above");
    s.gotoxy(1, 23);
    for (const std::string& w : c.writes)
      s.write(std::span(reinterpret_cast<const std::uint8_t*>(w.data()), w.size()));
    std::vector<std::string> rows = {row(s, 21), row(s, 22), row(s, 23)};
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(s.wherex(), c.col) << c.name;
    EXPECT_EQ(s.wherey(), 23) << c.name;
    EXPECT_EQ(s.bells(), c.bells) << c.name;
  }
}

}  // namespace
