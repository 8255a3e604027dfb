/*
 * Checks which parts of a console the Linux platform attaches for a session, and how it runs a
 * shell from there. The tests put a pseudo-terminal or a pipe in place of standard input and
 * output, install the platform with chosen options, and call the open_console it left in the
 * global odp::platform. The order matters: installing decides whether there is an opener at all,
 * and opening sets the presenter and keyboard that the tests read back. The shell tests also set
 * environment variables, and one reads what reached the terminal's master side.
 */
#include "doorkit/platform/linux/console.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/platform/linux/linux_platform.h"
#include "doorkit/platform/linux/shell.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/linux_platform_scope.h"

namespace {

using platform_test::drain;
using platform_test::Pty;
using platform_test::put;
using testing_support::LinuxPlatformScope;

// Bits of the console the platform attached.
enum : int { kPresenter = 1, kKeyboard = 2 };

int console_bits() {
  return (odp::platform.presenter != nullptr ? kPresenter : 0) |
         (odp::platform.keyboard != nullptr ? kKeyboard : 0);
}

// Opens the console with standard input and output on in and out; returns
// what it got.
int console_with(int in, int out, bool local, odp::ConsoleKind kind, const char* path = "") {
  LinuxPlatformScope on(in, out);
  odp::LinuxOptions o;
  o.console = kind;
  std::snprintf(o.console_path, sizeof o.console_path, "%s", path);
  odp::install_linux_platform(o);
  // 100 lies outside the possible bits (0 to 3), so a missing opener is not mistaken for a
  // headless console, which gives 0.
  if (odp::platform.open_console == nullptr) return 100;
  odp::platform.open_console(local);
  // The bits are worked out before the scope's destructor runs, while the console is still
  // attached.
  return console_bits();
}

// Keys and picture are decided apart: a local session on pipes still gets a keyboard, but no
// presenter without a terminal to draw on. A remote session gets neither from standard input and
// output, even when a tty console is asked for, and needs another terminal named by its path.
TEST(Console_Linux, WhereTheConsoleGoes) {
  Pty tty, other;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  using K = odp::ConsoleKind;
  struct Case {
    const char* name;
    int in, out;
    bool local;
    K kind;
    std::string path;
    int bits;
  } const cases[] = {
      {"local session on a terminal", tty.slave, tty.slave, true, K::automatic, "",
       kPresenter | kKeyboard},
      {"local, output not a terminal: keys only", pipe_fds[0], pipe_fds[1], true, K::automatic,
       "", kKeyboard},
      {"remote session: headless", tty.slave, tty.slave, false, K::automatic, "", 0},
      {"remote, tty while the caller is on stdio", tty.slave, tty.slave, false, K::tty, "", 0},
      {"none", tty.slave, tty.slave, true, K::none, "", 0},
      {"another terminal", pipe_fds[0], pipe_fds[1], false, K::device, other.slave_path,
       kPresenter | kKeyboard},
      {"not a terminal", pipe_fds[0], pipe_fds[1], false, K::device, "/dev/null", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console_with(c.in, c.out, c.local, c.kind, c.path.c_str()), c.bits) << c.name;
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(Console_Linux, TtyConsoleBesideAnFdLine) {
  Pty tty;
  LinuxPlatformScope on(tty.slave, tty.slave);
  odp::LinuxOptions o;
  // With the line on descriptors of its own, standard input and output are free, so the tty
  // console refused to a remote session in the table above is granted here.
  o.line = odp::LineKind::fds;
  o.line_in = o.line_out = 5;
  o.console = odp::ConsoleKind::tty;
  odp::install_linux_platform(o);
  odp::platform.open_console(false);
  EXPECT_EQ(console_bits(), kPresenter | kKeyboard);
}

TEST(Console_Linux, FakesAreLeftAlone) {
  LinuxPlatformScope on;
  // The pointer is only compared, never used as a keyboard. Setting it before the install is what
  // keeps open_console null, while the clock and the stop check are still filled in.
  odp::Keyboard* fake = reinterpret_cast<odp::Keyboard*>(&odp::platform);  // any non-null
  odp::platform.keyboard = fake;
  odp::install_linux_platform({});
  EXPECT_EQ(odp::platform.open_console, nullptr);
  EXPECT_EQ(odp::platform.keyboard, fake);
  EXPECT_NE(odp::platform.clock, nullptr);
  EXPECT_NE(odp::platform.stop_requested, nullptr);
}

// How each way out of a session restores the terminal is checked on the
// real door (tests/e2e/console_restore_e2e_test.cpp): those ways end the
// process.

TEST(Shell_Linux, InterpreterIsComspecThenShell) {
  // Both variables are set first and then removed one at a time, so each step shows what the next
  // choice is, down to null when neither is left.
  LinuxPlatformScope on;
  ::setenv("COMSPEC", "/bin/dash", 1);
  ::setenv("SHELL", "/bin/bash", 1);
  EXPECT_STREQ(odp::shell_command(), "/bin/dash");
  ::unsetenv("COMSPEC");
  EXPECT_STREQ(odp::shell_command(), "/bin/bash");
  ::unsetenv("SHELL");
  EXPECT_EQ(odp::shell_command(), nullptr);
}

TEST(Shell_Linux, RunsInTheNormalModeAndRedrawsAfter) {
  Pty t;
  char script[] = "/tmp/ballotry-shell-XXXXXX";
  // mkstemp gives a file without execute permission, hence the chmod below. The descriptor has to
  // be closed before the shell runs, because Linux refuses to execute a file that is open for
  // writing.
  int fd = ::mkstemp(script);
  ASSERT_GE(fd, 0);
  // Reports whether the terminal echoes while the shell runs.
  put(fd, "#!/bin/sh\nstty -a | grep -q -- ' -echo ' && echo RAW || echo COOKED\n");
  ::close(fd);
  ::chmod(script, 0700);
  {
    LinuxPlatformScope on(t.slave, t.slave);
    ::setenv("COMSPEC", script, 1);
    odp::install_linux_platform({});
    odp::platform.open_console(true);
    // Text is put on the screen before the shell starts, so that there is something to find in the
    // redraw.
    odp::screen.cputs("Door");
    odp::flush_all();
    EXPECT_TRUE(odp::platform.run_shell());
    termios now{};
    ::tcgetattr(0, &now);
    EXPECT_EQ(now.c_lflag & ECHO, 0u);  // raw again for the door
  }
  std::string shown = drain(t.master, 100);
  ::unlink(script);
  // Door was also sent before the shell ran, so the searches below start at the script's output
  // and count only what was drawn after it.
  std::size_t ran = shown.find("COOKED");
  ASSERT_NE(ran, std::string::npos) << shown;
  // After the shell the door's screen is drawn again.
  EXPECT_NE(shown.find("\x1b[2J", ran), std::string::npos);
  EXPECT_NE(shown.find("Door", ran), std::string::npos);
}

// Each half lacks one thing: the first names a shell but has no console, the second has a terminal
// but no shell named. The inner block ends the first scope before the second begins.
TEST(Shell_Linux, NoShellWhenHeadlessOrUnnamed) {
  {
    LinuxPlatformScope on;
    ::setenv("COMSPEC", "/bin/sh", 1);
    odp::LinuxOptions o;
    o.console = odp::ConsoleKind::none;
    odp::install_linux_platform(o);
    odp::platform.open_console(true);
    EXPECT_FALSE(odp::platform.run_shell());
  }
  Pty t;
  LinuxPlatformScope on(t.slave, t.slave);
  ::unsetenv("COMSPEC");
  ::unsetenv("SHELL");
  odp::install_linux_platform({});
  odp::platform.open_console(true);
  EXPECT_FALSE(odp::platform.run_shell());
}

}  // namespace
