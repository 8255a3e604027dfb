// od_move_to: the code each kind of caller's terminal takes, and the same
// place on the local screen.
#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "tests/support/door_run.h"

using testing_support::DoorRun;
using testing_support::TempDir;
using testing_support::visible;

// Each case runs a remote session of its own in a fresh directory. Inside it the door sets the
// AVATAR flag, moves the cursor and notes where the local cursor landed, and the checks compare
// that and the bytes sent once the session has ended.
TEST(MoveTo, SendsTheCallersCodeAndMovesTheLocalCursor) {
  struct Case {
    const char* what;
    bool ansi, avatar;
    int row, column;
    std::string sent;
    int local_x, local_y;  // in the caller's window, 80 by 23
  };
  // Row comes first in the call and in the codes, but the local pair is x then y, so row 5, column
  // 10 ends at 10, 5.
  const Case cases[] = {
      {"ANSI", true, false, 5, 10, "\x1b[5;10H", 10, 5},
      {"AVATAR", true, true, 5, 10, std::string("\x16\x08\x05\x0a", 4), 10, 5},
      {"plain ASCII", false, false, 5, 10, "", 1, 1},
      {"below 1 is 1", true, false, 0, -3, "\x1b[1;1H", 1, 1},
      {"past the window is its edge locally", true, false, 40, 300, "\x1b[40;255H", 80, 23},
  };
  for (const Case& c : cases) {
    TempDir dir;
    odp::fake::World w;
    int x = 0, y = 0;
    DoorRun r = testing_support::remote_session(
        dir, w,
        [&] {
          od_control.od_avatar = c.avatar;
          od_move_to(c.row, c.column);
          x = odp::screen.wherex(), y = odp::screen.wherey();
        },
        c.ansi);
    EXPECT_EQ(visible(r.caller), visible(c.sent)) << c.what;
    EXPECT_EQ(x, c.local_x) << c.what;
    EXPECT_EQ(y, c.local_y) << c.what;
  }
}
