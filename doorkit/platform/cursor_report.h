// The terminal's answer to a cursor-position request, ESC [ row ; column R,
// taken out of the caller's input one byte at a time. Bytes that turn out
// not to be the answer (keys the caller typed meanwhile, arrow keys, a
// lone Escape) are handed back in their order; the answer itself never
// reaches the key buffer, however it is split across reads. The terminal
// lexer tells where a sequence starts and ends and what it is; the bytes of
// one are held until it is known not to be the answer.
//
// The filter passes everything until armed, and again once an answer has
// been taken: the door asks once, so one answer is all it takes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/platform/terminal_lexer.h"

namespace odp {

class CursorReportFilter {
 public:
  // What one byte turned out to be.
  struct Step {
    std::span<const std::uint8_t> input;  // bytes for the caller's input, in order
    bool answer = false;                  // this byte ended the answer
  };

  // Starts looking for an answer.
  void arm();
  // Stops looking; the bytes held as the start of a possible answer are
  // given back as input.
  [[nodiscard]] std::span<const std::uint8_t> disarm();
  [[nodiscard]] Step step(std::uint8_t b);

  [[nodiscard]] bool armed() const { return armed_; }
  // True once an answer has been taken.
  [[nodiscard]] bool answered() const { return answered_; }
  // The answer's row and column; 1 where it left a number out.
  [[nodiscard]] int row() const { return row_; }
  [[nodiscard]] int column() const { return column_; }

  // The longest answer held: ESC [ and two numbers of three digits. A step
  // gives back at most one byte more.
  static constexpr std::size_t kHeldCap = 9;

 private:
  friend class TerminalLexer;
  // The lexer's calls: only a whole sequence may be the answer.
  void text(std::uint8_t) {}
  void sequence(const TerminalSequence& s);
  void lone_escape() {}
  void broken_off() {}

  static constexpr int kMostInAnswer = 999;

  // Gives back what is held, and looks afresh.
  void give_back_held();

  TerminalLexer lexer_;
  bool armed_ = false;
  bool answered_ = false;
  bool answer_now_ = false;  // the step under way ended the answer
  // The sequence under way grew too long to be the answer: its bytes go
  // back as they come.
  bool passing_ = false;
  int row_ = 1;
  int column_ = 1;
  // The bytes of the sequence under way, from its Escape.
  std::array<std::uint8_t, kHeldCap + 1> held_{};
  std::size_t held_len_ = 0;
  std::array<std::uint8_t, kHeldCap + 1> out_{};
  std::size_t out_len_ = 0;
};

}  // namespace odp
