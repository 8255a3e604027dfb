// The real door with its caller on a descriptor handed over by the board:
// a connected socket, or a pipe pair.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "doorkit/kit.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

// Holds both ends of a connected pair, or -1 in each if socketpair fails. There is no destructor:
// each test closes the door's end itself and hands the caller's end to a Peer, which closes it.
struct SocketPair {
  int door = -1, caller = -1;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) door = fds[0], caller = fds[1];
  }
};

}  // namespace

TEST(LineE2E_Fd, HandedOverSocketCarriesTheWholeSession) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Sue", "Socket", 2400));
  SocketPair s;
  // The constructor has forked by the time it returns, so the child holds its own copy at 3 and
  // the test can drop its own.
  Door door(dir.path(), {"--line=fd:3"}, {{3, s.door}});
  ::close(s.door);
  Peer caller(s.caller);
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  EXPECT_EQ(dir.read("BALLOTRY.DAT").size(), 31878u);
  // The door's own standard output stays quiet: the caller is on the socket.
  EXPECT_EQ(dir.read("stdout.txt"), "");
}

TEST(LineE2E_Fd, CallerClosingTheSocketIsCarrierLoss) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Carl", "Closer", 2400));
  SocketPair s;
  Door door(dir.path(), {"--line=fd:3"}, {{3, s.door}});
  ::close(s.door);
  Peer caller(s.caller);
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  // This really ends the connection, because the child closed its inherited copy of this end
  // before exec: Door keeps only the descriptors it was given.
  caller.close();
  EXPECT_EQ(door.wait_exit(), 1);
  EXPECT_EQ(dir.read("BALLOTRY.DAT").size(), 31878u);
}

TEST(LineE2E_Fd, PipePairReadsOneAndWritesTheOther) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Pip", "Pair", 2400));
  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe(to_door), 0);
  ASSERT_EQ(::pipe(from_door), 0);
  // The door reads keys from 3 and writes the screen to 4, so each Peer below is used in one
  // direction only.
  Door door(dir.path(), {"--line=fd:3,4"}, {{3, to_door[0]}, {4, from_door[1]}});
  ::close(to_door[0]);
  ::close(from_door[1]);
  Peer keys(to_door[1]), screen(from_door[0]);
  keys.send(" ");
  ASSERT_TRUE(screen.read_until("Enter Command")) << screen.got();
  keys.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}

TEST(LineE2E_Fd, DescriptorNotOpenIsAMissingDriver) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Nora", "None", 2400));
  // With an empty list the child closes 3 to 1023 before exec, so 9 is not open even if the test
  // runner had it open.
  Door door(dir.path(), {"--line=fd:9"}, {});
  EXPECT_EQ(door.wait_exit(), odk::kStartupFailed);
  EXPECT_EQ(dir.read("stdout.txt"), "Critical Error [DoorKit]: Fossil driver not installed.\n\n");
  EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
}

TEST(LineE2E_Fd, UnknownOptionTouchesNothing) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Olga", "Option", 2400));
  Door door(dir.path(), {"--lines=fd:3"}, {});
  EXPECT_EQ(door.wait_exit(), 2);
  // rfind from position 0 can match only at the start, so this checks the first line and lets more
  // text follow.
  EXPECT_EQ(dir.read("stderr.txt").rfind("ballotry: unknown option '--lines=fd:3'\n", 0), 0u);
  EXPECT_FALSE(dir.exists("BALLOTRY.DAT"));
}
