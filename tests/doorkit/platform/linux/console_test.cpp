#include "doorkit/platform/linux/console.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "doorkit/platform/linux/linux_platform.h"
#include "doorkit/platform/linux/shell.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"

namespace {

using platform_test::drain;
using platform_test::in_child;
using platform_test::Pty;
using platform_test::put;

// Bits of the console a child process found, as its exit code.
enum : int { kPresenter = 1, kKeyboard = 2 };

int console_bits() {
  return (odp::platform.presenter != nullptr ? kPresenter : 0) |
         (odp::platform.keyboard != nullptr ? kKeyboard : 0);
}

// Opens the console in a child whose standard input and output are in and
// out; returns what it got.
int console_with(int in, int out, bool local, odp::ConsoleKind kind, const char* path = "") {
  return in_child([&] {
    ::dup2(in, 0);
    ::dup2(out, 1);
    odp::LinuxOptions o;
    o.console = kind;
    std::snprintf(o.console_path, sizeof o.console_path, "%s", path);
    odp::install_linux_platform(o);
    if (odp::platform.open_console == nullptr) return 100;
    odp::platform.open_console(local);
    return console_bits();
  });
}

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
  int bits = in_child([&] {
    ::dup2(tty.slave, 0);
    ::dup2(tty.slave, 1);
    odp::LinuxOptions o;
    o.line = odp::LineKind::fds;
    o.line_in = o.line_out = 5;
    o.console = odp::ConsoleKind::tty;
    odp::install_linux_platform(o);
    odp::platform.open_console(false);
    return console_bits();
  });
  EXPECT_EQ(bits, kPresenter | kKeyboard);
}

TEST(Console_Linux, FakesAreLeftAlone) {
  int code = in_child([] {
    odp::Keyboard* fake = reinterpret_cast<odp::Keyboard*>(&odp::platform);  // any non-null
    odp::platform.keyboard = fake;
    odp::install_linux_platform({});
    return odp::platform.open_console == nullptr && odp::platform.keyboard == fake &&
                   odp::platform.clock != nullptr && odp::platform.stop_requested != nullptr
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
}

// Runs a local session's console on a pseudo-terminal in a child that ends
// as end(); gives the child's exit code and what reached the terminal.
struct Ended {
  int code;
  std::string shown;
  bool echo_back;  // the terminal's echo was on again afterwards
};

Ended run_console(void (*end)()) {
  Pty t;
  Ended e{};
  e.code = in_child([&] {
    ::dup2(t.slave, 0);
    ::dup2(t.slave, 1);
    odp::install_linux_platform({});
    odp::platform.open_console(true);
    odp::screen.gotoxy(1, 1);
    odp::screen.cputs("Ballotry");
    odp::flush_all();
    end();
    return 99;
  });
  e.shown = drain(t.master, 50);
  termios after{};
  ::tcgetattr(t.slave, &after);
  e.echo_back = (after.c_lflag & ECHO) != 0 && (after.c_lflag & ICANON) != 0;
  return e;
}

TEST(Console_Linux, EveryWayOutRestoresTheTerminal) {
  Ended normal = run_console([] { odp::platform.end_process(10); });
  EXPECT_EQ(normal.code, 10);
  EXPECT_NE(normal.shown.find("Ballotry"), std::string::npos);
  EXPECT_TRUE(normal.echo_back);

  Ended fatal = run_console([] { ::abort(); });
  EXPECT_EQ(fatal.code, 128 + SIGABRT);
  EXPECT_TRUE(fatal.echo_back);

  Ended killed = run_console([] { ::raise(SIGTERM); });
  EXPECT_EQ(killed.code, 128 + SIGTERM);
  EXPECT_TRUE(killed.echo_back);

  Ended exited = run_console([] { std::exit(3); });
  EXPECT_EQ(exited.code, 3);
  EXPECT_TRUE(exited.echo_back);
}

TEST(Shell_Linux, InterpreterIsComspecThenShell) {
  EXPECT_EQ(in_child([] {
              ::setenv("COMSPEC", "/bin/dash", 1);
              ::setenv("SHELL", "/bin/bash", 1);
              return std::string(odp::shell_command()) == "/bin/dash" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(in_child([] {
              ::unsetenv("COMSPEC");
              ::setenv("SHELL", "/bin/bash", 1);
              return std::string(odp::shell_command()) == "/bin/bash" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(in_child([] {
              ::unsetenv("COMSPEC");
              ::unsetenv("SHELL");
              return odp::shell_command() == nullptr ? 0 : 1;
            }),
            0);
}

TEST(Shell_Linux, RunsInTheNormalModeAndRedrawsAfter) {
  Pty t;
  char script[] = "/tmp/ballotry-shell-XXXXXX";
  int fd = ::mkstemp(script);
  ASSERT_GE(fd, 0);
  // Reports whether the terminal echoes while the shell runs.
  put(fd, "#!/bin/sh\nstty -a | grep -q -- ' -echo ' && echo RAW || echo COOKED\n");
  ::close(fd);
  ::chmod(script, 0700);
  int code = in_child([&] {
    ::dup2(t.slave, 0);
    ::dup2(t.slave, 1);
    ::setenv("COMSPEC", script, 1);
    odp::install_linux_platform({});
    odp::platform.open_console(true);
    odp::screen.cputs("Door");
    odp::flush_all();
    bool ran = odp::platform.run_shell();
    termios now{};
    ::tcgetattr(0, &now);
    return ran && (now.c_lflag & ECHO) == 0 ? 0 : 1;
  });
  std::string shown = drain(t.master, 100);
  ::unlink(script);
  EXPECT_EQ(code, 0);
  std::size_t ran = shown.find("COOKED");
  ASSERT_NE(ran, std::string::npos) << shown;
  // After the shell the door's screen is drawn again.
  EXPECT_NE(shown.find("\x1b[2J", ran), std::string::npos);
  EXPECT_NE(shown.find("Door", ran), std::string::npos);
}

TEST(Shell_Linux, NoShellWhenHeadlessOrUnnamed) {
  EXPECT_EQ(in_child([] {
              ::setenv("COMSPEC", "/bin/sh", 1);
              odp::LinuxOptions o;
              o.console = odp::ConsoleKind::none;
              odp::install_linux_platform(o);
              odp::platform.open_console(true);
              return odp::platform.run_shell() ? 1 : 0;
            }),
            0);
  Pty t;
  EXPECT_EQ(in_child([&] {
              ::dup2(t.slave, 0);
              ::dup2(t.slave, 1);
              ::unsetenv("COMSPEC");
              ::unsetenv("SHELL");
              odp::install_linux_platform({});
              odp::platform.open_console(true);
              return odp::platform.run_shell() ? 1 : 0;
            }),
            0);
}

}  // namespace
