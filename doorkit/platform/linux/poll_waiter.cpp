/*
 * Puts the door to sleep in a single poll() until input, a signal or the deadline ends the wait.
 * Output is flushed first, then input already buffered is looked for, since poll() cannot see
 * bytes that have left the descriptor. The wait returns no reason, so the caller has to check its
 * sources again each time.
 */
#include "doorkit/platform/linux/poll_waiter.h"

#include <poll.h>

#include <array>
#include <climits>

#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/platform.h"

namespace odp {

long ms_until_tick(Ticks deadline) {
  return platform.clock != nullptr ? platform.clock->ms_until(deadline) : 0;
}

void PollWaiter::wait(Ticks deadline, bool watch_line) {
  // Whatever is still queued goes out before the door sits waiting.
  flush_all();
  Line* line = watch_line ? platform.line : nullptr;
  Keyboard* keys = platform.keyboard;

  if ((line != nullptr && line->input_buffered()) || (keys != nullptr && keys->keys_buffered()))
    return;
  long ms = ms_until_tick(deadline);
  if (keys != nullptr) {
    long escape = keys->escape_ms_left();
    if (escape >= 0 && escape < ms) ms = escape;
  }
  if (ms <= 0) return;

  std::array<pollfd, 3> fds{};
  nfds_t n = 0;
  auto watch = [&](int fd) {
    if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
  };
  if (line != nullptr) watch(line->wait_fd());
  // True only when the line's descriptor took slot 0; with a negative wait_fd() the next
  // descriptor sits there instead.
  bool line_watched = n > 0;
  if (platform.keyboard != nullptr) watch(platform.keyboard->wait_fd());
  watch(signal_wake_fd());
  int ready = ::poll(fds.data(), n, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
  // A signal (EINTR) or a readable descriptor: the caller looks again.
  if (ready > 0 && line_watched && fds[0].revents != 0) line->input_arrived();
  drain_signal_wake();
}

}  // namespace odp
