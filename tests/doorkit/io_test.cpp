// The key buffer, line input, screen clearing and output to both sides.
#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// The directory the sessions run in.
TempDir& session_dir() {
  // Created on the first call and shared by every later session, so each one overwrites the same
  // DORINFO1.DEF.
  static TempDir dir;
  return dir;
}

// Runs body as a remote caller's door between od_init and od_exit, so settings that body changes
// in od_control still hold during the exit.
DoorRun remote(odp::fake::World& w, const std::function<void()>& body, bool ansi = true) {
  TempDir& dir = session_dir();
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, ansi));
  return run_session(dir.path(), w, [&] {
    od_init();
    // Drops what od_init sent, so that the result's caller text starts with body's own output.
    odp::fake::current_world()->line.tx.clear();
    body();
    od_exit(10, FALSE);
  });
}

}  // namespace

TEST(Io_KeyBuffer, HoldsSixtyThreeKeysAndTheLineKeepsTheRest) {
  // A pasted burst longer than the key buffer: what does not fit waits in
  // the line and comes in order as keys are taken.
  std::string burst;
  // The keys run from '!' (33) to 'z' (122) and then start over. None is zero, which would end the
  // reading loops below early.
  for (int i = 0; i < 100; ++i) burst += static_cast<char>('!' + i % 90);
  odp::fake::World w;
  w.caller(burst);
  std::string got;
  int held = 0;
  DoorRun r = remote(w, [&] {
    got += static_cast<char>(od_get_key(TRUE));  // waits; the pass fills the buffer
    // held starts at 1 for the key od_get_key has just taken. get_char draws on the buffer alone,
    // so it gives 62 more and then zero.
    for (held = 1; int c = odk::get_char(); ++held) got += static_cast<char>(c);
    // Each call can bring in more from the line, which yields the remaining 37 keys.
    for (od_int c; (c = od_get_key(FALSE)) != 0;) got += static_cast<char>(c);
  });
  EXPECT_EQ(held, 63);
  EXPECT_EQ(got, burst);
}

TEST(Io_KeyBuffer, HighCodesComeBackNegativeAndNoKeyIsZero) {
  odp::fake::World w;
  w.caller("\xc8");
  int none = -1, key = 0;
  DoorRun r = remote(w, [&] {
    none = od_get_key(FALSE);
    key = od_get_key(TRUE);
  });
  EXPECT_EQ(none, 0);
  // 0xc8 is 200, and as a signed char that is 200 - 256 = -56.
  EXPECT_EQ(key, -56);
}

TEST(Io_KeyBuffer, ClearingDiscardsTypedAheadKeysAndPurgesTheLine) {
  odp::fake::World w;
  w.caller("abc").caller("d", 10);
  od_int after = 0;
  DoorRun r = remote(w, [&] {
    // Waiting for 'a' brings the whole burst in, so b and c are there to be discarded. The 'd'
    // comes later and must survive the clearing.
    od_get_key(TRUE);
    od_clear_keybuffer();
    after = od_get_key(TRUE);
  });
  EXPECT_EQ(after, 'd');
  EXPECT_NE(r.services.find("purge"), std::string::npos);
}

TEST(Io_InputStr, KeepsToItsLengthAndRange) {
  struct Case {
    const char* keys;
    int max;
    unsigned char lo, hi;
    const char* text;
    const char* echo;
  };
  // In the first row 'a' is out of range and '3' finds the two places taken, so neither is stored
  // or echoed. An erase sends "\b \b" only while there is text left. DEL erases even when the
  // range is 0 to 255, and a line feed counts as text only when lo lets it in.
  const Case cases[] = {
      {"1a23\r", 2, '0', '9', "12", "12\n\r"},
      {"\bab\b\bc\r", 10, 32, 127, "c", "ab\b \b\b \bc\n\r"},
      {"\x7f" "ab\x7f\x7f" "c\r", 10, 32, 127, "c", "ab\b \b\b \bc\n\r"},
      {"Favx\x7forite?\r", 20, 32, 127, "Favorite?", "Favx\b \borite?\n\r"},
      {"ab\x1b\x7f" "c\r", 10, 32, 127, "ac", "ab\b \bc\n\r"},
      {"a\x7f\x7f\r", 5, 0, 255, "", "a\b \b\n\r"},
      {"\r", 5, 32, 127, "", "\n\r"},
      {"x\ny\r", 5, 32, 127, "xy", "xy\n\r"},
      {"x\ny\r", 5, 10, 127, "x\ny", "x\ny\n\r"},
  };
  for (const auto& c : cases) {
    odp::fake::World w;
    w.caller(c.keys);
    // The filler shows that a bare Enter really stores an empty string.
    char buf[80] = "not read";
    DoorRun r = remote(w, [&] { od_input_str(buf, static_cast<od_int>(c.max), c.lo, c.hi); });
    EXPECT_EQ(visible(buf), visible(c.text)) << visible(c.keys);
    EXPECT_EQ(visible(r.caller), visible(c.echo)) << visible(c.keys);
  }
}

TEST(Io_ClearScreen, FollowsTheCallersSettings) {
  struct Case {
    const char* name;
    bool ansi, avatar;
    char attribute;
    const char* sent;
    bool local_cleared;
  };
  // Attribute 6 has the bit of value 2 set and 4 has not; that bit allows clearing. The last
  // AVATAR byte, 0x0e, is the colour 14 set before the clear.
  const Case cases[] = {
      {"ansi caller: the cursor home and the screen erased", true, false, 6, "\x1b[H\x1b[2J", true},
      {"avatar caller gets the colour again", true, true, 6, "\x0c\x16\x01\x0e", true},
      {"plain caller: the form feed", false, false, 6, "\x0c", true},
      {"clearing not allowed", true, false, 4, "", false},
  };
  for (const auto& c : cases) {
    odp::fake::World w;
    DoorRun r = remote(w, [&] {
      od_control.od_avatar = c.avatar;
      od_set_attrib(14);
      od_disp_str("text");
      odp::fake::current_world()->line.tx.clear();
      od_control.user_attribute = c.attribute;
      od_clr_scr();
      // Keeps the exit from clearing the local screen, whose first row is checked afterwards.
      od_control.od_clear_on_exit = 0;
    }, c.ansi);
    EXPECT_EQ(visible(r.caller), visible(c.sent)) << c.name;
    EXPECT_EQ(r.row(1).substr(0, 4), c.local_cleared ? "    " : "text") << c.name;
  }
}

TEST(Io_Disp, LocalEchoAndTransmissionAreSeparate) {
  odp::fake::World w;
  DoorRun r = remote(w, [] {
    // FALSE keeps these five characters off the local screen, so its first row begins with the
    // next text.
    od_disp("abcde", 5, FALSE);
    od_disp_str("\x1b[1mX");
    od_control.od_clear_on_exit = 0;
  });
  EXPECT_EQ(visible(r.caller), visible("abcde\x1b[1mX"));
  // The local screen shows codes raw: the escape glyph, then the text.
  EXPECT_EQ(r.row(1).substr(0, 5), "\x1b[1mX");
}

TEST(Io_Printf, CutsLongTextAt254Characters) {
  odp::fake::World w;
  DoorRun r = remote(w, [] { od_printf("%s", std::string(300, 'z').c_str()); });
  EXPECT_EQ(r.caller.size(), 254u);
}
