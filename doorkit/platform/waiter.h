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
  // As wait_until, but the caller's line does not end the wait: for a kit
  // that cannot take the caller's bytes now (its key buffer is full), to
  // whom bytes the line holds would otherwise end every wait at once.
  virtual void wait_until_ignoring_line(Ticks deadline) { wait_until(deadline); }
};

}  // namespace odp
