// The real door on a pseudo-terminal: the caller hanging up while the door
// waits at its menu ends the session as carrier lost, with the polls saved.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using testing_support::dorinfo;
using testing_support::SpawnedDoor;
using testing_support::TempDir;

TEST(KernelE2E_Carrier, HangUpAtTheMenuEndsWithCodeOneAndSavesThePolls) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Hank", "Upton", 2400));
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");  // past the opening screen
  ASSERT_TRUE(door.read_until("Enter Command")) << door.output();
  door.hang_up();
  EXPECT_EQ(door.wait_exit(), 1);
  std::string dat = dir.read("BALLOTRY.DAT");
  ASSERT_EQ(dat.size(), 31878u);
  EXPECT_EQ(dat[20602], 1);  // one caller in the table
  EXPECT_EQ(dat.substr(20604, 11), std::string("Hank Upton\0", 11));
}

TEST(KernelE2E_Signals, TerminationEndsTheSessionTheOrderlyWay) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Tess", "Term", 2400));
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");
  ASSERT_TRUE(door.read_until("Enter Command")) << door.output();
  ::kill(door.pid(), SIGTERM);
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_EQ(dir.read("BALLOTRY.DAT").size(), 31878u);
}
