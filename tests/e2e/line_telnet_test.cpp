// The real door behind a plain TCP listener (inetd style: the accepted
// connection on standard input and output) with --telnet; the test is the
// caller's telnet client.
#include <gtest/gtest.h>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::tcp_call;
using testing_support::TempDir;

namespace {

const std::string IAC = "\xff";
const std::string WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string SB = "\xfa", SE = "\xf0";
const std::string ECHO_ = "\x01", SGA = "\x03", NAWS = "\x1f", TTYPE = "\x18";

}  // namespace

TEST(LineE2E_Telnet, StockClientNegotiatesAndVotesThroughTheFilter) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Tel", "Nett", 2400, false));
  // An opening screen holding a byte of 255, which telnet must double.
  dir.write("ballotry.ASC", "Welcome \xff to the booth\r\n");
  auto call = tcp_call();
  ASSERT_GE(call.door, 0);
  Door door(dir.path(), {"--telnet"}, {{0, call.door}, {1, call.door}});
  ::close(call.door);
  Peer client(call.client);

  // The door asks for character mode and remote echo first.
  ASSERT_TRUE(client.read_until(IAC + DO + SGA)) << testing_support::visible(client.got());
  EXPECT_NE(client.got().find(IAC + WILL + ECHO_), std::string::npos);
  EXPECT_NE(client.got().find(IAC + WILL + SGA), std::string::npos);
  ASSERT_TRUE(client.read_until("to the booth"));
  EXPECT_NE(client.got().find("Welcome " + IAC + IAC + " to the booth"), std::string::npos);

  // What a stock client answers and offers, a window size, and a key.
  std::size_t mark = client.got().size();
  client.send(IAC + DO + ECHO_ + IAC + DO + SGA + IAC + WILL + SGA + IAC + WILL + NAWS +
              IAC + WILL + TTYPE + IAC + SB + NAWS + std::string("\0\x50\0\x18", 4) + IAC + SE +
              " ");
  ASSERT_TRUE(client.read_until("Enter Command", mark)) << testing_support::visible(client.got());
  EXPECT_NE(client.got().find(IAC + DONT + NAWS, mark), std::string::npos);
  EXPECT_NE(client.got().find(IAC + DONT + TTYPE, mark), std::string::npos);

  // An escaped 255 reaches the menu as one unknown key: the menu again.
  mark = client.got().size();
  client.send(IAC + IAC);
  ASSERT_TRUE(client.read_until("Enter Command", mark)) << testing_support::visible(client.got());

  // Enter as a telnet client sends it, CR LF and CR NUL, is one Enter each.
  client.send("A");
  client.send("Tea or coffee?\r\n");
  client.send(std::string("Tea\r\0", 5));
  client.send("Coffee\r\n");
  client.send("\r\n");
  client.send("S");
  mark = client.got().size();
  ASSERT_TRUE(client.read_until("Enter Command", mark)) << testing_support::visible(client.got());
  client.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  std::string dat = dir.read("BALLOTRY.DAT");
  EXPECT_NE(dat.find(std::string("Tea or coffee?\0", 15)), std::string::npos);
  EXPECT_NE(dat.find(std::string("Tea\0", 4)), std::string::npos);
  EXPECT_NE(dat.find(std::string("Coffee\0", 7)), std::string::npos);
}
