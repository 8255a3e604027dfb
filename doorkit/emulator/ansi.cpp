#include "doorkit/emulator/ansi.h"

#include <algorithm>
#include <utility>

namespace odk::emu {

namespace {

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour number.
constexpr std::array<std::uint8_t, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

enum class Command : std::uint8_t {
  cursor_up, cursor_down, cursor_right, cursor_left, position,
  erase_display, erase_row, colours, save_cursor, restore_cursor,
};

// Final bytes, sorted.
constexpr std::array<std::pair<std::uint8_t, Command>, 11> kCommands = {{
    {'A', Command::cursor_up},
    {'B', Command::cursor_down},
    {'C', Command::cursor_right},
    {'D', Command::cursor_left},
    {'H', Command::position},
    {'J', Command::erase_display},
    {'K', Command::erase_row},
    {'f', Command::position},
    {'m', Command::colours},
    {'s', Command::save_cursor},
    {'u', Command::restore_cursor},
}};
static_assert(std::ranges::is_sorted(kCommands, {}, &std::pair<std::uint8_t, Command>::first));

// The same table by final byte, so that each sequence costs one look-up;
// unknown for a byte the table does not list.
constexpr Command kUnknown = static_cast<Command>(0xFF);
constexpr std::array<Command, 256> kByFinal = [] {
  std::array<Command, 256> t{};
  t.fill(kUnknown);
  for (const auto& [final_byte, command] : kCommands) t[final_byte] = command;
  return t;
}();

// Cursor moves keep the target within the full screen; the window then
// ignores a target beyond its own edge.
constexpr int kMaxRow = odp::Screen::kRows;
constexpr int kMaxCol = odp::Screen::kCols;

int keep_within(int v, int hi) { return std::clamp(v, 1, hi); }

// What one colour parameter does to the attribute: keep the bits of keep,
// then set those of set; 7 swaps the halves instead.
struct ColourStep {
  std::uint8_t keep = 0xFF, set = 0;
  bool swap = false;
};

// Every parameter value's step, so that a colour sequence takes no branch
// per parameter; values the table leaves alone are ignored.
constexpr std::array<ColourStep, 256> kColourSteps = [] {
  std::array<ColourStep, 256> t{};
  t[0] = {0x00, 0x07};
  t[1] = {0xFF, 0x08};
  t[2] = {static_cast<std::uint8_t>(~0x08), 0x00};
  t[4] = {0xF8, 0x01};
  t[5] = {0xFF, 0x80};
  t[7].swap = true;
  t[8] = {0x00, 0x00};
  for (int i = 0; i < 8; ++i) {
    t[30 + i] = {0xF8, kAnsiColour[i]};
    t[40 + i] = {0x8F, static_cast<std::uint8_t>(kAnsiColour[i] << 4)};
  }
  return t;
}();

}  // namespace

std::uint8_t apply_colours(std::uint8_t attr, std::span<const std::uint8_t> params) {
  unsigned a = attr;
  for (std::uint8_t p : params) {
    const ColourStep& step = kColourSteps[p];
    if (step.swap) a = ((a << 4) | (a >> 4)) & 0xFF;
    else a = (a & step.keep) | step.set;
  }
  return static_cast<std::uint8_t>(a);
}

int AnsiParser::arg_or(int i, int dflt) const {
  if (i >= num_params_ || params_[i] == kEmpty) return dflt;
  return params_[i];
}

void AnsiParser::step(std::uint8_t c, ScreenEffects& fx) {
  switch (state_) {
    case State::plain:
      state_ = State::escape;  // takes() only hands over an escape code here
      return;
    case State::escape:
      if (c == '[') {
        open_sequence();
      } else {
        fx.write(27);
        fx.write(c);
        state_ = State::plain;
      }
      return;
    case State::sequence:
      step_sequence(std::span<const std::uint8_t>(&c, 1), fx);
      return;
  }
}

std::size_t AnsiParser::step_sequence(std::span<const std::uint8_t> bytes, ScreenEffects& fx) {
  // Counts in locals while the bytes are read: a store into the parameter
  // bytes could otherwise change any member for all the compiler knows.
  int digits = num_digits_, params = num_params_, value = value_;
  std::size_t n = 0;
  while (state_ == State::sequence && n < bytes.size()) {
    const std::uint8_t c = bytes[n++];
    if (c >= '0' && c <= '9') {
      if (digits == kMaxDigits) {
        state_ = State::plain;  // a fourth digit abandons the sequence
      } else {
        value = (digits == 0 ? 0 : value * 10) + (c - '0');
        ++digits;
      }
    } else if (c == ';') {
      if (params == kMaxParams) {
        state_ = State::plain;  // an eleventh parameter abandons it
      } else {
        params_[params++] = digits > 0 ? static_cast<std::uint8_t>(value % 256) : kEmpty;
        digits = 0;
      }
    } else {
      if (digits > 0 && params < kMaxParams)
        params_[params++] = static_cast<std::uint8_t>(value % 256);
      digits = 0;
      state_ = State::plain;
      num_digits_ = 0;
      num_params_ = static_cast<std::uint8_t>(params);
      run(c, fx);
      return n;
    }
  }
  num_digits_ = static_cast<std::uint8_t>(digits);
  num_params_ = static_cast<std::uint8_t>(params);
  value_ = value;
  return n;
}

void AnsiParser::run(std::uint8_t final_byte, ScreenEffects& fx) {
  const Command command = kByFinal[final_byte];
  if (command == kUnknown) return;  // unknown: nothing

  int col = fx.col(), row = fx.row();
  switch (command) {
    case Command::cursor_up:
      fx.move_to(col, keep_within(row - arg_or(0, 1), kMaxRow));
      break;
    case Command::cursor_down:
      fx.move_to(col, keep_within(row + arg_or(0, 1), kMaxRow));
      break;
    case Command::cursor_right:
      fx.move_to(keep_within(col + arg_or(0, 1), kMaxCol), row);
      break;
    case Command::cursor_left:
      fx.move_to(keep_within(col - arg_or(0, 1), kMaxCol), row);
      break;
    case Command::position:
      if (num_params_ >= 2) fx.move_to(arg_or(1, 1), arg_or(0, 1));
      else if (num_params_ == 1) fx.move_to(1, arg_or(0, 1));
      else fx.move_to(1, 1);
      break;
    case Command::erase_display:
      if (num_params_ >= 1 && params_[0] == 2) fx.clear_window();
      break;
    case Command::erase_row:
      fx.clear_to_end_of_row();
      break;
    case Command::colours:
      if (num_params_ == 0) {
        constexpr std::array<std::uint8_t, 1> kReset = {0};
        fx.set_attribute(apply_colours(fx.attribute(), kReset));
      } else {
        fx.set_attribute(apply_colours(fx.attribute(), std::span(params_.data(), num_params_)));
      }
      break;
    case Command::save_cursor:
      saved_col_ = static_cast<std::uint8_t>(col);
      saved_row_ = static_cast<std::uint8_t>(row);
      break;
    case Command::restore_cursor:
      fx.move_to(saved_col_, saved_row_);
      break;
  }
}

}  // namespace odk::emu
