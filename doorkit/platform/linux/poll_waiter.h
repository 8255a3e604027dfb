// Waiting on Linux: poll() on the line's and the keyboard's descriptors and
// on the stop signals, with a timeout that ends at the kit's deadline or
// when a lone Escape on the keyboard falls due. Costs no CPU while it waits.
#pragma once

#include "doorkit/platform/waiter.h"

namespace odp {

// Milliseconds from now until the tick clock reaches deadline, rounded up;
// 0 when it has.
[[nodiscard]] long ms_until_tick(Ticks deadline);

class PollWaiter final : public Waiter {
 public:
  // Returns at once when decoded input already waits on either side.
  void wait_until(Ticks deadline) override { wait(deadline, true); }
  void wait_until_ignoring_line(Ticks deadline) override { wait(deadline, false); }

 private:
  void wait(Ticks deadline, bool watch_line);
};

}  // namespace odp
