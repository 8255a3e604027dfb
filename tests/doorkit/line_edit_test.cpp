// od_edit_line: a line edited from the door's text, what each key does to
// it and to both screens, and the door's buffer changed only by Enter.
#include <gtest/gtest.h>

#include <cstring>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

struct Edited {
  DoorRun run;
  int result = -99;
  std::string buffer;   // the door's buffer afterwards, to its zero
  bool untouched = false;  // every byte of the door's buffer as it was
  std::string screen;   // the local screen's first row after the edit
};

// A remote ANSI caller types keys (each its own burst, a second apart, so
// that an Escape alone is one) into od_edit_line over start in a buffer of
// size bytes.
Edited edit(const std::vector<std::string>& keys, const char* start, od_int size,
            unsigned char lo = 32, unsigned char hi = 126) {
  TempDir dir;
  odp::fake::World w;
  for (const std::string& k : keys) w.caller(k, 18);
  w.caller("z", 18);  // still on line after the edit ends
  Edited e;
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  std::memcpy(buffer, start, std::strlen(start) + 1);
  e.run = testing_support::remote_session(dir, w, [&] {
    e.result = od_edit_line(buffer, size, lo, hi);
    char row[odp::Screen::kCols + 1];
    odp::screen.row_text(1, 1, odp::Screen::kCols, row);
    e.screen = row;
  });
  e.buffer = std::string(buffer, strnlen(buffer, sizeof buffer));
  char before[64];
  std::memset(before, '#', sizeof before);
  std::memcpy(before, start, std::strlen(start) + 1);
  e.untouched = std::memcmp(before, buffer, sizeof buffer) == 0;
  return e;
}

}  // namespace

TEST(LineEdit_Keys, EachKeyEditsTheLineAndEnterHandsItToTheDoor) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    const char* start;
    od_int size;
    int result;
    const char* buffer;
    const char* sent;
  };
  const Case cases[] = {
      {"the door's text is shown and added to", {"de\r"}, "abc", 40, 5, "abcde", "abcde\n\r"},
      {"Backspace and DEL erase", {"\b\x7f", "x\r"}, "abc", 40, 2, "ax",
       "abc\b \b\b \bx\n\r"},
      {"erasing past the start does nothing", {"\b\b\b\x7f", "ok\r"}, "a", 40, 2, "ok",
       "a\b \bok\n\r"},
      {"an arrow key's Escape is no Escape", {"d\x1b[Ae\r"}, "abc", 40, 5, "abcde",
       "abcde\n\r"},
      {"a full buffer takes no more", {"cde", "\r"}, "ab", 4, 3, "abc", "abc\n\r"},
      {"a text without its zero is cut to the buffer", {"\r"}, "abcdef", 4, 3, "abc",
       "abc\n\r"},
      {"an empty start", {"hi\r"}, "", 40, 2, "hi", "hi\n\r"},
  };
  for (const Case& c : cases) {
    Edited e = edit(c.keys, c.start, c.size);
    EXPECT_EQ(e.run.exit_code, 10) << c.what;
    EXPECT_EQ(e.result, c.result) << c.what;
    EXPECT_EQ(e.buffer, c.buffer) << c.what;
    EXPECT_EQ(visible(e.run.caller), visible(c.sent)) << c.what;
  }
}

TEST(LineEdit_Keys, TakesTheRangeItIsGiven) {
  Edited e = edit({"1a2\x82" "3\r"}, "", 40, '0', '9');
  EXPECT_EQ(e.result, 3);
  EXPECT_EQ(e.buffer, "123");
  Edited high = edit({"\x82\xe9\r"}, "", 40, 32, 255);
  EXPECT_EQ(high.buffer, "\x82\xe9");
  // DEL erases even where the range would take it.
  Edited del = edit({"ab\x7f\r"}, "", 40, 32, 255);
  EXPECT_EQ(del.buffer, "a");
}

TEST(LineEdit_Ends, EscapeAloneLeavesTheDoorsBufferAsItWas) {
  Edited e = edit({"de", "\b\b\b", "\x1b"}, "abc", 40);
  EXPECT_EQ(e.run.exit_code, 10);
  EXPECT_EQ(e.result, -1);
  EXPECT_TRUE(e.untouched) << e.buffer;
  EXPECT_EQ(visible(e.run.caller), visible("abcde\b \b\b \b\b \b\n\r"));
}

TEST(LineEdit_Ends, AHangUpEndsTheSessionWithTheDoorsTextUntouched) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400));
  odp::fake::World w;
  w.caller("new text", 5).hangup(5);
  static char buffer[40];  // the exit hook sees it: no captures
  static std::string at_exit;
  std::strcpy(buffer, "old");
  at_exit.clear();
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    od_control.od_before_exit = [] { at_exit = buffer; };
    (void)od_edit_line(buffer, sizeof buffer, 32, 126);
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(at_exit, "old");
}

TEST(LineEdit_Ends, NoRoomForATextReturnsAtOnce) {
  Edited e = edit({}, "abc", 0);
  EXPECT_EQ(e.result, -1);
  EXPECT_TRUE(e.untouched);
  EXPECT_EQ(e.run.caller, "");
}

// The sysop sees the line as the caller does.
TEST(LineEdit_Screen, TheLocalScreenShowsTheLine) {
  Edited e = edit({"x\b", "yz\r"}, "ab", 40);
  EXPECT_EQ(e.screen.substr(0, 6), "abyz  ");
}
