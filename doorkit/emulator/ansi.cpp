#include "doorkit/emulator/ansi.h"

#include "doorkit/emulator/colours.h"

#include <algorithm>
#include <utility>

namespace odk::emu {

namespace {

constexpr std::uint8_t kCancel = 24;      // control-X: drops the sequence
constexpr std::uint8_t kSubstitute = 26;  // control-Z: the same
constexpr std::uint8_t kDelete = 127;     // ignored wherever it comes

// The bytes that act on the screen even inside a sequence, as a terminal
// carries them out there: bell, backspace, line feed, return.
constexpr bool is_screen_control(std::uint8_t c) {
  return c == 7 || c == 8 || c == 10 || c == 13;
}

enum class Command : std::uint8_t {
  insert_chars, cursor_up, cursor_down, cursor_right, cursor_left, next_line, previous_line,
  to_column, position, erase_display, erase_row, insert_lines, delete_lines, delete_chars,
  scroll_up, scroll_down, erase_chars, to_row, colours, save_cursor, restore_cursor,
};

// Final bytes, sorted.
constexpr std::array<std::pair<std::uint8_t, Command>, 25> kCommands = {{
    {'@', Command::insert_chars},
    {'A', Command::cursor_up},
    {'B', Command::cursor_down},
    {'C', Command::cursor_right},
    {'D', Command::cursor_left},
    {'E', Command::next_line},
    {'F', Command::previous_line},
    {'G', Command::to_column},
    {'H', Command::position},
    {'J', Command::erase_display},
    {'K', Command::erase_row},
    {'L', Command::insert_lines},
    {'M', Command::delete_lines},
    {'P', Command::delete_chars},
    {'S', Command::scroll_up},
    {'T', Command::scroll_down},
    {'X', Command::erase_chars},
    {'`', Command::to_column},
    {'a', Command::cursor_right},
    {'d', Command::to_row},
    {'e', Command::cursor_down},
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

}  // namespace

std::uint8_t apply_colours(std::uint8_t attr, std::span<const std::uint16_t> params) {
  unsigned a = attr;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::uint16_t p = params[i] == AnsiParser::kEmpty ? 0 : params[i];
    if (p == kExtendedForeground || p == kExtendedBackground) {
      if (i + 1 < params.size() && params[i + 1] == 5) i += 2;
      else if (i + 1 < params.size() && params[i + 1] == 2) i += 4;
      else i = params.size();
      continue;
    }
    if (p >= kColourValues) continue;
    a = apply_step(kColourSteps[p], static_cast<std::uint8_t>(a));
  }
  return static_cast<std::uint8_t>(a);
}

int AnsiParser::arg_or(int i, int dflt) const {
  if (i >= num_params_ || params_[i] == kEmpty) return dflt;
  return params_[i];
}

bool AnsiParser::anywhere(std::uint8_t c, ScreenEffects& fx) {
  if (c == kEscape) {
    state_ = State::escape;  // a new escape drops what was being read
  } else if (c == kCancel || c == kSubstitute) {
    state_ = State::plain;
  } else if (c < 0x20) {
    if (is_screen_control(c) && state_ != State::string) fx.write(c);
    if (c == 7 && state_ == State::string) state_ = State::plain;  // a bell ends a string
  } else if (c != kDelete) {
    return false;
  }
  return true;
}

void AnsiParser::step(std::uint8_t c, ScreenEffects& fx) {
  if (anywhere(c, fx)) return;
  switch (state_) {
    case State::plain:  // takes() hands over nothing else while plain
      return;
    case State::escape:
      escape_byte(c, fx);
      return;
    case State::escape_more:
      // Intermediate bytes, then a final byte; a byte past them ends it too.
      if (c >= 0x30) state_ = State::plain;
      return;
    case State::sequence:
      step_sequence(std::span<const std::uint8_t>(&c, 1), fx);
      return;
    case State::ignore:
      if (c >= 0x40) state_ = State::plain;  // its final byte, or no part of it
      return;
    case State::string:
      return;
  }
}

void AnsiParser::escape_byte(std::uint8_t c, ScreenEffects& fx) {
  state_ = State::plain;
  switch (c) {
    case '[':
      open_sequence();
      return;
    case ']': case 'P': case 'X': case '^': case '_':
      state_ = State::string;
      return;
    case '7':
      save_cursor(fx);
      return;
    case '8':
      restore_cursor(fx);
      return;
    case 'D':  // index: down a row, scrolling at the bottom
      fx.write(10);
      return;
    case 'E':  // next line
      fx.write(13);
      fx.write(10);
      return;
    case 'M':  // reverse index: up a row, scrolling down at the top
      if (fx.row() > 1) fx.move_to(fx.col(), fx.row() - 1);
      else fx.scroll(-1, 1, 1, fx.width(), fx.height());
      return;
    case 'c':  // the terminal's reset
      fx.set_attribute(7);
      fx.clear_window();
      return;
    default:
      // Intermediate bytes (a character set's "(", "B") come before the
      // final byte; any other byte is a final byte of its own.
      if (c >= 0x20 && c < 0x30) state_ = State::escape_more;
      return;
  }
}

void AnsiParser::end_param() {
  if (num_params_ < kMaxParams) params_[num_params_++] = has_digits_ ? value_ : kEmpty;
  has_digits_ = false;
  value_ = 0;
}

void AnsiParser::sequence_byte(std::uint8_t c, ScreenEffects& fx) {
  // The final byte first, as the most frequent; no byte of anywhere()'s is one.
  if (c >= 0x40 && c < 0x7F) {
    // The last parameter counts once there is any digit or separator.
    if (has_digits_ || num_params_ > 0) end_param();
    state_ = State::plain;
    run(c, fx);
  } else if (anywhere(c, fx)) {
    return;  // a control, a new escape or a cancel
  } else if (c >= 0x80) {
    state_ = State::plain;  // no part of a sequence: it ends, unused
  } else {
    // A private marker ("?", "=", ">", "<"), a sub-parameter ":" or an
    // intermediate byte: a form that does nothing here.
    state_ = State::ignore;
  }
}

std::size_t AnsiParser::step_sequence(std::span<const std::uint8_t> bytes, ScreenEffects& fx) {
  // Digits and separators in locals while they are read: a store into the
  // parameters could otherwise change any member for all the compiler knows.
  bool digits = has_digits_;
  unsigned value = value_;
  std::size_t n = 0;
  while (state_ == State::sequence && n < bytes.size()) {
    const std::uint8_t c = bytes[n++];
    if (c >= '0' && c <= '9') {
      value = std::min<unsigned>(value * 10 + (c - '0'), kMaxValue);
      digits = true;
      continue;
    }
    has_digits_ = digits;
    value_ = static_cast<std::uint16_t>(value);
    if (c == ';') end_param();
    else sequence_byte(c, fx);
    digits = has_digits_;
    value = value_;
  }
  has_digits_ = digits;
  value_ = static_cast<std::uint16_t>(value);
  return n;
}

void AnsiParser::save_cursor(const ScreenEffects& fx) {
  saved_col_ = static_cast<std::uint8_t>(fx.col());
  saved_row_ = static_cast<std::uint8_t>(fx.row());
}

void AnsiParser::restore_cursor(ScreenEffects& fx) const { fx.move_within(saved_col_, saved_row_); }

void AnsiParser::run(std::uint8_t final_byte, ScreenEffects& fx) {
  const Command command = kByFinal[final_byte];
  if (command == kUnknown) return;  // unknown: nothing
  // Colours, by far the most frequent, need nothing of the cursor's.
  if (command == Command::colours) {
    if (num_params_ == 0) {
      constexpr std::array<std::uint16_t, 1> kReset = {0};
      fx.set_attribute(apply_colours(fx.attribute(), kReset));
    } else {
      fx.set_attribute(apply_colours(fx.attribute(), std::span(params_.data(), num_params_)));
    }
    return;
  }

  const int col = fx.col(), row = fx.row(), width = fx.width(), height = fx.height();
  switch (command) {
    case Command::cursor_up:
      fx.move_within(col, row - count(0));
      break;
    case Command::cursor_down:
      fx.move_within(col, row + count(0));
      break;
    case Command::cursor_right:
      fx.move_within(col + count(0), row);
      break;
    case Command::cursor_left:
      fx.move_within(col - count(0), row);
      break;
    case Command::next_line:
      fx.move_within(1, row + count(0));
      break;
    case Command::previous_line:
      fx.move_within(1, row - count(0));
      break;
    case Command::to_column:
      fx.move_within(count(0), row);
      break;
    case Command::to_row:
      fx.move_within(col, count(0));
      break;
    case Command::position:
      fx.move_within(count(1), count(0));
      break;
    case Command::erase_display:
      switch (arg_or(0, 0)) {
        case 0:  // from the cursor to the window's end
          fx.clear_to_end_of_row();
          fx.fill_area(1, row + 1, width, height, ' ');
          break;
        case 1:  // from the window's start to the cursor
          fx.fill_area(1, 1, width, row - 1, ' ');
          fx.fill_area(1, row, col, row, ' ');
          break;
        case 2:  // the whole window, and the cursor to its top left
          fx.clear_window();
          break;
        default:
          break;
      }
      break;
    case Command::erase_row:
      switch (arg_or(0, 0)) {
        case 0: fx.clear_to_end_of_row(); break;
        case 1: fx.fill_area(1, row, col, row, ' '); break;
        case 2: fx.fill_area(1, row, width, row, ' '); break;
        default: break;
      }
      break;
    case Command::insert_chars:
      fx.insert_blanks(count(0));
      break;
    case Command::delete_chars:
      fx.delete_chars(count(0));
      break;
    case Command::erase_chars:
      fx.fill_area(col, row, std::min(col + count(0) - 1, width), row, ' ');
      break;
    case Command::insert_lines:
      fx.scroll(-count(0), 1, row, width, height);
      fx.move_to(1, row);
      break;
    case Command::delete_lines:
      fx.scroll(count(0), 1, row, width, height);
      fx.move_to(1, row);
      break;
    case Command::scroll_up:
      fx.scroll(count(0), 1, 1, width, height);
      break;
    case Command::scroll_down:
      fx.scroll(-count(0), 1, 1, width, height);
      break;
    case Command::colours:  // above
      break;
    case Command::save_cursor:
      save_cursor(fx);
      break;
    case Command::restore_cursor:
      restore_cursor(fx);
      break;
  }
}

}  // namespace odk::emu
