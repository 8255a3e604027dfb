/*
 * Reads the kernel's monotonic clocks and gives the result as seconds, milliseconds or ticks.
 * MonotonicClock subtracts its own first reading, so its ticks start from 0.
 */
#include "doorkit/platform/linux/monotonic_clock.h"

#include <time.h>

namespace odp {

namespace {

timespec read_clock(clockid_t which) {
  timespec ts{};
  ::clock_gettime(which, &ts);
  return ts;
}

double seconds_of(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

double monotonic_seconds() { return seconds_of(read_clock(CLOCK_MONOTONIC)); }

double monotonic_seconds_coarse() { return seconds_of(read_clock(CLOCK_MONOTONIC_COARSE)); }

long monotonic_ms() {
  timespec ts = read_clock(CLOCK_MONOTONIC);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

double MonotonicClock::seconds() {
  double s = monotonic_seconds();
  if (!started_) {
    started_ = true;
    origin_ = s;
  }
  return s - origin_;
}

Ticks MonotonicClock::now() { return static_cast<Ticks>(seconds() * kTicksPerSecond); }

long MonotonicClock::ms_until(Ticks deadline) {
  // Deadline 2 falls at 2 / 18.2065 = 0.10985 s, so at 0.1 s about 9.85 ms go to whole_ceiling.
  double left = static_cast<double>(deadline) / kTicksPerSecond - seconds();
  if (left <= 0) return 0;
  return whole_ceiling(left * 1000.0);
}

}  // namespace odp
