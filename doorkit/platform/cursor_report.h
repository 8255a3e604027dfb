// The terminal's answer to a cursor-position request, ESC [ row ; column R,
// taken out of the caller's input one byte at a time. Bytes that turn out
// not to be the answer (keys the caller typed meanwhile, arrow keys, a
// lone Escape) are handed back in their order; the answer itself never
// reaches the key buffer, however it is split across reads.
//
// The filter passes everything until armed, and again once an answer has
// been taken: the door asks once, so one answer is all it takes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

  [[nodiscard]] bool armed() const { return state_ != State::off; }
  // True once an answer has been taken.
  [[nodiscard]] bool answered() const { return answered_; }
  // The answer's row and column; 1 where it left a number out.
  [[nodiscard]] int row() const { return param(0, 1); }
  [[nodiscard]] int column() const { return param(1, 1); }

  // The longest answer held: ESC [ and two numbers of three digits.
  static constexpr std::size_t kHeldCap = 9;

 private:
  enum class State { off, idle, escape, row, column };
  static constexpr int kMissing = -1;
  static constexpr int kMaxDigits = 3;

  [[nodiscard]] int param(int i, int fallback) const {
    return params_[i] == kMissing ? fallback : params_[i];
  }
  void hold(std::uint8_t b) { held_[held_len_++] = b; }
  // Hands back what was held and b, and looks afresh.
  Step abandon(std::uint8_t b);
  Step digit(std::uint8_t b, int which);
  Step pass(std::uint8_t b);

  State state_ = State::off;
  bool answered_ = false;
  std::array<int, 2> params_{kMissing, kMissing};
  int digits_ = 0;
  std::array<std::uint8_t, kHeldCap> held_{};
  std::size_t held_len_ = 0;
  std::array<std::uint8_t, kHeldCap + 1> out_{};
};

}  // namespace odp
