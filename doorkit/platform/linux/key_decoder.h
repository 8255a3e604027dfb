// Turns the bytes a terminal sends for keys into PC key codes (scan code
// high, character low), one byte at a time, so that a sequence split across
// reads resumes where it stopped.
#pragma once

#include <cstdint>

namespace odp {

constexpr std::uint16_t kKeyEscape = 0x011B;

class KeyDecoder {
 public:
  // Takes one byte; returns the key it completes, or 0 while a sequence is
  // still open (or when the byte is part of a sequence that means nothing).
  [[nodiscard]] std::uint16_t step(std::uint8_t b);
  // True while an Escape waits to learn whether a sequence follows it.
  [[nodiscard]] bool escape_pending() const { return state_ == State::escape; }
  // Called when no byte followed an Escape in time: the Escape was a key of
  // its own. Returns it (0 when nothing was pending).
  [[nodiscard]] std::uint16_t timeout();

 private:
  enum class State { ground, escape, csi, ss3 };
  [[nodiscard]] std::uint16_t ground(std::uint8_t b) const;
  [[nodiscard]] std::uint16_t csi_final(std::uint8_t b) const;
  static constexpr int kMaxParam = 9999;
  State state_ = State::ground;
  int param_ = -1;  // first numeric parameter of a CSI sequence, -1 missing
  bool more_params_ = false;
};

}  // namespace odp
