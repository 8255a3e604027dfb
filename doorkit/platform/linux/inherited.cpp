#include "doorkit/platform/linux/inherited.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/log.h"

namespace odp::inherited {

namespace {

// Descriptors noted at start. Past them the door's own files cannot
// lie unless this many are already taken, so an open one there was handed
// over.
constexpr int kNoted = 1024;

std::bitset<kNoted> g_open;
bool g_noted = false;

void hold_on_dev_null(int fd) {
  int held = ::open("/dev/null", O_RDWR);
  if (held < 0) {
    if (g_open[2])
      odp::log_line("descriptor %d is closed and /dev/null cannot hold it: %s",
                   fd, std::strerror(errno));
    return;
  }
  if (held != fd) {
    ::dup2(held, fd);
    ::close(held);
  }
}

// The descriptors open now, a batch of numbers in each look: poll() marks
// every number of the batch that holds no open descriptor as invalid, and
// given no time to wait it asks nothing of the open ones. (A fresh process's
// list of its descriptors, /proc/self/fd, takes the kernel longer to make
// than all the looks together.) False when a look cannot be made: a limit
// on descriptors below a batch.
bool note_by_poll() {
  constexpr std::size_t kBatch = 256;
  static_assert(kNoted % kBatch == 0);
  std::array<pollfd, kBatch> batch{};
  for (std::size_t base = 0; base < kNoted; base += kBatch) {
    for (std::size_t i = 0; i < kBatch; ++i) batch[i] = {static_cast<int>(base + i), 0, 0};
    int r = 0;
    do {
      r = ::poll(batch.data(), batch.size(), 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return false;
    for (std::size_t i = 0; i < kBatch; ++i) g_open[base + i] = (batch[i].revents & POLLNVAL) == 0;
  }
  return true;
}

}  // namespace

void note() {
  if (g_noted) return;
  g_noted = true;
  if (!note_by_poll())
    for (int fd = 0; fd < kNoted; ++fd) g_open[static_cast<std::size_t>(fd)] = fd_io::is_open(fd);
  for (int fd = 0; fd <= 2; ++fd)
    if (!g_open[static_cast<std::size_t>(fd)]) hold_on_dev_null(fd);
}

void forget() {
  g_open.reset();
  g_noted = false;
}

bool was_open(int fd) {
  note();
  if (fd < 0) return false;
  if (fd >= kNoted) return fd_io::is_open(fd);
  return g_open[static_cast<std::size_t>(fd)];
}

}  // namespace odp::inherited
