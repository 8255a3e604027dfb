// The rows a display file fills on the caller's screen of 80 columns, for
// the page pauses: a line feed moves down a row, and so does text that runs
// past the last column (a line of 81 to 160 columns fills two rows). The
// caller's column is followed through text, returns, backspaces, tabs, the
// ANSI cursor moves and, for an AVATAR caller, AVATAR's repeats and moves;
// other sequences and commands take no room. An information code's item is
// not known here and counts as taking none.
//
// The column is kept as terminals keep it: a row filled to its last column
// leaves the cursor there, and the next character wraps.
#pragma once

#include <cstdint>
#include <span>

#include "doorkit/platform/terminal_lexer.h"

namespace odk {

class PageRows {
 public:
  static constexpr int kColumns = 80;

  explicit PageRows(bool avatar) : avatar_(avatar) {}

  // Takes bytes as the caller's terminal gets them; returns how many rows
  // they moved down.
  unsigned take(std::span<const std::uint8_t> bytes);
  // The caller's column: 0 at the start of a row, up to kColumns once a row
  // is full.
  [[nodiscard]] int column() const { return column_; }

 private:
  friend class odp::TerminalLexer;
  // The lexer's calls.
  void text(std::uint8_t b);
  void sequence(const odp::TerminalSequence& s);
  void lone_escape() {}
  void broken_off() {}

  // count characters written at the cursor.
  void put(unsigned count);
  // The cursor to column c (0-based), held within the row.
  void move_to(int c);
  void argument(std::uint8_t b);
  void avatar_command(std::uint8_t command);

  // Bytes that are an information code's or an AVATAR command's arguments,
  // whatever their value.
  enum class Args : std::uint8_t {
    none,
    skip,            // arguments that take no room
    command,         // control-V came: its command
    repeat_char,     // control-Y: its character
    repeat_count,    // ... its count
    position_row,    // control-V control-H: its row
    position_col,    // ... its column
    pattern_length,  // control-V control-Y: its length
    pattern,         // ... its bytes, then its count
  };

  bool avatar_;
  odp::TerminalLexer lexer_;
  unsigned rows_ = 0;
  int column_ = 0;
  int saved_column_ = 0;
  Args args_ = Args::none;
  unsigned args_left_ = 0;  // skip: bytes still to come; pattern: its bytes
  unsigned pattern_length_ = 0;
};

}  // namespace odk
