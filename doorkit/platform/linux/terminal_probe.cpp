#include "doorkit/platform/linux/terminal_probe.h"

namespace odp {

namespace {

// Column 1, then e with an acute accent in UTF-8, then the request.
constexpr std::uint8_t kProbe[] = {'\r', 0xC3, 0xA9, 27, '[', '6', 'n'};
// Blanks over whatever the probe left on a terminal that showed its bytes
// (at most the two halves of the character and the request's four), and
// back to column 1. Blanks work on every terminal, ANSI or not.
constexpr std::uint8_t kErase[] = {'\r', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '\r'};

}  // namespace

ProbeResult ProbeLine::probe(Clock& clock, Waiter& waiter) {
  clock_ = &clock;
  filter_.arm();
  inner_->transmit(kProbe);
  inner_->flush();
  Ticks deadline = clock.now() + kAnswerTicks;
  for (;;) {
    while (!filter_.answered() && room() > CursorReportFilter::kHeldCap && pull()) {
    }
    if (filter_.answered() || !carrier_ || clock.now() - deadline >= 0) break;
    // Keys typed ahead fill what the probe keeps aside, and the rest waits
    // unread in the line, so a wait would end at once, again and again: the
    // door stops waiting, and an answer behind those keys is taken out late.
    if (room() <= CursorReportFilter::kHeldCap && inner_->status().rx_ready) break;
    probing_ = true;
    waiter.wait_until(deadline);
    probing_ = false;
  }
  late_end_ = clock.now() + kLateTicks;
  inner_->transmit(kErase);
  inner_->flush();
  if (!filter_.answered()) return ProbeResult::none;
  return filter_.column() == 2 ? ProbeResult::utf8 : ProbeResult::cp437;
}

bool ProbeLine::pull() {
  LineStatus s = inner_->status();
  carrier_ = s.carrier;
  if (!s.rx_ready) return false;
  keep(filter_.step(inner_->receive()).input);
  return true;
}

void ProbeLine::keep(std::span<const std::uint8_t> bytes) {
  // More than the kit's key buffer holds is lost there anyway.
  for (std::uint8_t b : bytes) {
    if (count_ == kKeysCap) return;
    keys_[(head_ + count_) % kKeysCap] = b;
    ++count_;
  }
}

LineStatus ProbeLine::status() {
  if (count_ == 0 && !filter_.armed()) return inner_->status();
  while (count_ == 0 && pull()) {
  }
  // An answer that has not come by now will not; a lone Escape held as its
  // possible start is the caller's key after all.
  if (filter_.armed() && clock_ != nullptr && clock_->now() - late_end_ >= 0)
    keep(filter_.disarm());
  if (count_ == 0) return LineStatus{carrier_, false};
  return LineStatus{inner_->status().carrier, true};
}

std::uint8_t ProbeLine::receive() {
  if (count_ == 0 && !filter_.armed()) return inner_->receive();
  if (count_ == 0 && !status().rx_ready) return 0;
  std::uint8_t b = keys_[head_];
  head_ = (head_ + 1) % kKeysCap;
  --count_;
  return b;
}

void ProbeLine::purge_input() {
  // What has arrived goes through the filter first, so that the start of an
  // answer thrown away here cannot leave its end to be read as keys.
  if (filter_.armed())
    while (pull()) {
    }
  inner_->purge_input();
  head_ = count_ = 0;
}

}  // namespace odp
