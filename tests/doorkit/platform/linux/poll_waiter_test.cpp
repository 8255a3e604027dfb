#include "doorkit/platform/linux/poll_waiter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "doorkit/platform/linux/fd_line.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/linux/terminal_keyboard.h"
#include "doorkit/platform/platform.h"
#include "tests/doorkit/platform/linux/fd_helpers.h"
#include "tests/support/linux_platform_scope.h"

namespace {

using platform_test::cpu_seconds;
using platform_test::Pair;
using platform_test::put;
using platform_test::seconds_now;
using testing_support::LinuxPlatformScope;

// The Linux clock and waiter with a line on a socket pair, as the platform.
struct PollWaiter_Waiting : ::testing::Test {
  odp::MonotonicClock clock;
  odp::PollWaiter waiter;
  odp::FdLine line;
  Pair pair;
  void SetUp() override {
    line.configure(pair.a, pair.a, false, odp::Charset::cp437);
    ASSERT_TRUE(line.init(0));
    odp::platform = odp::Platform{};
    odp::platform.clock = &clock;
    odp::platform.waiter = &waiter;
    odp::platform.line = &line;
  }
  void TearDown() override { odp::platform = odp::Platform{}; }
  // Seconds that wait_until(now + ticks) took.
  double wait(odp::Ticks ticks) {
    double start = seconds_now();
    waiter.wait_until(clock.now() + ticks);
    return seconds_now() - start;
  }
};

TEST_F(PollWaiter_Waiting, BlocksUntilTheDeadlineWithoutCpu) {
  double cpu = cpu_seconds();
  double took = wait(18);  // about one second
  EXPECT_GT(took, 0.9);
  EXPECT_LT(took, 2.0);
  // A waiter that spun would burn most of the second.
  EXPECT_LT(cpu_seconds() - cpu, 0.05);
}

TEST_F(PollWaiter_Waiting, PassedDeadlineReturnsAtOnce) { EXPECT_LT(wait(-5), 0.01); }

TEST_F(PollWaiter_Waiting, CallerByteEndsTheWait) {
  std::thread t([&] {
    ::usleep(200 * 1000);
    put(pair.b, "V");
  });
  double took = wait(182);
  t.join();
  EXPECT_GT(took, 0.15);
  EXPECT_LT(took, 1.0);
  EXPECT_TRUE(line.status().rx_ready);
}

TEST_F(PollWaiter_Waiting, BufferedInputReturnsAtOnce) {
  put(pair.b, "ab");
  ASSERT_TRUE(line.status().rx_ready);
  (void)line.receive();  // "b" waits, decoded, with nothing left on the socket
  EXPECT_LT(wait(182), 0.01);
}

TEST_F(PollWaiter_Waiting, AKitWithNoRoomForKeysWaitsOutItsDeadlineDespiteTheLine) {
  // The caller typed ahead: bytes wait both in the line and on the socket.
  put(pair.b, "abcdef");
  ASSERT_TRUE(line.status().rx_ready);
  (void)line.receive();
  put(pair.b, "more");
  double cpu = cpu_seconds();
  double start = seconds_now();
  waiter.wait_until_ignoring_line(clock.now() + 9);  // about half a second
  double took = seconds_now() - start;
  EXPECT_GT(took, 0.4);
  EXPECT_LT(took, 1.5);
  EXPECT_LT(cpu_seconds() - cpu, 0.05);
}

TEST_F(PollWaiter_Waiting, PendingEscapeOnTheKeyboardWakesTheWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  odp::TerminalKeyboard keys;
  keys.attach(fds[0]);
  odp::platform.keyboard = &keys;
  put(fds[1], "\x1b");
  EXPECT_FALSE(keys.key_waiting());
  double took = wait(182);
  EXPECT_LT(took, 0.5);
  EXPECT_TRUE(keys.key_waiting());
  EXPECT_EQ(keys.get_key(), 0x011B);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A keyboard of any kind, and a clock of any kind, are asked through the
// seams: one with keys of its own waiting, or an Escape due soon, or a clock
// that puts the deadline near, ends the wait as a terminal keyboard does.
TEST_F(PollWaiter_Waiting, AnyKeyboardOrClockIsAskedThroughItsSeam) {
  struct Keys final : odp::Keyboard {
    bool key_waiting() override { return buffered; }
    std::uint16_t get_key() override { return 'k'; }
    bool keys_buffered() const override { return buffered; }
    long escape_ms_left() const override { return escape_ms; }
    bool buffered = false;
    long escape_ms = -1;
  } keys;
  struct NearClock final : odp::Clock {
    odp::Ticks now() override { return 0; }
    long ms_until(odp::Ticks) override { return 100; }
  } near;
  odp::platform.keyboard = &keys;
  keys.buffered = true;
  EXPECT_LT(wait(182), 0.01);
  keys.buffered = false;
  keys.escape_ms = 100;
  double took = wait(182);
  EXPECT_GT(took, 0.05);
  EXPECT_LT(took, 0.5);
  keys.escape_ms = -1;
  odp::platform.clock = &near;
  took = wait(182);
  EXPECT_GT(took, 0.05);
  EXPECT_LT(took, 0.5);
}

TEST_F(PollWaiter_Waiting, StopSignalEndsTheWaitAndIsReported) {
  LinuxPlatformScope handlers;  // takes them out again
  odp::install_signal_handlers();
  ASSERT_FALSE(odp::stop_requested());  // the kernel listens from here on
  pid_t self = ::getpid();
  std::thread t([self] {
    ::usleep(200 * 1000);
    ::kill(self, SIGTERM);
  });
  double took = wait(182);
  t.join();
  EXPECT_LT(took, 1.0);
  EXPECT_TRUE(odp::stop_requested());
}

// A stop before the kernel listens ends the process with the signal: see
// tests/e2e/console_restore_e2e_test.cpp, which sends it to the real door.

}  // namespace
