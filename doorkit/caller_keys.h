// The caller's bytes on their way to the key buffer. A terminal of today
// sends its cursor, editing and function keys, the start and end of a paste,
// and its answers to the door's questions as escape sequences: the terminal
// lexer cuts them out whole, so that none of their bytes reaches the door as
// typed text. An Escape that nothing follows in time is the Escape key; an
// Escape and a byte that starts no sequence (Alt and a key) are two keys.
//
// One byte at a time, so a sequence split across reads resumes where it
// stopped; the kernel keeps the clock, and says when the time is up.
#pragma once

#include <array>
#include <cstdint>

#include "doorkit/platform/terminal_lexer.h"

namespace odk {

class CallerKeys {
 public:
  // The keys a step lets through: none, one, or two (an Escape that turned
  // out not to start a sequence, then the byte after it).
  struct Keys {
    std::array<std::uint8_t, 2> key{};
    int count = 0;
  };
  static constexpr int kMostKeys = 2;

  [[nodiscard]] Keys step(std::uint8_t b) {
    // Mostly text: a key as it is, in a step short enough to stay inline.
    if (lexer_.text_now(b)) return {{b, 0}, 1};
    if (lexer_.begins_now(b)) return {};
    return step_inside(b);
  }
  // No byte came in time: a sequence begun is given up, and an Escape alone
  // is the Escape key.
  [[nodiscard]] Keys time_out();
  // A sequence (or a lone Escape) waits for its next byte.
  [[nodiscard]] bool pending() const { return lexer_.pending(); }
  // What waits is an Escape alone, which may yet be the Escape key.
  [[nodiscard]] bool escape_alone() const { return lexer_.escape_alone(); }
  // The most keys the next step or time-out can give.
  [[nodiscard]] int most_keys() const { return lexer_.pending() ? kMostKeys : 1; }
  // The keys typed so far are thrown away: a pending Escape is no key any
  // more, though what follows it is still taken as a sequence.
  void forget_keys() {
    if (lexer_.escape_alone()) escape_forgotten_ = true;
  }

 private:
  // The lexer's user for one step.
  struct Reader;
  [[nodiscard]] Keys step_inside(std::uint8_t b);

  odp::TerminalLexer lexer_;
  bool escape_forgotten_ = false;  // the Escape that waits was thrown away
};

}  // namespace odk
