// The tick clock: about 18.2 ticks a second, counted from a monotonic source
// so that timers keep working across midnight and clock changes.
#pragma once

#include <cstdint>

namespace odp {

using Ticks = std::int32_t;

// Ticks per second as the PC timer runs (1193180 / 65536).
constexpr double kTicksPerSecond = 18.2065;
// The rate in whole ticks, for timers set in whole seconds.
constexpr Ticks kWholeTicksPerSecond = static_cast<Ticks>(kTicksPerSecond);
static_assert(kWholeTicksPerSecond == 18);

// The least whole number not below x, for x well inside long's range: the
// waits' milliseconds and ticks rounded up without the maths library, which
// the door then does not load at all as it starts.
constexpr long whole_ceiling(double x) {
  long n = static_cast<long>(x);  // toward zero: the answer or one below it
  return static_cast<double>(n) < x ? n + 1 : n;
}

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual Ticks now() = 0;
  // Milliseconds from now until tick deadline begins, rounded up; 0 when it
  // has begun. A clock that knows its time finer than a tick says it closer.
  [[nodiscard]] virtual long ms_until(Ticks deadline);
};

}  // namespace odp
