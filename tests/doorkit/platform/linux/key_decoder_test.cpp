/*
 * Checks how a key decoder turns a terminal's byte stream into 16-bit key codes. Bytes go in one
 * at a time through `step`, which answers 0 until a byte completes a key. Since a lone Escape
 * looks like the start of a sequence, `timeout` settles what is still waiting once the input
 * stops. The table test gives each row a decoder of its own, while the time-out test keeps one
 * decoder throughout to watch its state between bytes.
 */
#include "doorkit/platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds bytes to a fresh decoder and lists the keys it gave; a trailing
// Escape still pending is timed out.
std::vector<std::uint16_t> keys(const std::string& bytes, bool time_out = true) {
  odp::KeyDecoder d;
  std::vector<std::uint16_t> out;
  // Unsigned, so that a byte such as 0x81 reaches the decoder as 129 and not as a negative number
  // where char is signed. A 0 means no key yet and is not listed.
  for (unsigned char b : bytes)
    if (std::uint16_t k = d.step(b)) out.push_back(k);
  // For "\x1b\x1b" the first byte gives 0, the second gives one 0x011B, and the other comes from
  // here.
  if (time_out)
    if (std::uint16_t k = d.timeout()) out.push_back(k);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::uint16_t> keys;
};

TEST(KeyDecoder_Sequences, TerminalSequencesBecomePcKeyCodes) {
  // A plain character is its own code; a key without one has its scan code in the high byte and 0
  // in the low, as 0x4800 for up. "\x1b" "c" is split because a hex escape would take the c as
  // another digit.
  const Case cases[] = {
      {"letter", "a", {'a'}},
      {"enter is CR", "\r", {13}},
      {"enter from a pipe", "\n", {13}},
      {"backspace", "\x08", {8}},
      {"DEL as backspace", "\x7f", {8}},
      {"Alt-H", "\x1bh", {0x2300}},
      {"Alt-H shifted", "\x1bH", {0x2300}},
      {"Alt-C", "\x1b" "c", {0x2E00}},
      {"Alt-D", "\x1b" "d", {0x2000}},
      {"Alt-J", "\x1bj", {0x2400}},
      {"Alt-K", "\x1bk", {0x2500}},
      {"Alt-L", "\x1bl", {0x2600}},
      {"Alt-N", "\x1bn", {0x3100}},
      {"F1 ss3", "\x1bOP", {0x3B00}},
      {"F4 ss3", "\x1bOS", {0x3E00}},
      {"F1 tilde", "\x1b[11~", {0x3B00}},
      {"F5 tilde", "\x1b[15~", {0x3F00}},
      {"F6 tilde", "\x1b[17~", {0x4000}},
      {"F9 tilde", "\x1b[20~", {0x4300}},
      {"F10 tilde", "\x1b[21~", {0x4400}},
      {"up", "\x1b[A", {0x4800}},
      {"down", "\x1b[B", {0x5000}},
      {"right", "\x1b[C", {0x4D00}},
      {"left", "\x1b[D", {0x4B00}},
      {"up, application mode", "\x1bOA", {0x4800}},
      {"ctrl-up is up", "\x1b[1;5A", {0x4800}},
      {"lone Escape", "\x1b", {0x011B}},
      {"two Escapes", "\x1b\x1b", {0x011B, 0x011B}},
      {"Escape ends a broken sequence", "\x1b[1\x1bh", {0x2300}},
      {"unknown sequence dropped", "\x1b[99~x", {'x'}},
      {"keys after a sequence", "\x1b[Aab", {0x4800, 'a', 'b'}},
      {"cp437 byte passes", "\x81", {0x81}},
      {"the Linux console's F1 to F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
      {"rxvt's shifted and controlled keys, then a letter",
       "\x1b[3$\x1b[2^\x1b[2@\x1b[11^\x1b[ax", {0x5300, 0x5200, 0x5200, 0x3B00, 0x4800, 'x'}},
      {"rxvt's controlled arrow", "\x1bOd", {0x4B00}},
      {"xterm's modified tilde key", "\x1b[15;2~", {0x3F00}},
      {"ctrl-left, old xterm", "\x1bO5D", {0x4B00}},
      {"a control breaks a sequence off and is a key", "\x1b[1\r", {13}},
      {"reports and control strings are no keys",
       "\x1b[?1;2c\x1b[>41;1c\x1b]11;rgb:0/0/0\x07\x1bP1$r0m\x1b\\\x1b[Iq", {'q'}},
      {"a mode report's $ is no rxvt key", "\x1b[?1;2$yq", {'q'}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys(c.bytes), c.keys) << c.name;
}

TEST(KeyDecoder_Sequences, WhatWaitsTimesOutAsTheEscapeKeyOrNothing) {
  odp::KeyDecoder d;
  EXPECT_EQ(d.step(27), 0);
  EXPECT_TRUE(d.escape_alone());
  // The rest of the sequence in a later read still completes it.
  EXPECT_EQ(d.step('['), 0);
  // Still waiting, but no longer for a bare Escape: a time-out now would give no Escape key.
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.escape_alone());
  EXPECT_EQ(d.step('D'), 0x4B00);
  EXPECT_FALSE(d.pending());
  // A sequence begun and never ended is given up at its time-out; the keys
  // after it are keys.
  EXPECT_EQ(d.step(27), 0);
  EXPECT_EQ(d.step(']'), 0);
  EXPECT_EQ(d.step('0'), 0);
  // An unfinished control string yields 0, where a lone Escape yields 0x011B.
  EXPECT_EQ(d.timeout(), 0);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.step('x'), 'x');
}

TEST(KeyDecoder_Sequences, LongParameterIsCapped) {
  // Fifty digits overflow even a 64-bit integer; the ~ must still end the sequence, so that only q
  // comes out.
  EXPECT_EQ(keys("\x1b[" + std::string(50, '9') + "~q"), std::vector<std::uint16_t>{'q'});
}

}  // namespace
