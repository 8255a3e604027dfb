#include "doorkit/platform/cursor_report.h"

#include <cstring>

namespace odp {

void CursorReportFilter::arm() {
  armed_ = true;
  answered_ = false;
  passing_ = false;
  lexer_.reset();
  held_len_ = 0;
  row_ = column_ = 1;
}

void CursorReportFilter::give_back_held() {
  std::memcpy(out_.data() + out_len_, held_.data(), held_len_);
  out_len_ += held_len_;
  held_len_ = 0;
}

std::span<const std::uint8_t> CursorReportFilter::disarm() {
  out_len_ = 0;
  give_back_held();
  lexer_.reset();
  armed_ = false;
  return {out_.data(), out_len_};
}

CursorReportFilter::Step CursorReportFilter::step(std::uint8_t b) {
  out_len_ = 0;
  if (!armed_) {
    out_[out_len_++] = b;
    return {{out_.data(), out_len_}, false};
  }
  answer_now_ = false;
  lexer_.step(b, *this);
  if (answer_now_) {
    held_len_ = 0;  // the answer's bytes, from its Escape
    return {{}, true};
  }
  // An Escape that starts a sequence: what was held before it is the
  // caller's, and the new one may be the answer.
  if (b == TerminalLexer::kEscape && lexer_.pending()) {
    give_back_held();
    passing_ = false;
    held_[held_len_++] = b;
    return {{out_.data(), out_len_}, false};
  }
  if (passing_) {
    out_[out_len_++] = b;
  } else {
    held_[held_len_++] = b;
    // Too long for the answer: nothing of it need wait any more.
    if (lexer_.pending() && held_len_ > kHeldCap) passing_ = true;
    if (passing_ || !lexer_.pending()) give_back_held();
  }
  if (!lexer_.pending()) passing_ = false;
  return {{out_.data(), out_len_}, false};
}

void CursorReportFilter::sequence(const TerminalSequence& s) {
  if (passing_) return;  // its first bytes went back already
  const int row = s.arg_or(0, 1), column = s.arg_or(1, 1);
  if (!s.plain_csi('R') || s.arg_count > 2 || row > kMostInAnswer || column > kMostInAnswer)
    return;
  // Digits and the one separator, nothing else (no subparameter), between
  // the Escape and "[" and the R, which is not held yet.
  for (std::size_t i = 2; i < held_len_; ++i)
    if (held_[i] != ';' && (held_[i] < '0' || held_[i] > '9')) return;
  row_ = row;
  column_ = column;
  answered_ = answer_now_ = true;
  armed_ = false;
}

}  // namespace odp
