#include "doorkit/platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>

#include <array>
#include <string>
#include <vector>

#include "doorkit/platform/linux/console.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/linux_platform_scope.h"

namespace {

using platform_test::Pty;
using testing_support::LinuxPlatformScope;

// What each signal does now: its handler and the flags that change how it
// runs (the kernel's own restorer flag, which glibc adds to every handler it
// sets, says nothing of that).
std::vector<std::pair<void*, int>> dispositions() {
  std::vector<std::pair<void*, int>> now;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    struct sigaction a{};
    ::sigaction(sig, nullptr, &a);
    constexpr int kHow = SA_RESTART | SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
    now.emplace_back(reinterpret_cast<void*>(a.sa_handler), a.sa_flags & kHow);
  }
  return now;
}

tcflag_t local_modes(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  return t.c_lflag;
}

// Names the platform's pieces that are still set.
std::string pieces_left(const odp::Platform& p) {
  std::string left;
  auto note = [&](const char* name, bool set) {
    if (set) left += std::string(left.empty() ? "" : " ") + name;
  };
  note("line", p.line != nullptr);
  note("keyboard", p.keyboard != nullptr);
  note("presenter", p.presenter != nullptr);
  note("clock", p.clock != nullptr);
  note("waiter", p.waiter != nullptr);
  note("files", p.files != nullptr);
  note("open_console", p.open_console != nullptr);
  note("drop_file_line", p.drop_file_line != nullptr);
  note("report_line_failure", p.report_line_failure != nullptr);
  note("caller_modes", p.caller_modes != nullptr);
  note("probe_terminal", p.probe_terminal != nullptr);
  note("end_process", p.end_process != nullptr);
  note("run_shell", p.run_shell != nullptr);
  note("stop_requested", p.stop_requested != nullptr);
  note("output_blocked", p.output_blocked != nullptr);
  note("caller_from_line", p.caller_from_line != nullptr);
  note("line_is_remote", p.line_is_remote != nullptr);
  note("write_log", p.write_log != nullptr);
  return left;
}

// A remote session as the door runs it: the caller's line on standard
// input and output (a terminal), the sysop's console on another terminal,
// and a stop signal that came.
TEST(LinuxPlatform_Uninstall, PutsBackWhatTheInstallTook) {
  Pty line, console;
  const auto signals_before = dispositions();
  const tcflag_t line_before = local_modes(line.slave);
  const tcflag_t console_before = local_modes(console.slave);
  LinuxPlatformScope on(line.slave, line.slave);
  odp::platform = odp::Platform{};

  odp::LinuxOptions o;
  o.console = odp::ConsoleKind::device;
  std::snprintf(o.console_path, sizeof o.console_path, "%s", console.slave_path.c_str());
  o.charset = odp::Charset::utf8;
  o.charset_auto = true;
  odp::install_linux_platform(o);
  ASSERT_NE(odp::platform.line, nullptr);
  ASSERT_TRUE(odp::platform.line->init(0));
  odp::platform.open_console(false);
  const int console_fd = odp::console_in_fd();
  const int wake_fd = odp::signal_wake_fd();
  ASSERT_GE(console_fd, 0);
  ASSERT_GE(wake_fd, 0);
  EXPECT_EQ(local_modes(line.slave) & (ECHO | ICANON), 0u);
  EXPECT_EQ(local_modes(console.slave) & (ECHO | ICANON), 0u);
  EXPECT_NE(dispositions(), signals_before);
  EXPECT_FALSE(odp::stop_requested());  // the kernel listens
  ::raise(SIGTERM);
  ASSERT_TRUE(odp::stop_requested_raw());

  odp::uninstall_linux_platform();
  EXPECT_EQ(pieces_left(odp::platform), "");
  EXPECT_EQ(local_modes(line.slave), line_before);
  EXPECT_EQ(local_modes(console.slave), console_before);
  EXPECT_EQ(::fcntl(console_fd, F_GETFD), -1) << "the console's terminal is still open";
  EXPECT_EQ(::fcntl(wake_fd, F_GETFD), -1) << "the wake descriptor is still open";
  EXPECT_EQ(odp::signal_wake_fd(), -1);
  EXPECT_EQ(dispositions(), signals_before);
  EXPECT_FALSE(odp::stop_requested_raw());
  EXPECT_FALSE(odp::linux_options.charset_auto);
  EXPECT_EQ(odp::linux_options.console, odp::ConsoleKind::automatic);

  // Installed again, it takes everything afresh, and a second uninstall
  // (the scope's) finds nothing left to put back.
  odp::install_linux_platform({});
  EXPECT_GE(odp::signal_wake_fd(), 0);
  EXPECT_NE(dispositions(), signals_before);
  EXPECT_FALSE(odp::stop_requested_raw());
  odp::uninstall_linux_platform();
  EXPECT_EQ(dispositions(), signals_before);
}

TEST(LinuxPlatform_Uninstall, LeavesATestsFakesInPlace) {
  LinuxPlatformScope on;
  odp::platform = odp::Platform{};
  odp::Keyboard* fake = reinterpret_cast<odp::Keyboard*>(&odp::platform);  // any non-null
  odp::platform.keyboard = fake;
  odp::install_linux_platform({});
  odp::uninstall_linux_platform();
  EXPECT_EQ(odp::platform.keyboard, fake);
  EXPECT_EQ(pieces_left(odp::platform), "keyboard");
}

}  // namespace
