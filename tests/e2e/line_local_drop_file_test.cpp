// A drop file that says local (COM0, 0 baud) while the caller is on a line
// of their own: the session runs on that line and the log names the drop
// file, which goes back as the board wrote it.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>

#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/tcp_call.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::TempDir;
using testing_support::visible;

namespace {

std::string local_door_sys() {
  auto lines = board_files::door_sys_lines();
  lines[0] = "COM0:";
  lines[1] = lines[4] = "0";
  return board_files::join(lines, "\r\n");
}

}  // namespace

TEST(LineE2E_LocalDropFile, RunsOnTheSocketItCameOnAndSaysSo) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* logged;
  } const cases[] = {
      {"a socket on standard input", {}, "a network connection on descriptor 0"},
      {"a line named on the command line", {"--line=fd:0"}, "the line named on the command line"},
  };
  for (const auto& c : cases) {
    TempDir dir, node;
    const std::string door_sys = local_door_sys();
    node.write("DOOR.SYS", door_sys);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::vector<std::string> args = c.args;
    args.push_back(node.path().string());
    Door door(dir.path(), args, {{0, fds[1]}, {1, fds[1]}});
    ::close(fds[1]);
    Peer caller(fds[0]);
    ASSERT_TRUE(caller.read_until("Enter Command")) << c.what << ": " << visible(caller.got());
    caller.send("Q");
    EXPECT_EQ(door.wait_exit(), 10) << c.what;
    std::string log = dir.read("stderr.txt");
    EXPECT_NE(log.find("the drop file " + (node.path() / "DOOR.SYS").string() +
                       " says a local session (COM0, 0 baud), but the caller is on " + c.logged),
              std::string::npos)
        << c.what << ": " << log;
    // The board's file keeps its local line and rate; only the time moved.
    std::string back = node.read("DOOR.SYS");
    EXPECT_EQ(back.substr(0, 24), door_sys.substr(0, 24)) << c.what << ": " << visible(back);
  }
}
