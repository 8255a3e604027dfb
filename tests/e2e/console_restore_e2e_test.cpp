// The real door on a terminal in its ordinary (cooked) mode: however the
// session ends, the terminal the door put in raw mode gets its echo and its
// line editing back. A local session's console is the door's own terminal;
// a remote caller's line can be one too. (A console on another terminal
// and a serial line are given back too: line_console_test.cpp and
// line_serial_test.cpp.)
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <string>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::DoorOnPty;
using line_e2e::modes_of;
using testing_support::dorinfo;
using testing_support::TempDir;
using testing_support::visible;

namespace {

constexpr int kByCaller = 0;  // the session ends by the sysop's Q, not a signal

// A crash is handed on to what handled the signal before the door did: the
// system's default, or in a sanitizer build the sanitizer, whose report
// ends the process with 1.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSegvCode = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSegvCode = 1;
#else
constexpr int kSegvCode = -SIGSEGV;
#endif
#else
constexpr int kSegvCode = -SIGSEGV;
#endif

TEST(ConsoleE2E_Restore, EveryWayOutOfALocalSessionGivesTheTerminalItsModesBack) {
  struct Case {
    const char* way;
    int signal;  // sent at the menu, kByCaller for Q
    int code;    // the door's exit code, or -signal when the signal ended it
  } const cases[] = {
      {"the sysop's Q", kByCaller, 10},
      {"SIGTERM at the menu", SIGTERM, 1},
      {"SIGHUP at the menu", SIGHUP, 1},
      {"SIGABRT, as abort() raises it", SIGABRT, -SIGABRT},
      {"SIGSEGV, as a crash raises it", SIGSEGV, kSegvCode},
      {"SIGSYS, as a forbidden system call raises it", SIGSYS, -SIGSYS},
      {"SIGTRAP, as a breakpoint raises it", SIGTRAP, -SIGTRAP},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Vera", "Local", 0));
    DoorOnPty on(dir.path(), {});
    ASSERT_TRUE(on.peer.read_until("Enter Command")) << c.way << visible(on.peer.got());
    EXPECT_EQ(modes_of(on.slave).local & (ECHO | ICANON), 0u) << c.way;
    if (c.signal == kByCaller) on.peer.send("Q");
    else ::kill(on.door.pid(), c.signal);
    EXPECT_EQ(on.door.wait_exit(), c.code) << c.way;
    EXPECT_EQ(modes_of(on.slave), on.before) << c.way;
  }
}

// Until the kernel first asks whether a stop came, a stop signal ends the
// door at once by the signal, as it would a program without handlers, and
// the terminal is given back first. The door asks its caller's terminal what
// it is before that (--charset=auto), waiting up to half a second for an
// answer; the signal comes while it waits. A run whose signal came too late
// (the door erased the question and went on to the menu) is tried again.
TEST(ConsoleE2E_Restore, AStopBeforeTheKernelListensEndsTheDoorByItWithTheLineRestored) {
  const std::string probe = "\r\xc3\xa9\x1b[6n";
  const std::string erase = "\r        \r";
  for (int sig : {SIGHUP, SIGTERM, SIGUSR1}) {
    int code = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      TempDir dir;
      dir.write("DORINFO1.DEF", dorinfo("Pat", "Probe", 2400, false));
      DoorOnPty on(dir.path(), {"--charset=auto"});
      ASSERT_TRUE(on.peer.read_until(probe)) << sig << visible(on.peer.got());
      EXPECT_EQ(modes_of(on.slave).local & (ECHO | ICANON), 0u) << "the line is raw";
      ::kill(on.door.pid(), sig);
      code = on.door.wait_exit();
      on.peer.settle(50);
      bool too_late = on.peer.got().find(probe + erase) != std::string::npos;
      if (!too_late || code == -sig) {
        EXPECT_EQ(modes_of(on.slave), on.before) << sig;
        break;
      }
    }
    EXPECT_EQ(code, -sig);
  }
}

}  // namespace
