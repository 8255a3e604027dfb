/*
 * Turns a byte stream into a count of rows moved down while keeping the cursor's column. take()
 * gives each byte to argument() when an earlier code still waits for operands, and otherwise to
 * the lexer, which calls back text() and sequence(); runs of characters go straight to put(). The
 * columns, the lexer's state and the operands due last from one call to the next, so a code split
 * between two buffers is still followed, while the row count starts again with each take().
 */
#include "doorkit/page_rows.h"

#include <algorithm>
#include <iterator>

#include "doorkit/platform/screen.h"

namespace odk {

namespace {

constexpr std::uint8_t kInfoF = 6;
constexpr std::uint8_t kInfoK = 11;
constexpr std::uint8_t kAvatarCommand = 22;
constexpr std::uint8_t kAvatarRepeat = 25;
// Every byte from here up writes a character.
constexpr std::uint8_t kFirstCharacter = 32;
constexpr int kTabStop = 8;

// AVATAR commands whose arguments take no room, and how many they have.
struct SkippedArgs {
  std::uint8_t command;
  std::uint8_t count;
};
constexpr SkippedArgs kSkippedArgs[] = {{1, 1}, {10, 5}, {11, 5}, {12, 3}, {13, 4}};
// avatar_command() stops looking at the first larger command, so an entry out of order could be
// missed.
static_assert(std::is_sorted(std::begin(kSkippedArgs), std::end(kSkippedArgs),
                             [](SkippedArgs a, SkippedArgs b) { return a.command < b.command; }));

}  // namespace

unsigned PageRows::take(std::span<const std::uint8_t> bytes) {
  rows_ = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Mostly a run of characters: it takes its room in one step.
    if (args_ == Args::none && !lexer_.pending()) {
      // Valid only between codes: operands and the bytes inside a sequence may also be 32 or more,
      // yet write nothing.
      const std::size_t k = odp::leading_at_or_above(bytes.subspan(i), kFirstCharacter);
      if (k > 0) {
        put(static_cast<unsigned>(k));
        i += k;
        continue;
      }
    }
    const std::uint8_t b = bytes[i++];
    // An operand may have the value of an Escape or a line feed, so it must not reach the lexer.
    if (args_ != Args::none) argument(b);
    else lexer_.step(b, *this);
  }
  return rows_;
}

void PageRows::put(unsigned count) {
  const unsigned total = static_cast<unsigned>(column_) + count;
  if (total <= kColumns) {
    column_ = static_cast<int>(total);
    return;
  }
  // Taking one off keeps an exactly filled row from counting as a wrap. Column 80 and 1 more: 80 /
  // 80 adds one row, column 1. Column 70 and 90 more: 159 / 80 adds one row, column 80.
  rows_ += (total - 1) / kColumns;
  column_ = static_cast<int>((total - 1) % kColumns) + 1;
}

void PageRows::move_to(int c) { column_ = std::clamp(c, 0, kColumns - 1); }

void PageRows::text(std::uint8_t b) {
  switch (b) {
    case 0:
    case 7:
    case 26:
      return;
    case 8:
      if (column_ > 0) move_to(std::min(column_, kColumns) - 1);
      return;
    case 9:
      // Column 10 goes to 16; column 75 would go to 80 and is held at 79, so a tab never wraps.
      move_to((std::min(column_, kColumns - 1) / kTabStop + 1) * kTabStop);
      return;
    case 10:
      ++rows_;
      return;
    case 12:  // the clear, which puts the cursor home
    case 13:
      column_ = 0;
      return;
    case kInfoF:
    case kInfoK:
      args_ = Args::skip;
      args_left_ = 1;
      return;
    case kAvatarCommand:
      // For a caller without AVATAR the byte is a glyph and takes a cell.
      if (avatar_) args_ = Args::command;
      else put(1);
      return;
    case kAvatarRepeat:
      if (avatar_) args_ = Args::repeat_char;
      else put(1);
      return;
    default:
      put(1);  // a character, the glyphs of the control codes included
      return;
  }
}

void PageRows::sequence(const odp::TerminalSequence& s) {
  using Kind = odp::TerminalSequence::Kind;
  if (s.kind == Kind::escape_pair) {
    switch (s.final) {
      case '7': saved_column_ = column_; return;
      // Set directly, not through move_to(), so that a full row saved at column 80 comes back
      // full.
      case '8': column_ = saved_column_; return;
      case 'E': ++rows_, column_ = 0; return;  // next line
      case 'D': ++rows_; return;               // index
      case 'c': column_ = 0; return;           // reset
      default: return;
    }
  }
  if (s.kind != Kind::csi || s.leader != 0 || s.intermediate_count != 0) return;
  const int n = std::max(s.arg_or(0, 1), 1);
  // Moves from a full row start at its last cell: one to the left from column 80 gives 78.
  const int here = std::min(column_, kColumns - 1);
  switch (s.final) {
    case 'C': move_to(here + n); return;
    case 'D': move_to(here - n); return;
    case 'G':
    case '`': move_to(s.arg_or(0, 1) - 1); return;
    case 'H':
    case 'f': move_to(s.arg_or(1, 1) - 1); return;
    case 'E':
    case 'F': column_ = 0; return;
    case 'J':
      // The screen cleared: BBS terminals, and a UTF-8 line, put the cursor home.
      if (s.arg_or(0, 0) == 2) column_ = 0;
      return;
    case 's': saved_column_ = column_; return;
    case 'u': column_ = saved_column_; return;
    default: return;
  }
}

void PageRows::avatar_command(std::uint8_t command) {
  args_ = Args::none;
  switch (command) {
    case 5: move_to(std::min(column_, kColumns - 1) - 1); return;
    case 6: move_to(std::min(column_, kColumns - 1) + 1); return;
    case 8: args_ = Args::position_row; return;
    case 25: args_ = Args::pattern_length; return;
    default:
      for (const SkippedArgs& a : kSkippedArgs) {
        // The table is in ascending order, so no later entry can match.
        if (a.command > command) break;
        if (a.command == command) {
          args_ = Args::skip;
          args_left_ = a.count;
        }
      }
      return;
  }
}

void PageRows::argument(std::uint8_t b) {
  switch (args_) {
    case Args::none:
      return;
    case Args::skip:
      // The count must be at least 1 when skipping starts, or this unsigned decrement would wrap
      // round.
      if (--args_left_ == 0) args_ = Args::none;
      return;
    case Args::command:
      return avatar_command(b);
    case Args::repeat_char:
      args_ = Args::repeat_count;
      return;
    case Args::repeat_count:
      args_ = Args::none;
      return put(b);
    case Args::position_row:
      args_ = Args::position_col;
      return;
    case Args::position_col:
      args_ = Args::none;
      return move_to(b - 1);
    case Args::pattern_length:
      pattern_length_ = b & 0x7F;
      args_left_ = pattern_length_;
      args_ = Args::pattern;
      return;
    case Args::pattern:
      if (args_left_ > 0) {
        --args_left_;
        return;
      }
      args_ = Args::none;
      // Length 3 and count 30 make 90 characters: from column 0, one row down and column 10.
      return put(pattern_length_ * b);
  }
}

}  // namespace odk
