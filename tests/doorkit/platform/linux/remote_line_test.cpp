// Which lines are the caller's own, whatever a drop file says: a connection,
// a terminal that is not the console, a line named on the command line; a
// pipe or the console's own terminal is a local session's.
#include "doorkit/platform/linux/remote_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "doorkit/platform/linux/linux_platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/linux_platform_scope.h"

namespace {

// Whether the line is the caller's own with standard input and output on
// in and out and the options given; what names it.
std::pair<bool, std::string> remote(int in, int out, odp::LinuxOptions options) {
  testing_support::LinuxPlatformScope scope(in, out);
  odp::install_linux_platform(options);
  char what[128] = "";
  bool is = odp::line_is_remote(what, sizeof what);
  return {is, what};
}

}  // namespace

TEST(LinuxPlatform_RemoteLine, ConnectionsOtherTerminalsAndNamedLines) {
  platform_test::Pair socket;
  platform_test::Pty pty, other;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  odp::LinuxOptions plain;
  odp::LinuxOptions no_console = plain;
  no_console.console = odp::ConsoleKind::none;
  odp::LinuxOptions other_console = plain;
  other_console.console = odp::ConsoleKind::device;
  std::snprintf(other_console.console_path, sizeof other_console.console_path, "%s",
                other.slave_path.c_str());
  odp::LinuxOptions same_console = other_console;
  std::snprintf(same_console.console_path, sizeof same_console.console_path, "%s",
                pty.slave_path.c_str());
  odp::LinuxOptions named = plain;
  named.line_given = true;
  odp::LinuxOptions telnet = plain;
  telnet.telnet = true;

  struct Case {
    const char* what;
    int in, out;
    const odp::LinuxOptions* options;
    bool remote;
    const char* named;
  } const cases[] = {
      {"a socket", socket.a, socket.a, &plain, true, "a network connection on descriptor 0"},
      {"a pipe", pipe_fds[0], pipe_fds[1], &plain, false, ""},
      {"the console's terminal", pty.slave, pty.slave, &plain, false, ""},
      {"the console named as this terminal", pty.slave, pty.slave, &same_console, false, ""},
      {"a terminal, the console elsewhere", pty.slave, pty.slave, &other_console, true,
       "the terminal on descriptor 0, not the console"},
      {"a terminal, no console", pty.slave, pty.slave, &no_console, true,
       "the terminal on descriptor 0 (--console=none)"},
      {"a pipe named with --line", pipe_fds[0], pipe_fds[1], &named, true,
       "the line named on the command line (--line)"},
      {"a pipe with --telnet", pipe_fds[0], pipe_fds[1], &telnet, true,
       "the line named on the command line (--telnet)"},
  };
  for (const auto& c : cases) {
    auto [is, what] = remote(c.in, c.out, *c.options);
    EXPECT_EQ(is, c.remote) << c.what;
    EXPECT_EQ(what.substr(0, std::string(c.named).size()), c.named) << c.what << ": " << what;
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}
