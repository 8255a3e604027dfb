// The real door started the ways today's Linux boards start it: DOOR32.SYS
// naming an inherited socket, and DOOR.SYS with COM0:STDIO and the caller on
// standard input and output.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/spawned_door.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::SpawnedDoor;
using testing_support::TempDir;

TEST(Door32E2E_Line, InheritedSocketNamedByTheDropFile) {
  TempDir dir;
  dir.write("DOOR32.SYS", "0\r\n3\r\n38400\r\nTest BBS 1.0\r\n4\r\nSOCK ETT\r\nSock\r\n20\r\n"
                          "30\r\n1\r\n1\r\n");
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // No --line: the drop file names descriptor 3.
  Door door(dir.path(), {}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  EXPECT_NE(caller.got().find("\x1b["), std::string::npos);  // an ANSI caller
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  std::string dat = dir.read("BALLOTRY.DAT");
  ASSERT_EQ(dat.size(), 31878u);
  EXPECT_EQ(dat.substr(20604, 9), std::string("Sock Ett\0", 9));
}

// A telnet connection the board has negotiated on (comm type 2): the door
// sends no telnet command of its own, yet still takes the caller's out of
// their keys; --telnet asks it to negotiate all the same.
TEST(Door32E2E_Line, ATelnetSocketGetsNoNegotiationFromTheDoorUnlessAsked) {
  for (bool asked : {false, true}) {
    TempDir dir;
    dir.write("DOOR32.SYS", "2\r\n3\r\n38400\r\nTest BBS 1.0\r\n4\r\nTel Net\r\nTel\r\n20\r\n"
                            "30\r\n1\r\n1\r\n");
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::vector<std::string> args;
    if (asked) args.push_back("--telnet");
    Door door(dir.path(), args, {{3, fds[0]}});
    ::close(fds[0]);
    Peer caller(fds[1]);
    // A telnet command of the client's (no operation), then a key.
    caller.send(std::string("\xff\xf1", 2) + " ");
    ASSERT_TRUE(caller.read_until("Enter Command")) << asked << ": " << caller.got();
    const std::string opening = caller.got().substr(0, caller.got().find("\x1b"));
    if (asked) {
      EXPECT_NE(caller.got().find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
    } else {
      EXPECT_EQ(caller.got().find('\xff'), std::string::npos) << opening;
    }
    caller.send("Q");
    EXPECT_EQ(door.wait_exit(), 10) << asked;
  }
}

TEST(Door32E2E_Line, DoorSysWithStdioLineTalksToTheCallerOnItsTerminal) {
  TempDir dir;
  std::string doorsys = "COM0:STDIO\r\n";
  const char* rest[] = {"Y", "Y", "1", "0", "Y", "Y", "Y", "Y", "PAT STDIO", "Nowhere",
                        "555", "555", "secret", "30", "3", "01/01/26", "1800", "30", "GR",
                        "23", "Y", "", "", "01/01/99", "9", "Z", "1", "2", "3", "9999"};
  for (const char* line : rest) doorsys += std::string(line) + "\r\n";
  dir.write("DOOR.SYS", doorsys);
  SpawnedDoor door(BALLOTRY_BIN, dir.path(), {}, (dir.path() / "stderr.txt").string());
  door.send(" ");
  ASSERT_TRUE(door.read_until("Enter Command")) << door.output();
  EXPECT_NE(door.output().find("User has visited the Voting Booths."), std::string::npos);
  door.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  // Written back with line 1 as the board wrote it, and every line kept.
  std::string back = dir.read("DOOR.SYS");
  EXPECT_EQ(back.substr(0, 12), "COM0:STDIO\r\n");
  EXPECT_EQ(std::count(back.begin(), back.end(), '\n'), 31);
}
