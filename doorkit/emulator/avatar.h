// The AVATAR side of the local emulator: control codes for colours, cursor
// moves, character and pattern repeats, insert mode, scrolling and filling
// regions, and the start of information codes, read one byte at a time.
#pragma once

#include <array>
#include <cstdint>

#include "doorkit/emulator/effects.h"

namespace odk::emu {

class AvatarParser {
 public:
  enum class State : std::uint8_t {
    idle,
    command,    // after control-V: the command byte
    arguments,  // a command's fixed-length argument bytes
    pattern,    // a pattern repeat's pattern bytes, then its count
    info_f,     // after control-F: the information code
    info_k,     // after control-K: the information code
  };

  // What a byte turned out to be, for the emulator to act on.
  enum class Outcome : std::uint8_t {
    sent,    // an ordinary byte of the file: it goes to the caller
    held,    // control-F or control-K: not sent, a code byte follows
    code_f,  // the code byte of a control-F information code: not sent
    code_k,  // the code byte of a control-K information code: not sent
  };

  // The attribute control-L restores.
  static constexpr std::uint8_t kDefaultAttribute = 7;
  static constexpr int kMaxPattern = 127;

  static constexpr std::uint8_t kInfoF = 6;       // control-F
  static constexpr std::uint8_t kInfoK = 11;      // control-K
  static constexpr std::uint8_t kClear = 12;      // control-L
  static constexpr std::uint8_t kCommand = 22;    // control-V
  static constexpr std::uint8_t kRepeat = 25;     // control-Y

  // Control-F, control-K, control-L, control-V, control-Y: the bytes that
  // mean more than a character while idle.
  [[nodiscard]] static constexpr bool is_code(std::uint8_t c) {
    return c == kInfoF || c == kInfoK || c == kClear || c == kCommand || c == kRepeat;
  }

  [[nodiscard]] Outcome step(std::uint8_t c, ScreenEffects& fx);
  // Back to idle, insert mode off.
  void reset();
  [[nodiscard]] bool idle() const { return state_ == State::idle; }
  [[nodiscard]] bool inserting() const { return insert_; }
  [[nodiscard]] State state() const { return state_; }

  // The commands that take argument bytes or act at once.
  enum class Op : std::uint8_t {
    repeat_char, set_attribute, blink_on, cursor_up, cursor_down, cursor_left,
    cursor_right, clear_to_end_of_row, position, insert_on, scroll_up, scroll_down,
    clear_area, fill_area, delete_char, repeat_pattern,
  };

 private:
  void idle_byte(std::uint8_t c, ScreenEffects& fx);
  void command_byte(std::uint8_t c, ScreenEffects& fx);
  void pattern_byte(std::uint8_t c, ScreenEffects& fx);
  // Starts op, collecting its argument bytes first when it has any.
  void begin(Op op, int arg_count, ScreenEffects& fx);
  // Carries out op once its arguments are in.
  void run(ScreenEffects& fx);

  State state_ = State::idle;
  bool insert_ = false;
  Op op_ = Op::repeat_char;
  std::array<std::uint8_t, 5> args_{};
  std::uint8_t args_wanted_ = 0;
  std::uint8_t args_taken_ = 0;
  std::array<char, kMaxPattern + 2> pattern_{};
  std::uint8_t pattern_length_ = 0;
  std::uint8_t pattern_taken_ = 0;
};

}  // namespace odk::emu
