// Blocking until something happens: a byte from the caller, a local key, or
// the next timer falling due. The kit never spins; it waits here.
#pragma once

#include "doorkit/platform/clock.h"

namespace odp {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Returns when input may be waiting on either side or the clock has passed
  // deadline (a tick count). May return early; callers re-check.
  virtual void wait_until(Ticks deadline) = 0;
};

}  // namespace odp
