#include "doorkit/platform/linux/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/doorkit/platform/linux/fd_helpers.h"

namespace {

using platform_test::put;

// Stops when no whole key is ready; an unfinished sequence stays in the keyboard for the next
// call.
std::vector<std::uint16_t> take(odp::TerminalKeyboard& k) {
  std::vector<std::uint16_t> out;
  while (k.key_waiting()) out.push_back(k.get_key());
  return out;
}

TEST(TerminalKeyboard_Keys, SequenceSplitAcrossReadsIsOneKey) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  odp::TerminalKeyboard k;
  k.attach(fds[0]);
  put(fds[1], "a\x1b[2");
  EXPECT_EQ(take(k), std::vector<std::uint16_t>{'a'});
  put(fds[1], "0~");
  EXPECT_EQ(take(k), std::vector<std::uint16_t>{0x4300});  // F9
  ::close(fds[0]);
  ::close(fds[1]);
}

// An Escape alone is the Escape key once its time is up; a sequence begun
// and never ended (a control string: the sysop's Alt+Shift+P starts one) is
// given up then, and holds the keys typed after it no longer.
TEST(TerminalKeyboard_Keys, WhatWaitsTimesOutAfterTheEscapesTime) {
  struct Case {
    const char* bytes;
    std::vector<std::uint16_t> keys;
  } const cases[] = {{"\x1b", {0x011B}}, {"\x1bPa", {}}};
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    odp::TerminalKeyboard k;
    k.attach(fds[0]);
    put(fds[1], c.bytes);
    EXPECT_FALSE(k.key_waiting());
    EXPECT_GT(k.escape_ms_left(), 0);
    ::usleep((odp::TerminalKeyboard::kEscapeMs + 30) * 1000);
    EXPECT_EQ(take(k), c.keys);
    EXPECT_EQ(k.escape_ms_left(), -1);
    put(fds[1], "b");
    EXPECT_EQ(take(k), std::vector<std::uint16_t>{'b'});
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(TerminalKeyboard_Keys, EndOfInputStopsTheWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  odp::TerminalKeyboard k;
  k.attach(fds[0]);
  put(fds[1], "q\x1b");
  ::close(fds[1]);
  // The Escape cannot be followed by anything now: it is a key at once.
  EXPECT_EQ(take(k), (std::vector<std::uint16_t>{'q', 0x011B}));
  // With no descriptor to wait on, a caller cannot spin on one that stays readable at its end.
  EXPECT_EQ(k.wait_fd(), -1);
  ::close(fds[0]);
}

}  // namespace
