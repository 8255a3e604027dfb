// The real door on a pseudo-terminal: a remote caller reaches the main menu,
// presses Q and leaves with exit code 10, entered in a new BALLOTRY.DAT.
#include <gtest/gtest.h>

#include "tests/poll/door_steps.h"
#include "tests/poll/poll_image.h"
#include "tests/support/door_run.h"

namespace {

using door_steps::Caller;
using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;

TEST(PollE2E_Menu, CallerSeesTheMenuAndQuitsWithCodeTen) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("John", "Smith", 2400, false));
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  Caller caller(door);
  caller.types(" ");  // past the opening screen
  ASSERT_TRUE(caller.sees("| Ballotry 1.31 - The Voting Door for Users |\n\r")) << door.output();
  ASSERT_TRUE(caller.sees("1 User has visited the Voting Booths.\n\r")) << door.output();
  ASSERT_TRUE(caller.sees("You have voted on 0 of 0 Questions.\n\r")) << door.output();
  ASSERT_TRUE(caller.sees("     [D] Delete one of your Questions       [Q] Return to the BBS\n\r"));
  ASSERT_TRUE(caller.sees("Time Remaining (60 mins)               Enter Command (?=help)> "))
      << door.output();
  caller.types("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_NE(caller.rest().find("\n\rReturning you to Test Bbs...\n\r"), std::string::npos)
      << door.output();

  poll_image::Image expected;
  expected.add_user("John Smith");
  std::string dat = dir.read("BALLOTRY.DAT");
  EXPECT_EQ(dat.size(), poll_image::kSize);
  EXPECT_EQ(dat, expected.bytes);
}

}  // namespace
