// The tick clock on Linux: CLOCK_MONOTONIC at 18.2065 ticks a second,
// counted from the first reading of the process, so timers run on across
// midnight and changes of the wall clock.
#pragma once

#include "doorkit/platform/clock.h"

namespace odp {

// Seconds by CLOCK_MONOTONIC, from an arbitrary origin: for the platform's
// own short timers.
[[nodiscard]] double monotonic_seconds();
// Milliseconds of the same clock.
[[nodiscard]] long monotonic_ms();
// The same clock as the kernel keeps it, to a few milliseconds, read at a
// fraction of the cost: for "did I look a moment ago?".
[[nodiscard]] double monotonic_seconds_coarse();

class MonotonicClock final : public Clock {
 public:
  Ticks now() override;
  // From the clock's own seconds, not from the tick it is in.
  [[nodiscard]] long ms_until(Ticks deadline) override;


 private:
  [[nodiscard]] double seconds();
  bool started_ = false;
  double origin_ = 0;
};

}  // namespace odp
