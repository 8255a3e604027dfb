// The sysop's log of the real door when its standard error is the caller's
// connection, as inetd and xinetd (and systemd's StandardError=socket) hand
// it over: nothing of it reaches the caller; it goes to the system log, or
// to the file named with --log. A fault that logs: a console that is not
// there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/log_catcher.h"

using line_e2e::Door;
using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::LogCatcher;
using testing_support::TempDir;
using testing_support::visible;

namespace {

constexpr const char* kFault = "cannot use /dev/ttyNONE as the console: No such file or directory";

// A caller's session on a socket that is the door's standard input, output
// and error alike, with a console that cannot be opened. What the caller
// received, and the exit code.
struct InetdRun {
  std::string caller;
  int code = -1;
};

InetdRun inetd_session(const TempDir& dir, std::vector<std::string> args) {
  dir.write("DORINFO1.DEF", dorinfo("Ida", "Inetd", 2400));
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
  args.push_back("--console=/dev/ttyNONE");
  Door door(dir.path(), args, {{0, fds[0]}, {1, fds[0]}, {2, fds[0]}});
  ::close(fds[0]);
  Peer caller(fds[1]);
  caller.send(" ");
  InetdRun r;
  if (caller.read_until("Enter Command")) caller.send("Q");
  r.code = door.wait_exit();
  caller.settle(100);
  r.caller = caller.got();
  return r;
}

}  // namespace

TEST(SysopLogE2E_Socket, StandardErrorOnTheCallersSocketGetsNothing) {
  LogCatcher logger;
  TempDir dir;
  InetdRun r = inetd_session(dir, {});
  EXPECT_EQ(r.code, 10);
  EXPECT_NE(r.caller.find("Enter Command"), std::string::npos) << visible(r.caller);
  EXPECT_EQ(r.caller.find("ballotry:"), std::string::npos) << visible(r.caller);
  EXPECT_EQ(r.caller.find("/dev/ttyNONE"), std::string::npos) << visible(r.caller);
  if (!logger.ready()) GTEST_SKIP() << "a system logger owns /dev/log; the line it got is not read";
  // The system log has it, as the user facility's error (8 + 3), from the
  // door by name and process.
  bool found = false;
  for (const std::string& m : logger.messages()) {
    if (m.find(kFault) == std::string::npos) continue;
    found = true;
    EXPECT_EQ(m.rfind("<11>", 0), 0u) << m;
    EXPECT_NE(m.find(" ballotry["), std::string::npos) << m;
    EXPECT_EQ(m.find("ballotry: ballotry:"), std::string::npos) << m;
  }
  EXPECT_TRUE(found);
}

TEST(SysopLogE2E_Socket, LogFileNamedTakesTheLines) {
  TempDir dir;
  const std::string log = (dir.path() / "ballotry.log").string();
  dir.write("ballotry.log", "an earlier line\n");
  InetdRun r = inetd_session(dir, {"--log=" + log});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.caller.find("ballotry:"), std::string::npos) << visible(r.caller);
  std::string text = dir.read("ballotry.log");
  EXPECT_EQ(text.rfind("an earlier line\n", 0), 0u) << text;  // appended
  EXPECT_NE(text.find(std::string("] ballotry: ") + kFault + "\n"), std::string::npos) << text;

  // A new file is the sysop's and their group's.
  TempDir fresh;
  const std::string made = (fresh.path() / "new.log").string();
  inetd_session(fresh, {"--log=" + made});
  struct stat st{};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077 & ~0640, 0u);
  EXPECT_NE(fresh.read("new.log").find(kFault), std::string::npos);
}

// A log path that names no regular file of its own (a directory, a FIFO,
// with or without a reader, a link) is refused at once: the door neither
// waits on it nor writes through it, and says so where the lines go instead.
TEST(SysopLogE2E_Socket, ALogFileThatCannotBeOpenedIsSaidWhereTheLinesGoInstead) {
  struct Case {
    const char* what;
    const char* reason;
  } const cases[] = {
      {"a directory", "Is a directory"},
      {"a FIFO", "not a regular file (a FIFO or a device)"},
      {"a FIFO someone reads", "not a regular file (a FIFO or a device)"},
      {"a link to the board user's file", "it is a symbolic link (name the file itself)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Ida", "Inetd", 2400));
    dir.write(".profile", "# the bbs user's\n");
    const std::string what = c.what;
    std::string log = (dir.path() / "ballotry.log").string();
    int reader = -1;
    if (what == "a directory") log = dir.path().string();
    if (what.rfind("a FIFO", 0) == 0) {
      ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    }
    if (what == "a FIFO someone reads") reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    if (what.rfind("a link", 0) == 0) {
      ASSERT_EQ(::symlink((dir.path() / ".profile").c_str(), log.c_str()), 0);
    }
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Standard error is a file of the board's here: the lines stay there.
    Door door(dir.path(), {"--log=" + log, "--console=/dev/ttyNONE"}, {{0, fds[0]}, {1, fds[0]}});
    ::close(fds[0]);
    Peer caller(fds[1]);
    caller.send(" ");
    ASSERT_TRUE(caller.read_until("Enter Command", 0, 5000)) << c.what << ": "
                                                             << visible(caller.got());
    caller.send("Q");
    EXPECT_EQ(door.wait_exit(), 10) << c.what;
    EXPECT_EQ(dir.read("stderr.txt"), "ballotry: cannot open the log file " + log + ": " +
                                          c.reason + "\nballotry: " + kFault + "\n")
        << c.what;
    EXPECT_EQ(dir.read(".profile"), "# the bbs user's\n") << c.what;
    if (reader >= 0) {
      char buf[64];
      EXPECT_LE(::read(reader, buf, sizeof buf), 0) << c.what;
      ::close(reader);
    }
  }
}
