// The waits' rounding up: whole_ceiling agrees with the maths library's
// ceiling on whole numbers, on both sides of them and on the waits' own
// values, so no wait is a millisecond or a tick shorter or longer for it.
#include "doorkit/platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Clock_WholeCeiling, AgreesWithTheMathsLibrary) {
  const double cases[] = {
      0.0,    -0.0,   0.25,   1.0,   1.5,    -0.25,  -1.0,   -1.5,
      1e-300, 4e15,   -4e15,  1e9 + 0.5,
      // One tick in milliseconds, a minute of ticks, an hour of milliseconds
      // in ticks: what the clocks and od_sleep hand it.
      1000.0 / odp::kTicksPerSecond, 60 * odp::kTicksPerSecond,
      3600 * 1000 * odp::kTicksPerSecond / 1000.0,
  };
  for (double x : cases) {
    for (double v : {x, std::nextafter(x, 1e18), std::nextafter(x, -1e18)})
      EXPECT_EQ(odp::whole_ceiling(v), static_cast<long>(std::ceil(v))) << v;
  }
  // A tick left is 55 ms of waiting.
  static_assert(odp::whole_ceiling(1000.0 / odp::kTicksPerSecond) == 55);
}

}  // namespace
