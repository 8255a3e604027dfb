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

// Cursor moves keep the target within the full screen; the window then
// ignores a target beyond its own edge.
constexpr int kMaxRow = odp::Screen::kRows;
constexpr int kMaxCol = odp::Screen::kCols;

int keep_within(int v, int hi) { return std::clamp(v, 1, hi); }

}  // namespace

std::uint8_t apply_colours(std::uint8_t attr, std::span<const std::uint8_t> params) {
  unsigned a = attr;
  for (std::uint8_t p : params) {
    if (p == 0) a = 0x07;
    else if (p == 1) a |= 0x08;
    else if (p == 2) a &= ~0x08u;
    else if (p == 4) a = (a & 0xF8) | 0x01;
    else if (p == 5) a |= 0x80;
    else if (p == 7) a = ((a << 4) | (a >> 4)) & 0xFF;
    else if (p == 8) a = 0x00;
    else if (p >= 30 && p <= 37) a = (a & 0xF8) | kAnsiColour[p - 30];
    else if (p >= 40 && p <= 47) a = (a & 0x8F) | (kAnsiColour[p - 40] << 4);
  }
  return static_cast<std::uint8_t>(a);
}

int AnsiParser::arg_or(int i, int dflt) const {
  if (i >= num_params_ || params_[i] == kEmpty) return dflt;
  return params_[i];
}

void AnsiParser::store_digits() {
  int value = 0;
  for (int i = 0; i < num_digits_; ++i) value = value * 10 + (digits_[i] - '0');
  params_[num_params_++] = static_cast<std::uint8_t>(value % 256);
  num_digits_ = 0;
}

void AnsiParser::sequence_byte(std::uint8_t c, ScreenEffects& fx) {
  if (c >= '0' && c <= '9') {
    if (num_digits_ < kMaxDigits) {
      digits_[num_digits_++] = static_cast<char>(c);
    } else {
      state_ = State::plain;  // a fourth digit abandons the sequence
    }
  } else if (c == ';') {
    if (num_params_ == kMaxParams) {
      state_ = State::plain;  // an eleventh parameter abandons it
    } else if (num_digits_ > 0) {
      store_digits();
    } else {
      params_[num_params_++] = kEmpty;
    }
  } else {
    if (num_digits_ > 0 && num_params_ < kMaxParams) store_digits();
    num_digits_ = 0;
    state_ = State::plain;
    run(c, fx);
  }
}

void AnsiParser::step(std::uint8_t c, ScreenEffects& fx) {
  switch (state_) {
    case State::plain:
      state_ = State::escape;  // takes() only hands over an escape code here
      return;
    case State::escape:
      if (c == '[') {
        num_digits_ = 0;
        num_params_ = 0;
        state_ = State::sequence;
      } else {
        fx.write(27);
        fx.write(c);
        state_ = State::plain;
      }
      return;
    case State::sequence:
      sequence_byte(c, fx);
      return;
  }
}

std::size_t AnsiParser::step_sequence(std::span<const std::uint8_t> bytes, ScreenEffects& fx) {
  std::size_t n = 0;
  while (state_ == State::sequence && n < bytes.size()) sequence_byte(bytes[n++], fx);
  return n;
}

void AnsiParser::run(std::uint8_t final_byte, ScreenEffects& fx) {
  auto it = std::ranges::lower_bound(kCommands, final_byte, {},
                                     &std::pair<std::uint8_t, Command>::first);
  if (it == kCommands.end() || it->first != final_byte) return;  // unknown: nothing

  int col = fx.col(), row = fx.row();
  switch (it->second) {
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
