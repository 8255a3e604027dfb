/*
 * Decodes AVATAR control codes a byte at a time and turns them into ScreenEffects calls. step()
 * goes by the state: an idle byte is written or starts a code, and the byte after control-V is
 * looked up in kCommands. begin() either runs a command at once or has its arguments gathered for
 * run(), which leaves the parser idle unless a pattern follows. State, arguments and pattern last
 * between calls, so a code may be split between pieces of input.
 */
#include "doorkit/emulator/avatar.h"

#include <algorithm>

namespace odk::emu {

namespace {

struct Command {
  std::uint8_t code;      // the byte after control-V
  AvatarParser::Op op;
  std::uint8_t args;      // argument bytes that follow
  bool ends_insert;       // turns insert mode off
};

using Op = AvatarParser::Op;

// The bytes after control-V, sorted; any other byte is ignored.
constexpr std::array<Command, 15> kCommands = {{
    {1, Op::set_attribute, 1, true},
    {2, Op::blink_on, 0, true},
    {3, Op::cursor_up, 0, true},
    {4, Op::cursor_down, 0, true},
    {5, Op::cursor_left, 0, true},
    {6, Op::cursor_right, 0, true},
    {7, Op::clear_to_end_of_row, 0, true},
    {8, Op::position, 2, true},              // row, column
    {9, Op::insert_on, 0, false},
    {10, Op::scroll_up, 5, false},           // lines, top, left, bottom, right
    {11, Op::scroll_down, 5, false},         // lines, top, left, bottom, right
    {12, Op::clear_area, 3, false},          // attribute, lines, columns
    {13, Op::fill_area, 4, false},           // attribute, character, lines, columns
    {14, Op::delete_char, 0, false},
    {25, Op::repeat_pattern, 1, false},      // length; then the pattern and a count
}};
// command_byte() finds the code by binary search, which needs this order.
static_assert(std::ranges::is_sorted(kCommands, {}, &Command::code));

constexpr int kLastRow = odp::Screen::kRows;
constexpr int kLastCol = odp::Screen::kCols;

}  // namespace

void AvatarParser::reset() {
  state_ = State::idle;
  insert_ = false;
}

AvatarParser::Outcome AvatarParser::step(std::uint8_t c, ScreenEffects& fx) {
  switch (state_) {
    case State::idle:
      // Nothing reaches the screen, and insert mode is kept; the next byte is reported as the
      // information code whatever its value.
      if (c == kInfoF || c == kInfoK) {
        state_ = c == kInfoF ? State::info_f : State::info_k;
        return Outcome::held;
      }
      idle_byte(c, fx);
      return Outcome::sent;
    case State::command:
      command_byte(c, fx);
      return Outcome::sent;
    case State::arguments:
      // begin() has set args_wanted_ to between 1 and 5, and args_ holds 5, so this store stays in
      // bounds.
      args_[args_taken_++] = c;
      if (args_taken_ == args_wanted_) run(fx);
      return Outcome::sent;
    case State::pattern:
      pattern_byte(c, fx);
      return Outcome::sent;
    case State::info_f:
      state_ = State::idle;
      return Outcome::code_f;
    case State::info_k:
      state_ = State::idle;
      return Outcome::code_k;
  }
  return Outcome::sent;
}

void AvatarParser::idle_byte(std::uint8_t c, ScreenEffects& fx) {
  switch (c) {
    case kClear:
      insert_ = false;
      fx.set_attribute(kDefaultAttribute);
      fx.clear_window();
      return;
    case kCommand:
      state_ = State::command;
      return;
    case kRepeat:
      insert_ = false;
      begin(Op::repeat_char, 2, fx);  // character, count
      return;
    default:
      if (insert_) fx.write_inserting(c);
      else fx.write(c);
      return;
  }
}

void AvatarParser::command_byte(std::uint8_t c, ScreenEffects& fx) {
  // Set first, so that an unknown byte leaves the parser idle; begin() moves on from here when
  // arguments follow.
  state_ = State::idle;
  auto it = std::ranges::lower_bound(kCommands, c, {}, &Command::code);
  if (it == kCommands.end() || it->code != c) return;  // unknown: ignored
  if (it->ends_insert) insert_ = false;
  begin(it->op, it->args, fx);
}

void AvatarParser::begin(Op op, int arg_count, ScreenEffects& fx) {
  op_ = op;
  args_taken_ = 0;
  args_wanted_ = static_cast<std::uint8_t>(arg_count);
  // No further byte would set off run(), so a command without arguments acts now, on the byte that
  // named it.
  if (arg_count == 0) {
    run(fx);
  } else {
    state_ = State::arguments;
  }
}

void AvatarParser::pattern_byte(std::uint8_t c, ScreenEffects& fx) {
  if (pattern_taken_ < pattern_length_) {
    pattern_[pattern_taken_++] = static_cast<char>(c);
    return;
  }
  // The byte in c is now the repeat count, not text. At most 127 pattern bytes precede it, so the
  // terminator fits.
  pattern_[pattern_taken_] = 0;
  fx.repeat_text(pattern_.data(), c);
  state_ = State::idle;
}

void AvatarParser::run(ScreenEffects& fx) {
  // Comes before the switch because repeat_pattern replaces it with State::pattern.
  state_ = State::idle;
  const int col = fx.col(), row = fx.row();
  const auto& a = args_;
  switch (op_) {
    case Op::repeat_char:
      fx.repeat(a[0], a[1]);
      break;
    case Op::set_attribute:
      fx.set_attribute(a[0]);
      break;
    case Op::blink_on:
      fx.set_attribute(static_cast<std::uint8_t>(fx.attribute() | 0x80));
      break;
    case Op::cursor_up:
      if (row > 1) fx.move_to(col, row - 1);
      break;
    case Op::cursor_down:
      if (row < kLastRow) fx.move_to(col, row + 1);
      break;
    case Op::cursor_left:
      if (col > 1) fx.move_to(col - 1, row);
      break;
    case Op::cursor_right:
      if (col < kLastCol) fx.move_to(col + 1, row);
      break;
    case Op::clear_to_end_of_row:
      fx.clear_to_end_of_row();
      break;
    case Op::position:
      // The row arrives first: bytes 5 and 10 move to column 10, row 5.
      fx.move_to(a[1], a[0]);
      break;
    case Op::insert_on:
      insert_ = true;
      break;
    case Op::scroll_up:
    case Op::scroll_down: {
      // scroll() takes downward as negative, so 3 lines down is -3. A count of 0 clears the area
      // either way.
      int lines = op_ == Op::scroll_up ? a[0] : -a[0];
      fx.scroll(lines, a[2], a[1], a[4], a[3]);
      break;
    }
    case Op::clear_area:
      fx.set_attribute(a[0] & 0x7F);
      fx.fill_area(col, row, col + a[2], row + a[1], ' ');
      break;
    case Op::fill_area:
      fx.set_attribute(a[0] & 0x7F);
      fx.fill_area(col, row, col + a[3], row + a[2], a[1]);
      break;
    case Op::delete_char:
      fx.delete_chars(1);
      break;
    case Op::repeat_pattern:
      // The mask keeps the length within pattern_: 0x83 gives 3. With a length of 0 the very next
      // byte is already the count.
      pattern_length_ = a[0] & 0x7F;
      pattern_taken_ = 0;
      state_ = State::pattern;
      break;
  }
}

}  // namespace odk::emu
