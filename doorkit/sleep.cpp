// Waiting a while with the session still watched: the kernel runs before and
// after each wait, so carrier loss, a stopping signal, the time limit and the
// sysop's keys act as they would at a key prompt.
#include <chrono>
#include <cstdint>
#include <thread>

#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

using namespace odk;

void od_sleep(od_long milliseconds) {
  open_session();
  if (milliseconds < 0) milliseconds = 0;
  if (odp::platform.clock == nullptr || odp::platform.waiter == nullptr) {
    // No clock to count on: a plain wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  // Whole ticks, rounded up, so that a short wait still lets one tick pass;
  // an hour at most.
  constexpr od_long kHour = 3600;
  if (milliseconds > kHour * 1000) milliseconds = kHour * 1000;
  auto ticks =
      static_cast<std::int64_t>(odp::whole_ceiling(milliseconds * odp::kTicksPerSecond / 1000.0));
  od_long until = ticks_now() + static_cast<od_long>(ticks);
  for (;;) {
    od_kernal();
    if (ticks_now() - until >= 0) return;
    od_long next = next_kernel_deadline();
    odp::flush_all();
    const od_long wake = next - until < 0 ? next : until;
    // Keys typed further ahead than the key buffer holds wait in the line;
    // a wait that the line could end would then end at once, over and over.
    if (caller_input_blocked()) odp::platform.waiter->wait_until_ignoring_line(wake);
    else odp::platform.waiter->wait_until(wake);
  }
}
