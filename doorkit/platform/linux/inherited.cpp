#include "doorkit/platform/linux/inherited.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/log.h"

namespace odp::inherited {

namespace {

// Descriptors looked at one by one. Past them the door's own files cannot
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

}  // namespace

void note() {
  if (g_noted) return;
  g_noted = true;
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
