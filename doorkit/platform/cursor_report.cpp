/*
 * Runs a small state machine that holds back bytes for as long as they could still be a cursor
 * report. A byte that breaks the pattern releases all that was held, in order, while a complete
 * report is dropped and turns the filter off. Returned spans point into one shared output buffer,
 * so the caller must use them before the next call.
 */
#include "doorkit/platform/cursor_report.h"

#include <cassert>

namespace odp {

namespace {
constexpr std::uint8_t kEscape = 27;
}  // namespace

void CursorReportFilter::arm() {
  state_ = State::idle;
  answered_ = false;
  params_ = {kMissing, kMissing};
  held_len_ = 0;
}

std::span<const std::uint8_t> CursorReportFilter::disarm() {
  std::size_t n = held_len_;
  for (std::size_t i = 0; i < n; ++i) out_[i] = held_[i];
  held_len_ = 0;
  state_ = State::off;
  return {out_.data(), n};
}

CursorReportFilter::Step CursorReportFilter::pass(std::uint8_t b) {
  out_[0] = b;
  return {{out_.data(), 1}, false};
}

// Held bytes go out before b, which is why the output buffer has one byte more than the held one.
CursorReportFilter::Step CursorReportFilter::abandon(std::uint8_t b) {
  std::size_t n = held_len_;
  for (std::size_t i = 0; i < n; ++i) out_[i] = held_[i];
  out_[n++] = b;
  held_len_ = 0;
  state_ = State::idle;
  return {{out_.data(), n}, false};
}

// Builds the number digit by digit: '2' then '5' gives 2, then 2 * 10 + 5 = 25. The digit limit
// also keeps the held bytes within their array.
CursorReportFilter::Step CursorReportFilter::digit(std::uint8_t b, int which) {
  // A fourth digit is no answer of a screen's size.
  if (digits_ == kMaxDigits) return abandon(b);
  int& p = params_[which];
  p = (p == kMissing ? 0 : p * 10) + (b - '0');
  ++digits_;
  hold(b);
  return {};
}

CursorReportFilter::Step CursorReportFilter::step(std::uint8_t b) {
  if (state_ == State::off) return pass(b);
  // An Escape anywhere starts a new sequence; what was held before it is
  // the caller's.
  if (b == kEscape) {
    // Only the earlier bytes go out; this Escape is held, as it may begin the real answer.
    std::size_t n = held_len_;
    for (std::size_t i = 0; i < n; ++i) out_[i] = held_[i];
    held_len_ = 0;
    hold(b);
    state_ = State::escape;
    return {{out_.data(), n}, false};
  }
  switch (state_) {
    case State::off:
    case State::idle:
      return pass(b);
    case State::escape:
      if (b != '[') return abandon(b);
      hold(b);
      params_ = {kMissing, kMissing};
      digits_ = 0;
      state_ = State::row;
      return {};
    case State::row:
    case State::column: {
      int which = state_ == State::row ? 0 : 1;
      if (b >= '0' && b <= '9') return digit(b, which);
      if (b == ';' && state_ == State::row) {
        hold(b);
        digits_ = 0;
        state_ = State::column;
        return {};
      }
      if (b != 'R') return abandon(b);
      // Dropping the held bytes here is what keeps the report out of the input. Numbers left out
      // stay kMissing, so a bare ESC [ R also counts as an answer.
      held_len_ = 0;
      answered_ = true;
      state_ = State::off;
      return {{}, true};
    }
  }
  assert(false);
  return pass(b);
}

}  // namespace odp
