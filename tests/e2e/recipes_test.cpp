// The README's recipes run as a sysop runs them, on a fresh root of this
// machine: the board's user and the data directory made with the README's
// commands, the shipped service files copied as it says, the real daemons
// (xinetd, socat) started as it starts them, and the stock telnet and
// rlogin clients as the callers, on terminals of their own. Peers on
// documentation addresses stand for callers and boards from elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/fresh_machine.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Peer;
using recipes::FreshMachine;
using recipes::readme_block;
using testing_support::visible;

namespace {

constexpr const char* kData = "/bbs/doors/ballotry";
// The box's corner and line in UTF-8: what a UTF-8 terminal must be sent.
constexpr const char* kUtf8Box = "\xe2\x94\x8c\xe2\x94\x80";
// A UTF-8 terminal's answer to the door's question: the two bytes of "é"
// took one column.
constexpr const char* kUtf8Answer = "\x1b[1;2R";

// A fresh machine with the board's user and the door's data directory made
// as the README makes them; the test is skipped where no machine can be had.
class Recipes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m.why_not().empty()) GTEST_SKIP() << m.why_not();
    installed::Ran made = m.run(readme_block("on a machine that has neither yet, make them"));
    ASSERT_EQ(made.code, 0) << made.out << made.err;
  }
  FreshMachine m;
};
using Recipes_Telnet = Recipes;
using Recipes_Rlogin = Recipes;
using Recipes_Stdio = Recipes;

// A caller in a Linux terminal of today that speaks UTF-8 runs the stock
// telnet client to the port: the door asks the terminal, the terminal
// answers as a UTF-8 one, and the menu arrives with its box lines in UTF-8
// on a cleared screen. The caller leaves with Q.
void visit_by_telnet(FreshMachine& m, int port) {
  FreshMachine::Terminal t =
      m.on_terminal({"telnet", "127.0.0.1", std::to_string(port)}, {"TERM=xterm-256color"});
  Peer caller(t.master);
  ASSERT_TRUE(caller.read_until("\x1b[6n")) << visible(caller.got());
  caller.send(kUtf8Answer);
  ASSERT_TRUE(caller.read_until("Enter Command")) << visible(caller.got());
  EXPECT_NE(caller.got().find(kUtf8Box), std::string::npos) << visible(caller.got());
  EXPECT_NE(caller.got().find("\x1b[2J"), std::string::npos) << visible(caller.got());
  std::size_t mark = caller.got().size();
  caller.send("Q");
  EXPECT_TRUE(caller.read_until("Returning you to", mark)) << visible(caller.got());
  // The client ends when the door closes the connection.
  EXPECT_NE(m.wait_exit(t, caller), -1000) << "telnet did not end";
}

}  // namespace

TEST_F(Recipes_Telnet, SocatAsWrittenServesAUtf8Terminal) {
  m.start(readme_block("started as root:"), "/tmp/socat.log");
  ASSERT_TRUE(m.listening(2323)) << m.read("/tmp/socat.log");
  visit_by_telnet(m, 2323);
  EXPECT_EQ(m.read("/tmp/socat.log"), "");
  EXPECT_EQ(m.read(std::string(kData) + "/BALLOTRY.DAT").size(), 31878u);
}

TEST_F(Recipes_Telnet, XinetdAsWrittenServesAUtf8Terminal) {
  installed::Ran started = m.run(readme_block("Copy it in and restart xinetd:"));
  ASSERT_EQ(started.code, 0) << started.out << started.err;
  ASSERT_TRUE(m.listening(2323)) << "xinetd did not take the entry";
  visit_by_telnet(m, 2323);
  EXPECT_EQ(m.read(std::string(kData) + "/BALLOTRY.DAT").size(), 31878u);
}

// The door server as a sysop sets it up for a board on this machine: the
// stock rlogin client is the board's caller, on a terminal of its own.
TEST_F(Recipes_Rlogin, XinetdAsWrittenServesTheStockClient) {
  installed::Ran started = m.run(readme_block("examples above. For xinetd:"));
  ASSERT_EQ(started.code, 0) << started.out << started.err;
  ASSERT_TRUE(m.listening(513)) << "xinetd did not take the entry";
  FreshMachine::Terminal t =
      m.on_terminal({"rlogin", "-l", "[BBS1]Jane Doe", "127.0.0.1"}, {"TERM=ansi"});
  Peer caller(t.master);
  ASSERT_TRUE(caller.read_until("Enter Command", 0, 15000)) << visible(caller.got());
  EXPECT_NE(caller.got().find("\x1b["), std::string::npos) << "an ANSI terminal gets colour";
  std::size_t mark = caller.got().size();
  caller.send("Q");
  ASSERT_TRUE(caller.read_until("Returning you to", mark)) << visible(caller.got());
  EXPECT_NE(m.wait_exit(t, caller), -1000) << "rlogin did not end";
  EXPECT_NE(m.read(std::string(kData) + "/BALLOTRY.DAT").find("[BBS1]Jane Doe"),
            std::string::npos);
}

namespace {

// A board's rlogin connection to the door server from the address from:
// the handshake sent, and what came back within a few seconds.
std::string board_calls(FreshMachine& m, const char* from, int port, bool quit = false) {
  Peer board(m.connect(from, "192.0.2.1", port));
  if (board.fd() < 0) return "no connection";
  board.send(testing_support::rlogin_handshake("", "[BBS1]Jane Doe", "ansi/38400"));
  if (quit && board.read_until("Enter Command")) board.send("Q");
  board.read_until("\x01\x02 never sent", 0, quit ? 5000 : 1500);
  return board.got();
}

}  // namespace

// The README's socat form for a board elsewhere: the door has the network
// connection itself, so it takes the board's address and refuses another.
TEST_F(Recipes_Rlogin, SocatAsWrittenTakesTheBoardAlone) {
  m.start(readme_block("Or with socat, the connection itself as the line"), "/tmp/socat.log");
  ASSERT_TRUE(m.listening(513)) << m.read("/tmp/socat.log");
  std::string refused = board_calls(m, "192.0.2.2", 513);
  EXPECT_EQ(refused, "") << visible(refused);
  std::string served = board_calls(m, "192.0.2.10", 513, true);
  EXPECT_EQ(served.substr(0, 1), std::string(1, '\0')) << visible(served);
  EXPECT_NE(served.find("Returning you to"), std::string::npos) << visible(served);
  const std::string log = m.read("/tmp/socat.log");
  EXPECT_NE(log.find("ballotry: rlogin from 192.0.2.2 port "), std::string::npos) << log;
  EXPECT_NE(log.find(": not an allowed peer (see --allow); closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("192.0.2.10"), std::string::npos) << log;
}

// Without nofork socat hands the door a socket pair of its own, whose peer
// stands for anyone: a caller from elsewhere is refused, with the log
// saying why, however --allow names the board.
TEST_F(Recipes_Rlogin, SocatWithoutNoforkRefusesAPeerItCannotSee) {
  std::string recipe = readme_block("Or with socat, the connection itself as the line");
  const std::string nofork = ",nofork";
  std::size_t at = recipe.find(nofork);
  ASSERT_NE(at, std::string::npos) << recipe;
  recipe.erase(at, nofork.size());
  m.start(recipe, "/tmp/socat.log");
  ASSERT_TRUE(m.listening(513)) << m.read("/tmp/socat.log");
  for (const char* from : {"192.0.2.2", "192.0.2.10"}) {
    std::string got = board_calls(m, from, 513);
    EXPECT_EQ(got, "") << from << ": " << visible(got);
  }
  const std::string log = m.read("/tmp/socat.log");
  EXPECT_NE(log.find("ballotry: rlogin from a local socket: the peer behind it cannot be seen, "
                     "and --allow does not name local"),
            std::string::npos)
      << log;
  EXPECT_EQ(m.read(std::string(kData) + "/BALLOTRY.DAT"), "");
}

// A Linux board that runs doors on standard input and output: the board's
// command line as written, for node 1, with the remote demo node's drop
// file there, run as the board's user on the caller's terminal.
TEST_F(Recipes_Stdio, ABoardsCommandLineAsWritten) {
  std::string line = readme_block("runs a command line with the caller on stdin and stdout");
  std::size_t node = line.find("%N");
  ASSERT_NE(node, std::string::npos) << line;
  line.replace(node, 2, "1");
  installed::Ran made = m.run(
      "mkdir -p /bbs/node1 && cp /usr/local/share/ballotry/remote/DOOR32.SYS /bbs/node1/ && "
      "chown -R bbs:bbs /bbs/node1");
  ASSERT_EQ(made.code, 0) << made.err;
  FreshMachine::Terminal t = m.on_terminal({"runuser", "-u", "bbs", "--", "/bin/sh", "-c", line},
                                           {"TERM=ansi"});
  Peer caller(t.master);
  ASSERT_TRUE(caller.read_until("Enter Command")) << visible(caller.got());
  caller.send("Q");
  EXPECT_EQ(m.wait_exit(t, caller), 10) << visible(caller.got());
  EXPECT_EQ(m.read(std::string(kData) + "/BALLOTRY.DAT").size(), 31878u);
}
