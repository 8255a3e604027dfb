#include "doorkit/platform/linux/monotonic_clock.h"

#include <time.h>

#include <cmath>

namespace odp {

double monotonic_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double monotonic_seconds_coarse() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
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
  double left = static_cast<double>(deadline) / kTicksPerSecond - seconds();
  if (left <= 0) return 0;
  return static_cast<long>(std::ceil(left * 1000.0));
}

}  // namespace odp
