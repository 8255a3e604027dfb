// The ANSI side of the local emulator: escape sequences for cursor moves,
// erasing, inserting and deleting, colours and saving the cursor, read one
// byte at a time. Every sequence is taken whole, whatever its form, as a
// terminal takes it: those that do nothing here (modes, private forms,
// character sets, control strings) leave no trace on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/emulator/effects.h"

namespace odk::emu {

// The attribute that colour parameters turn attr into; an empty parameter
// counts as 0.
[[nodiscard]] std::uint8_t apply_colours(std::uint8_t attr, std::span<const std::uint16_t> params);

class AnsiParser {
 public:
  enum class State : std::uint8_t {
    plain,
    escape,       // after an escape code
    escape_more,  // an escape's intermediate bytes (escape, "(", "B"): up to its final byte
    sequence,     // after escape and "[": parameters, then the final byte
    ignore,       // the rest of a sequence that does nothing here (a private or intermediate form)
    string,       // a control string (escape and "]", "P", "X", "^" or "_"): up to its end
  };

  // The escape code that starts a sequence.
  static constexpr std::uint8_t kEscape = 27;
  // Parameter value standing for an empty parameter.
  static constexpr std::uint16_t kEmpty = 0xFFFF;
  // Larger parameters are read as this.
  static constexpr std::uint16_t kMaxValue = 9999;
  // Parameters past these are read and dropped.
  static constexpr int kMaxParams = 16;

  // True when the byte is this side's: inside a sequence, or an escape code
  // that starts one while no AVATAR command is collecting its bytes.
  [[nodiscard]] bool takes(std::uint8_t c, bool avatar_idle) const {
    return state_ != State::plain || (c == kEscape && avatar_idle);
  }
  // The same as step for an escape code and then "[", while plain.
  void open_sequence() {
    num_params_ = 0;
    has_digits_ = false;
    value_ = 0;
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
  // A byte that means the same in every state but plain; false for others.
  bool anywhere(std::uint8_t c, ScreenEffects& fx);
  void escape_byte(std::uint8_t c, ScreenEffects& fx);
  void sequence_byte(std::uint8_t c, ScreenEffects& fx);
  // The parameter being read, once a separator or the final byte ends it.
  void end_param();
  void run(std::uint8_t final_byte, ScreenEffects& fx);
  void save_cursor(const ScreenEffects& fx);
  void restore_cursor(ScreenEffects& fx) const;
  // Parameter i, or dflt when it is missing or empty.
  [[nodiscard]] int arg_or(int i, int dflt) const;
  // Parameter i as a count or a position: 1 when missing, empty or 0.
  [[nodiscard]] int count(int i) const {
    int n = arg_or(i, 1);
    return n == 0 ? 1 : n;
  }

  State state_ = State::plain;
  bool has_digits_ = false;  // digits of the parameter being read
  std::uint16_t value_ = 0;  // their value so far
  std::array<std::uint16_t, kMaxParams> params_{};
  std::uint8_t num_params_ = 0;
  std::uint8_t saved_col_ = 1;
  std::uint8_t saved_row_ = 1;
};

}  // namespace odk::emu
