#include "doorkit/platform/linux/inherited.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdlib>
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

// The descriptors open now, in one look at the process's list of them
// (/proc/self/fd), leaving out the one the look itself holds. False when the
// list cannot be read (no /proc mounted).
bool note_from_list() {
  int dir_fd = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return false;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return false;
  }
  while (const struct dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != 0 || fd < 0 || fd >= kNoted || fd == dir_fd) continue;
    g_open[static_cast<std::size_t>(fd)] = true;
  }
  ::closedir(dir);
  return true;
}

}  // namespace

void note() {
  if (g_noted) return;
  g_noted = true;
  g_open.reset();
  if (!note_from_list())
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
