// The ANSI side of the local emulator: escape sequences for cursor moves,
// erasing, colours and saving the cursor, read one byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/emulator/effects.h"

namespace odk::emu {

// The attribute that colour parameters turn attr into.
[[nodiscard]] std::uint8_t apply_colours(std::uint8_t attr, std::span<const std::uint8_t> params);

class AnsiParser {
 public:
  enum class State : std::uint8_t { plain, escape, sequence };

  // The escape code that starts a sequence.
  static constexpr std::uint8_t kEscape = 27;
  // Parameter value standing for an empty parameter.
  static constexpr std::uint8_t kEmpty = 255;
  static constexpr int kMaxDigits = 3;
  static constexpr int kMaxParams = 10;

  // True when the byte is this side's: inside a sequence, or an escape code
  // that starts one while no AVATAR command is collecting its bytes.
  [[nodiscard]] bool takes(std::uint8_t c, bool avatar_idle) const {
    return state_ != State::plain || (c == kEscape && avatar_idle);
  }
  // The same as step for an escape code and then "[", while plain.
  void open_sequence() {
    num_digits_ = 0;
    num_params_ = 0;
    state_ = State::sequence;
  }
  // One byte that takes() accepted.
  void step(std::uint8_t c, ScreenEffects& fx);
  // While a sequence is open, takes its bytes from the front of bytes, up to
  // and including the one that ends it, as step would one at a time; returns
  // how many it took.
  std::size_t step_sequence(std::span<const std::uint8_t> bytes, ScreenEffects& fx);
  // Drops any sequence being read; the saved cursor position stays.
  void reset() { state_ = State::plain; }
  [[nodiscard]] State state() const { return state_; }

 private:
  void run(std::uint8_t final_byte, ScreenEffects& fx);
  // Parameter i, or dflt when it is missing or empty.
  [[nodiscard]] int arg_or(int i, int dflt) const;

  State state_ = State::plain;
  std::uint8_t num_digits_ = 0;  // digits of the parameter being read
  int value_ = 0;                // their value so far
  std::array<std::uint8_t, kMaxParams> params_{};
  std::uint8_t num_params_ = 0;
  std::uint8_t saved_col_ = 1;
  std::uint8_t saved_row_ = 1;
};

}  // namespace odk::emu
