// Asking the caller's terminal what it is: the door prints a two-byte UTF-8
// character at the start of the row and asks where the cursor went
// (ESC [ 6 n). A terminal that answers understands ANSI; one that reports
// column 2 took the two bytes as one character, so it speaks UTF-8.
//
// The probe line sits in front of the caller's line and takes the answer
// out of the input, also when it comes split across reads or after the
// door stopped waiting for it, so it never reaches the booth as keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "doorkit/platform/clock.h"
#include "doorkit/platform/cursor_report.h"
#include "doorkit/platform/line.h"
#include "doorkit/platform/waiter.h"

namespace odp {

enum class ProbeResult {
  none,   // no answer in time: a terminal without ANSI, or a slow one
  cp437,  // an answer, and the character took two columns
  utf8,   // an answer, and the character took one column
};

class ProbeLine final : public Line {
 public:
  // How long the door waits for the answer: at most half a second.
  static constexpr Ticks kAnswerTicks = 9;
  // How long after that an answer held up on the way is still taken out.
  static constexpr Ticks kLateTicks = 182;

  // The line the probe line stands in front of.
  void wrap(Line* inner) { inner_ = inner; }
  [[nodiscard]] Line* inner() const { return inner_; }

  // Sends the probe, waits for the answer, and erases what the probe drew.
  // Keys the caller typed meanwhile stay in the input, in their order.
  [[nodiscard]] ProbeResult probe(Clock& clock, Waiter& waiter);

  bool init(int port) override { return inner_->init(port); }
  void set_rate(RateCode code) override { inner_->set_rate(code); }
  void transmit(std::span<const std::uint8_t> bytes) override { inner_->transmit(bytes); }
  LineStatus status() override;
  std::uint8_t receive() override;
  void purge_input() override;
  void lower_dtr() override { inner_->lower_dtr(); }
  void deinit() override { inner_->deinit(); }
  void flush() override { inner_->flush(); }
  [[nodiscard]] int wait_fd() const override { return inner_->wait_fd(); }
  void input_arrived() override { inner_->input_arrived(); }
  // While the probe itself waits, the keys it keeps aside are no reason to
  // end the wait: it is the answer the probe waits for.
  [[nodiscard]] bool input_buffered() const override {
    return (count_ > 0 && !probing_) || inner_->input_buffered();
  }

 private:
  static constexpr std::size_t kKeysCap = 256;
  // Takes one received byte through the filter; false when none waits.
  bool pull();
  void keep(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::size_t room() const { return kKeysCap - count_; }

  Line* inner_ = nullptr;
  Clock* clock_ = nullptr;
  CursorReportFilter filter_;
  Ticks late_end_ = 0;
  bool carrier_ = true;
  bool probing_ = false;
  // The caller's bytes that came through the filter, not yet received.
  std::array<std::uint8_t, kKeysCap> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace odp
