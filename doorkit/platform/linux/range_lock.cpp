#include "doorkit/platform/linux/range_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "doorkit/platform/linux/signals.h"

namespace odp {

namespace {

// A system without locks of the open file has the process's own, which
// order the nodes as well (each node is one process).
bool g_process_locks = false;

// The timer that ends a wait, made once in each process (a child of fork has
// none of its parent's timers).
timer_t g_timer{};
pid_t g_timer_made_in = 0;

bool wait_timer(timer_t& timer) {
  if (g_timer_made_in != ::getpid()) {
    take_wait_over_signal();
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = wait_over_signal();
    if (::timer_create(CLOCK_MONOTONIC, &ev, &g_timer) != 0) return false;
    g_timer_made_in = ::getpid();
  }
  timer = g_timer;
  return true;
}

int set_lock(int fd, bool wait, struct flock& range) {
  int cmd = g_process_locks ? (wait ? F_SETLKW : F_SETLK) : (wait ? F_OFD_SETLKW : F_OFD_SETLK);
  int result = ::fcntl(fd, cmd, &range);
  if (result != 0 && errno == EINVAL && !g_process_locks) {
    g_process_locks = true;
    return set_lock(fd, wait, range);
  }
  return result == 0 ? 0 : errno;
}

bool held_elsewhere(int error) { return error == EAGAIN || error == EACCES || error == EINTR; }

}  // namespace

int lock_range(int fd, short type, off_t start, off_t length, long ms) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  int error = set_lock(fd, false, range);
  if (error == 0 || !held_elsewhere(error) || ms <= 0 || type == F_UNLCK)
    return held_elsewhere(error) ? EAGAIN : error;
  timer_t timer;
  if (!wait_timer(timer)) return errno;
  // The timer goes off again and again after its time: one that goes off
  // before the lock's wait began would otherwise leave that wait unbounded.
  struct itimerspec when {};
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = (ms % 1000) * 1000000L;
  when.it_interval.tv_nsec = 10 * 1000000L;
  if (::timer_settime(timer, 0, &when, nullptr) != 0) return errno;
  error = set_lock(fd, true, range);
  struct itimerspec off {};
  (void)::timer_settime(timer, 0, &off, nullptr);
  return held_elsewhere(error) ? EAGAIN : error;
}

}  // namespace odp
