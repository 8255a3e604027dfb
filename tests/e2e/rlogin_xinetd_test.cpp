// The door server as a sysop sets it up: xinetd hands each connection to
// the door with --rlogin, and the stock rlogin client is the caller, on a
// terminal of its own.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Peer;
using testing_support::TempDir;
using testing_support::visible;

namespace {

bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// True once something listens on 127.0.0.1 at port, as /proc tells.
bool listening(int port) {
  std::ifstream tcp("/proc/net/tcp");
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  std::string line;
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;
  }
  return false;
}

// A process of the test's, ended (by its id) when the test is done.
struct Child {
  pid_t pid = -1;
  ~Child() { end(); }
  void end() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

}  // namespace

TEST(RloginE2E_Xinetd, TheStockClientVotesThroughTheDoorServer) {
  if (!have("xinetd")) GTEST_SKIP() << "xinetd is not installed (apt: xinetd)";
  if (!have("rlogin")) GTEST_SKIP() << "rlogin is not installed (apt: rsh-redone-client)";
  if (::geteuid() != 0) GTEST_SKIP() << "xinetd runs services as another user only as root";

  TempDir data, conf;
  int port = 0;
  {
    testing_support::Listener free_port;
    port = free_port.port();
  }
  // The service as the sysop's example has it: env changes into the data
  // directory, and the door takes rlogin callers from loopback.
  std::string service =
      "defaults\n{\n}\nservice ballotry-rlogin\n{\n"
      "\ttype        = UNLISTED\n"
      "\tport        = " + std::to_string(port) + "\n"
      "\tsocket_type = stream\n\tprotocol    = tcp\n\twait        = no\n"
      "\tuser        = root\n\tbind        = 127.0.0.1\n"
      "\tserver      = /usr/bin/env\n"
      "\tserver_args = -C " + data.path().string() + " " BALLOTRY_BIN
      " --rlogin --allow=127.0.0.1/32 --board=NightOwl --charset=auto\n"
      "\tdisable     = no\n}\n";
  conf.write("xinetd.conf", service);
  Child xinetd;
  xinetd.pid = ::fork();
  if (xinetd.pid == 0) {
    std::string file = (conf.path() / "xinetd.conf").string();
    std::string pidfile = (conf.path() / "xinetd.pid").string();
    ::freopen("/dev/null", "w", stdout);
    ::execlp("xinetd", "xinetd", "-dontfork", "-stayalive", "-f", file.c_str(), "-pidfile",
             pidfile.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 300 && !listening(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(listening(port)) << "xinetd did not listen on port " << port;

  // The caller's terminal program, on a terminal of its own.
  Child rlogin;
  int master = -1;
  rlogin.pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (rlogin.pid == 0) {
    ::setenv("TERM", "ansi", 1);
    std::string p = std::to_string(port);
    ::execlp("rlogin", "rlogin", "-l", "[BBS1]Jane Doe", "-p", p.c_str(), "127.0.0.1",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(rlogin.pid, 0);
  Peer caller(master);
  ASSERT_TRUE(caller.read_until("Enter Command")) << visible(caller.got());
  EXPECT_NE(caller.got().find("\x1b["), std::string::npos) << "an ANSI terminal gets colour";
  std::size_t mark = caller.got().size();
  caller.send("Q");
  ASSERT_TRUE(caller.read_until("Returning you to NightOwl...", mark)) << visible(caller.got());
  // The client ends when the door closes the connection.
  int status = -1;
  for (int i = 0; i < 500 && ::waitpid(rlogin.pid, &status, WNOHANG) == 0; ++i) {
    caller.settle(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WIFEXITED(status)) << "rlogin did not end";
  if (WIFEXITED(status)) rlogin.pid = -1;
  EXPECT_TRUE(data.exists("BALLOTRY.DAT"));
}
