/*
 * Turns poll, read and write results into a few plain outcomes. Reads poll with a zero timeout
 * first, so they return at once even on a blocking descriptor. Writes loop until all is out,
 * checking for a stop only when a signal interrupts them.
 */
#include "doorkit/platform/linux/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "doorkit/platform/linux/signals.h"

namespace odp::fd_io {

ReadResult read_some(int fd, std::uint8_t* buf, std::size_t cap, std::size_t& n) {
  n = 0;
  pollfd p{fd, POLLIN, 0};
  int r = ::poll(&p, 1, 0);
  if (r < 0) return errno == EINTR ? ReadResult::nothing : ReadResult::closed;
  if (r == 0) return ReadResult::nothing;
  if ((p.revents & POLLNVAL) != 0) return ReadResult::closed;
  // Readable, or hung up: a read then does not block and tells which.
  ssize_t got = ::read(fd, buf, cap);
  if (got > 0) {
    n = static_cast<std::size_t>(got);
    return ReadResult::data;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return ReadResult::nothing;
  // End of file (a read of 0) lands here too, so cap must be above 0: with cap 0, waiting bytes
  // would look like a closed descriptor.
  return ReadResult::closed;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) {
      if (stop_requested_raw()) return false;
      continue;
    }
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The descriptor came to us non-blocking: wait for room.
      pollfd p{fd, POLLOUT, 0};
      // An interrupted poll leaves revents at 0, so without a stop the loop simply tries the write
      // again.
      if (::poll(&p, 1, -1) < 0 && errno == EINTR && stop_requested_raw()) return false;
      if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool is_open(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

}  // namespace odp::fd_io
