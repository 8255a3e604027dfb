/*
 * Checks the exact colour bytes a remote caller receives from od_set_attrib and at start-up, for
 * ANSI, AVATAR and plain callers. Each test writes drop files that set the caller's modes, runs a
 * short session, and compares what arrived. The kit remembers the last colour it sent, so the
 * expected bytes depend on the colours set before.
 */
#include <gtest/gtest.h>

#include <vector>

#include "doorkit/od.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::run_session;
using testing_support::TempDir;
using testing_support::visible;

namespace {

struct ColourCase {
  const char* name;
  bool ansi;
  bool avatar;
  // PC attribute bytes: foreground in the low three bits, 8 for bright, background from 16 up, 128
  // for blink. So 31 is 16 + 15, bright white on blue. At least one entry is needed, because the
  // last is read with back().
  std::vector<int> attributes;  // set in order after start-up's colour 7
  const char* expected;         // what the caller receives for the last one
};

// Runs a remote session, sets the colours, and returns what the last call sent.
std::string last_code(const ColourCase& c) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, c.ansi));
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [&] {
    od_init();
    // Set after od_init, so start-up still follows the drop file.
    od_control.od_avatar = c.avatar;
    auto& tx = odp::fake::current_world()->line.tx;
    for (size_t i = 0; i + 1 < c.attributes.size(); ++i) od_set_attrib(c.attributes[i]);
    // Drops the start-up code and the earlier colours, leaving only the last call's bytes.
    tx.clear();
    od_set_attrib(c.attributes.back());
    od_exit(0, FALSE);
  });
  return r.caller;
}

}  // namespace

// Additions send just the part that changed: 15 to 14 needs only the foreground, 33. Taking away
// bright or blink needs a reset, after which the whole colour is sent again, as in 143 to 15.
TEST(Colour_CodesSentForEachChange, MatchTheCache) {
  const ColourCase cases[] = {
      {"grey again sends nothing", true, false, {7}, ""},
      {"bright white", true, false, {15}, "\x1b[1m"},
      {"bright yellow from bright white", true, false, {15, 14}, "\x1b[33m"},
      {"grey from bright resets", true, false, {15, 14, 7}, "\x1b[0;37;40m"},
      {"bright white on blue", true, false, {31}, "\x1b[1;44m"},
      {"blink added", true, false, {15, 143}, "\x1b[5m"},
      {"blink dropped resets", true, false, {15, 143, 15}, "\x1b[0;1;37;40m"},
      {"repeat sends nothing", true, false, {14, 14}, ""},
      {"plain caller gets nothing", false, false, {14}, ""},
      {"avatar code only", true, true, {14}, "\x16\x01\x0e"},
      {"avatar repeat sends nothing", false, true, {14, 14}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(visible(last_code(c)), visible(c.expected)) << c.name;
}

TEST(Colour_StartUp, SendsTheWholeColourFromTheUnknownState) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] { od_init(); od_exit(0, FALSE); });
  EXPECT_EQ(visible(r.caller), visible("\x1b[0;37;40m"));
}

TEST(Colour_StartUp, AvatarCallerGetsTheAvatarCodeAlone) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, true));
  // The drop file above also grants ANSI, yet only the AVATAR code may be sent.
  dir.write("EXITINFO.BBS", testing_support::avatar_exitinfo("", 30));
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] { od_init(); od_exit(0, FALSE); });
  EXPECT_EQ(visible(r.caller), visible("\x16\x01\x07"));
}

TEST(Colour_NoModes, LeavesTheLocalColourAlone) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 2400, false));
  odp::fake::World w;
  DoorRun r = run_session(dir.path(), w, [] {
    od_init();
    od_set_attrib(0x1E);
    od_disp_str("x");
    // Keeps the screen at exit, so the cell can be read below.
    od_control.od_clear_on_exit = 0;
    od_exit(0, FALSE);
  });
  EXPECT_EQ(r.caller, "x");
  EXPECT_EQ(r.screen.at(1, 1).attr, 7);
}
