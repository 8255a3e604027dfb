// The rows a display file's text fills on the caller's screen and where it
// leaves the caller's cursor, as a terminal of today has them.
#include "doorkit/page_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_run.h"
#include "tests/support/pyte_screen.h"

namespace {

using testing_support::visible;

struct Case {
  const char* what;
  std::string bytes;
  unsigned rows;
  int column;
  bool avatar = false;
  // pyte draws the same (no row moved to, no glyph of a control code, no
  // code of the kit's own).
  bool terminal = true;
};

std::string x(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

const Case kCases[] = {
    {"a short line", "abc\r\n", 1, 0},
    {"80 columns and a line end: one row", x(80) + "\r\n", 1, 0},
    {"81 columns: two rows", x(81) + "\r\n", 2, 0},
    {"160 columns: two rows", x(160) + "\r\n", 2, 0},
    {"161 columns: three rows", x(161) + "\r\n", 3, 0},
    {"a line feed alone keeps the column", "abc\n", 1, 3},
    {"bare line feeds carry the column from line to line", "abc\ndef\n", 2, 6},
    {"a full row, a line feed, then text: it wraps", x(80) + "\nx", 2, 1},
    {"cursor forward, then text past the row's end", "\x1b[70Cabcdefghijkl", 1, 2},
    {"cursor forward stops at the last column", "\x1b[200Cab", 1, 1},
    {"cursor back", "abcdef\x1b[2Dx", 0, 5},
    {"cursor to a column", "abcdef\x1b[3Gx\x1b[Gy", 0, 1},
    // pyte takes neither this save nor the return of the next line.
    {"save and restore", "abc\x1b[sdefgh\x1b[ux", 0, 4, false, false},
    {"save and restore, the DEC way", "abc\x1b" "7defgh\x1b" "8x", 0, 4},
    {"tabs", "ab\tc\t\td", 0, 25},
    {"tabs stop at the last column", x(78) + "\t\tz", 0, 80},
    {"backspaces", "abc\b\bx\b\b\b\b", 0, 0},
    {"colours take no room", "\x1b[1;33mab\x1b[0m\x1b[K", 0, 2},
    {"next line", "abc\x1b" "Ex", 1, 1, false, false},
    {"cursor to a row and column", "abc\x1b[5;10Hx", 0, 10, false, false},
    {"the clear puts the cursor home", "abc\x1b[2Jx\x0cyz", 0, 2, false, false},
    {"the glyphs of control codes take a column", "\x03\x04\x05\x0e\x1f", 0, 5, false, false},
    {"information codes take none", "ab\x06" "A\x0b" "Bcd", 0, 4, false, false},
    {"AVATAR codes are glyphs to an ANSI caller", "\x19-P\x16\x01", 0, 5, false, false},
    {"an AVATAR repeat", "\x19-\x50\r\n\x19=\x51\r\n", 3, 0, true, false},
    {"an AVATAR pattern", "\x16\x19\x02" "ab\x28", 0, 80, true, false},
    {"AVATAR moves", "\x16\x08\x05\x0a" "x\x16\x05\x16\x05\x16\x06", 0, 9, true, false},
    {"AVATAR arguments are never text",
     "\x16\x01\x1b" "x\x16\x0c\x1f\x0a\x0a\x16\x0d\x1f\x41\x02\x0a" "y", 0, 2, true, false},
};

struct Counted {
  unsigned rows = 0;
  int column = 0;
};

// Takes the bytes in two pieces, cut at cut.
Counted count(const Case& c, std::size_t cut) {
  odk::PageRows page(c.avatar);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
  Counted out;
  out.rows = page.take({bytes, cut});
  out.rows += page.take({bytes + cut, c.bytes.size() - cut});
  out.column = page.column();
  return out;
}

}  // namespace

TEST(PageRows_Table, CountsTheRowsTextFillsAndFollowsTheColumn) {
  for (const Case& c : kCases)
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Counted got = count(c, cut);
      EXPECT_EQ(got.rows, c.rows) << c.what << " cut at " << cut;
      EXPECT_EQ(got.column, c.column) << c.what << " cut at " << cut;
    }
}

// A terminal of today, on a screen tall enough that nothing scrolls: the
// cursor's row is the rows moved down, its column the column.
TEST(PageRows_Terminal, ATerminalOfTodayDrawsTheSame) {
  if (!testing_support::pyte_available())
    GTEST_SKIP() << "python3-pyte is not installed (apt-get install python3-pyte)";
  std::vector<std::string> streams;
  for (const Case& c : kCases)
    if (c.terminal) streams.push_back(c.bytes);
  const auto screens = testing_support::pyte_screens(streams, 80, 40);
  ASSERT_EQ(screens.size(), streams.size());
  std::size_t i = 0;
  for (const Case& c : kCases) {
    if (!c.terminal) continue;
    EXPECT_EQ(static_cast<unsigned>(screens[i].row), c.rows) << c.what << ": " << visible(c.bytes);
    EXPECT_EQ(screens[i].col, c.column) << c.what << ": " << visible(c.bytes);
    ++i;
  }
}
