// The sysop watching a remote session from a terminal of their own
// (--console=/dev/PATH): the status line shows there and the hot keys work.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using line_e2e::Pty;
using testing_support::dorinfo;
using testing_support::TempDir;

TEST(LineE2E_Console, StatusLineOnTheSysopsTerminalAndAltHHangsUp) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Vera", "Watched", 2400));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Pty console;
  int slave = ::open(console.slave_path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ::tcgetattr(slave, &before);
  Door door(dir.path(), {"--line=fd:3", "--console=" + console.slave_path}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  Peer sysop(::dup(console.master));
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  // The console draws the status line, with the caller's name, in colour.
  ASSERT_TRUE(sysop.read_until("Vera Watched")) << testing_support::visible(sysop.got());
  EXPECT_NE(sysop.got().find("\x1b[24;1H"), std::string::npos);
  termios during{};
  ::tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  sysop.send("\x1bh");  // Alt-H: hang up
  EXPECT_EQ(door.wait_exit(), 2);
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(dir.read("BALLOTRY.DAT").size(), 31878u);
  ::close(slave);
}
