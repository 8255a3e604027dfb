// chaincvt and the door together, as a board's batch file runs them: the
// converter turns CHAIN.TXT into DORINFO1.DEF, and the door, with the caller
// on a pseudo-terminal, opens its session on that file.
#include <gtest/gtest.h>

#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using testing_support::SpawnedDoor;
using testing_support::TempDir;

namespace {

// A CHAIN.TXT of a remote caller at 2400 on the first port.
std::string chain_txt() {
  const char* lines[] = {
      "7",     "SLIPPERY JIM", "JAMES DIGRIZ", "",      "33",          "M",     "0",      "01/15/94",
      "80",    "25",           "100",          "0",     "0",           "1",     "1",      "    1800.00",
      "",      "",             "",             "2400",  "1",           "The Hub BBS",     "SAM SYSOP",
      "23400", "0",            "0",            "0",     "0",           "0",     "N",
  };
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

}  // namespace

TEST(ChaincvtE2E_Dorinfo, DoorOpensOnTheDorinfoThatChaincvtWrote) {
  TempDir dir;
  dir.write("CHAIN.TXT", chain_txt());
  {
    SpawnedDoor cvt(CHAINCVT_BIN, dir.path(), {"45"});
    ASSERT_TRUE(cvt.read_until("successfully created")) << cvt.output();
    EXPECT_EQ(cvt.wait_exit(), 0);
    // Its standard output is a terminal here, so it cleared the screen first.
    EXPECT_EQ(cvt.output().rfind("\x1b[2J", 0), 0u) << testing_support::visible(cvt.output());
  }
  std::string dorinfo = dir.read("DORINFO1.DEF");
  EXPECT_EQ(dorinfo.substr(dorinfo.size() - 4), "\r\n45");

  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");  // past the opening screen
  ASSERT_TRUE(door.read_until("Enter Command")) << door.output();
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10) << door.output();

  // The door knew the caller by the alias, and left CHAIN.TXT as it was.
  std::string dat = dir.read("BALLOTRY.DAT");
  ASSERT_EQ(dat.size(), 31878u);
  EXPECT_EQ(dat.substr(20604, 13), std::string("Slippery Jim\0", 13));
  EXPECT_EQ(dir.read("CHAIN.TXT"), chain_txt());
  EXPECT_EQ(dir.read("DORINFO1.DEF"), dorinfo);
}
