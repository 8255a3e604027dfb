// A caller on a UTF-8 terminal (--charset=utf8): the door's code page 437
// arrives as Unicode, and UTF-8 typed by the caller comes in as code page
// 437.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;

TEST(LineE2E_Charset, Utf8CallerSeesBoxCharactersAndTypesUtf8) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ute", "Eight", 2400, true));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Door door(dir.path(), {"--line=fd:3", "--charset=utf8"}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  // The ANSI title frame: corners and rules as Unicode box drawing, and no
  // raw code page 437 byte anywhere.
  const std::string& got = caller.got();
  EXPECT_NE(got.find("\u250c\u2500\u2500"), std::string::npos);
  EXPECT_NE(got.find("\u2500\u2510"), std::string::npos);
  EXPECT_NE(got.find("\u2514\u2500"), std::string::npos);
  EXPECT_EQ(got.find('\xda'), std::string::npos);
  EXPECT_EQ(got.find('\xc4'), std::string::npos);
  EXPECT_NE(got.find("\x1b["), std::string::npos);  // ANSI colours pass unchanged

  // A question with an accented letter. The door takes question text from
  // space to 127, so the letter (code page 437 130) is refused by the input
  // and never echoed; what matters on the line is that neither of its two
  // UTF-8 bytes reaches the door as a character of its own.
  std::size_t mark = got.size();
  caller.send("A");
  caller.send("Caf\u00e9 or tea?\r");
  ASSERT_TRUE(caller.read_until("or tea?", mark));
  caller.send("Yes\r\rS");
  ASSERT_TRUE(caller.read_until("Enter Command", mark)) << caller.got();
  EXPECT_EQ(caller.got().find("\u00c3", mark), std::string::npos);
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  std::string dat = dir.read("BALLOTRY.DAT");
  EXPECT_NE(dat.find(std::string("Caf or tea?\0", 12)), std::string::npos);
}

TEST(LineE2E_Charset, AvatarCallerAlwaysGetsCodePage437) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Ava", "Tarr", 2400, true));
  dir.write("EXITINFO.BBS", testing_support::avatar_exitinfo("Ava Tarr", 60));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Door door(dir.path(), {"--line=fd:3", "--charset=utf8"}, {{3, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  caller.send(" ");
  ASSERT_TRUE(caller.read_until("Enter Command")) << caller.got();
  const std::string& got = caller.got();
  // AVATAR colour codes with their raw attribute bytes, and the frame's
  // code page 437 box characters untranslated.
  EXPECT_NE(got.find("\x16\x01\x0b"), std::string::npos);
  EXPECT_NE(got.find('\xda'), std::string::npos);
  EXPECT_EQ(got.find("\u250c"), std::string::npos);
  caller.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
}
