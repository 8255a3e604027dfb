#include "doorkit/platform/clock.h"

#include <cmath>

namespace odp {

long Clock::ms_until(Ticks deadline) {
  Ticks left = deadline - now();
  return left <= 0 ? 0 : static_cast<long>(std::ceil(left * 1000.0 / kTicksPerSecond));
}

}  // namespace odp
