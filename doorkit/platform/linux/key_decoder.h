// Turns the bytes a terminal sends for keys into PC key codes (scan code
// high, character low), one byte at a time, so that a sequence split across
// reads resumes where it stopped: the terminal lexer cuts the bytes into
// keys and sequences, and this reads what each means on a PC keyboard.
#pragma once

#include <cstdint>

#include "doorkit/platform/terminal_lexer.h"

namespace odp {

constexpr std::uint16_t kKeyEscape = 0x011B;

class KeyDecoder {
 public:
  // Takes one byte; returns the key it completes, or 0 while a sequence is
  // still open (or when the byte ends a sequence that means no key).
  [[nodiscard]] std::uint16_t step(std::uint8_t b);
  // True while an Escape, or a sequence it began, waits for its next byte.
  [[nodiscard]] bool pending() const { return lexer_.pending(); }
  // True while what waits is an Escape alone, which a time-out makes a key.
  [[nodiscard]] bool escape_alone() const { return lexer_.escape_alone(); }
  // Called when no byte came in time: an Escape alone was a key of its own,
  // a sequence begun is given up. Returns the Escape key, or 0.
  [[nodiscard]] std::uint16_t timeout();

 private:
  friend class TerminalLexer;
  // The lexer's calls.
  void text(std::uint8_t b);
  void sequence(const TerminalSequence& s);
  void lone_escape() { key_ = kKeyEscape; }
  void broken_off() {}

  TerminalLexer lexer_;
  std::uint16_t key_ = 0;  // the key the step under way completes
};

}  // namespace odp
