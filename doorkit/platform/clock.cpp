/*
 * Turns a tick deadline into milliseconds left to wait: one tick, 54.9 ms, gives 55.
 */
#include "doorkit/platform/clock.h"

namespace odp {

long Clock::ms_until(Ticks deadline) {
  Ticks left = deadline - now();
  return left <= 0 ? 0 : whole_ceiling(left * 1000.0 / kTicksPerSecond);
}

}  // namespace odp
