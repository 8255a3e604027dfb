// The real door as a door server: the board's connection on standard input
// and output (as systemd and xinetd hand it over) with --rlogin, the test
// the board that sends its caller over rlogin.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "doorkit/kit.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::Listener;
using testing_support::rlogin_handshake;
using testing_support::TempDir;
using testing_support::visible;

namespace {

// One rlogin call to a door run with args in dir, from the address from:
// the door gets the accepted connection as standard input and output.
struct RloginCall {
  Listener listener;
  Peer board;
  std::unique_ptr<Door> door;
  RloginCall(const TempDir& dir, std::vector<std::string> args, const char* from = "127.0.0.1",
             bool error_on_connection = false) {
    if (!listener.ok()) return;
    board.reset(listener.connect_from(from));
    int accepted = listener.accept_within(2000);
    if (accepted < 0) return;
    args.insert(args.begin(), "--rlogin");
    std::vector<std::pair<int, int>> fds{{0, accepted}, {1, accepted}};
    if (error_on_connection) fds.emplace_back(2, accepted);  // as xinetd hands it over
    door = std::make_unique<Door>(dir.path(), args, fds);
    ::close(accepted);
  }
  // Sends the handshake a byte at a time, as a slow link splits it.
  void handshake(const std::string& client, const std::string& server, const std::string& term) {
    for (char c : rlogin_handshake(client, server, term)) {
      board.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Enters the booth and leaves it; the door's exit code.
  int visit() {
    if (!board.read_until("Enter Command")) return -2000;
    board.send("Q");
    return door->wait_exit();
  }
};

std::string files_in(const std::filesystem::path& dir) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names += e.path().filename().string() + " ";
  return names;
}

}  // namespace

TEST(LineE2E_Rlogin, TheHandshakeNamesTheCallerWithoutADropFile) {
  TempDir dir;
  RloginCall call(dir, {"--board=Night Owl", "--minutes=30"});
  ASSERT_TRUE(call.door) << "no loopback connection";
  call.handshake("jane", "[BBS1]Jane Doe", "ansi-bbs/38400");
  // The door answers one NUL, then the booth in ANSI colour.
  ASSERT_TRUE(call.board.read_until("Enter Command")) << visible(call.board.got());
  EXPECT_EQ(call.board.got()[0], '\0');
  EXPECT_NE(call.board.got().find("\x1b["), std::string::npos);
  std::size_t mark = call.board.got().size();
  call.board.send("Q");
  ASSERT_TRUE(call.board.read_until("Returning you to Night Owl...", mark))
      << visible(call.board.got());
  EXPECT_EQ(call.door->wait_exit(), 10);
  // No drop file was looked for or written; the caller is in the polls.
  EXPECT_EQ(dir.read("stderr.txt"), "");
  for (const char* f : {"DORINFO1.DEF", "DOOR.SYS", "EXITINFO.BBS"})
    EXPECT_FALSE(dir.exists(f)) << files_in(dir.path());
  EXPECT_TRUE(dir.exists("BALLOTRY.DAT"));
}

TEST(LineE2E_Rlogin, CallersOfTwoBoardsWithOneNameAreTwoCallers) {
  TempDir dir;
  for (const char* name : {"[BBS1]Jane Doe", "[BBS2]Jane Doe", "[BBS1]Jane Doe"}) {
    RloginCall call(dir, {});
    ASSERT_TRUE(call.door);
    call.handshake("", name, "dumb");
    EXPECT_EQ(call.visit(), 10) << name << ": " << visible(call.board.got());
  }
  Door results(dir.path(), {"--results=json"}, {});
  ASSERT_EQ(results.wait_exit(), 0);
  EXPECT_NE(dir.read("stdout.txt").find("\"visitors\": 2,"), std::string::npos)
      << dir.read("stdout.txt");
}

// Boards send the caller's name in UTF-8: the booth keeps it in code page
// 437. A C1 byte, which 8-bit terminals act on (0x9B is CSI), is no name.
TEST(LineE2E_Rlogin, ANameInUtf8IsKeptInCodePage437AndAC1ByteIsRefused) {
  TempDir dir;
  {
    RloginCall call(dir, {});
    ASSERT_TRUE(call.door) << "no loopback connection";
    call.handshake("", "Jos\xc3\xa9 Ruiz", "ansi-bbs/38400");
    EXPECT_EQ(call.visit(), 10) << visible(call.board.got());
  }
  EXPECT_NE(dir.read("BALLOTRY.DAT").find("Jos\x82 Ruiz"), std::string::npos);
  RloginCall call(dir, {});
  ASSERT_TRUE(call.door);
  call.board.send(rlogin_handshake("", "Ann\x9b" "2J", "ansi"));
  EXPECT_EQ(call.door->wait_exit(), odk::kStartupFailed);
  call.board.settle(200);
  EXPECT_EQ(call.board.got(), "") << visible(call.board.got());
  EXPECT_NE(dir.read("stderr.txt").find("a control character in the name"), std::string::npos)
      << dir.read("stderr.txt");
}

TEST(LineE2E_Rlogin, RefusedCallsGetNoByteAndTheLogSaysWhy) {
  TempDir dir;
  dir.write("secret", "s3cret\n");
  ::chmod((dir.path() / "secret").c_str(), 0600);
  const std::string secret = "--rlogin-secret=" + (dir.path() / "secret").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* from;
    std::string client_user;
    const char* logged;
  } const cases[] = {
      {"a peer outside --allow", {"--allow=127.0.0.1/32"}, "127.0.0.2", "",
       "rlogin from 127.0.0.2 port"},
      {"a peer outside loopback's default", {"--allow=192.0.2.0/24"}, "127.0.0.1", "",
       "not an allowed peer"},
      {"a wrong secret", {secret}, "127.0.0.1", "guess", "the board's secret does not match"},
  };
  for (const auto& c : cases) {
    RloginCall call(dir, c.args, c.from);
    ASSERT_TRUE(call.door) << c.what;
    call.board.send(rlogin_handshake(c.client_user, "Ann", "ansi"));
    EXPECT_EQ(call.door->wait_exit(), odk::kStartupFailed) << c.what;
    call.board.settle(200);
    EXPECT_EQ(call.board.got(), "") << c.what << ": " << visible(call.board.got());
    std::string log = dir.read("stderr.txt");
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << c.what;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << c.what << ": one line: " << log;
  }
  // Where standard error is the connection too (xinetd), the log's line
  // goes elsewhere and the caller still gets nothing.
  {
    RloginCall call(dir, {secret}, "127.0.0.1", true);
    ASSERT_TRUE(call.door);
    call.board.send(rlogin_handshake("guess", "Ann", "ansi"));
    EXPECT_EQ(call.door->wait_exit(), odk::kStartupFailed);
    call.board.settle(200);
    EXPECT_EQ(call.board.got(), "") << visible(call.board.got());
  }
  // The right secret is let in.
  RloginCall call(dir, {secret});
  ASSERT_TRUE(call.door);
  call.handshake("s3cret", "Ann", "ansi");
  EXPECT_EQ(call.visit(), 10) << visible(call.board.got());
}

TEST(LineE2E_Rlogin, AHandshakeThatNeverEndsIsClosedWithNothingWritten) {
  TempDir dir;
  RloginCall call(dir, {});
  ASSERT_TRUE(call.door);
  call.board.send(std::string("\0board\0Ann", 10));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call.door->wait_exit(15000), odk::kStartupFailed);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(9));
  call.board.settle(100);
  EXPECT_EQ(call.board.got(), "") << visible(call.board.got());
  EXPECT_NE(dir.read("stderr.txt").find("no whole handshake within 10 seconds; closed"),
            std::string::npos)
      << dir.read("stderr.txt");
}

TEST(LineE2E_Rlogin, ABadAllowListEndsTheDoorBeforeItTouchesTheLine) {
  TempDir dir;
  RloginCall call(dir, {"--allow=10.0.0.0/33"});
  ASSERT_TRUE(call.door);
  EXPECT_EQ(call.door->wait_exit(), 2);
  call.board.settle(100);
  EXPECT_EQ(call.board.got(), "");
  EXPECT_EQ(dir.read("stderr.txt"),
            "ballotry: bad allow list '--allow=10.0.0.0/33': give addresses with an optional "
            "/BITS, separated by commas\n");
}

// Anyone an allowed board lets through can make up names: 200 of them, who
// never vote, once took every place of the caller table and closed the
// booth to everyone after them. A real caller is served.
TEST(LineE2E_Rlogin, MadeUpNamesDoNotCloseTheBooth) {
  TempDir dir;
  for (int n = 0; n < 200; ++n) {
    RloginCall call(dir, {});
    ASSERT_TRUE(call.door);
    call.board.send(rlogin_handshake("", "[FAKE]Name " + std::to_string(n), "dumb"));
    ASSERT_EQ(call.visit(), 10) << n << ": " << visible(call.board.got());
  }
  RloginCall call(dir, {});
  ASSERT_TRUE(call.door);
  call.board.send(rlogin_handshake("", "[BBS1]Jane Doe", "dumb"));
  ASSERT_TRUE(call.board.read_until("201 Users have visited")) << visible(call.board.got());
  call.board.send("Q");
  EXPECT_EQ(call.door->wait_exit(), 10);
  EXPECT_EQ(dir.read("stderr.txt"), "");
}
