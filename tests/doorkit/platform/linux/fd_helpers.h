// Descriptors for the platform tests: socket pairs, pseudo-terminals, and
// reading what arrived within a time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace platform_test {

struct Pair {
  int a = -1, b = -1;
  // If socketpair fails, both ends stay -1 and the destructor closes nothing.
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) a = fds[0], b = fds[1];
  }
  ~Pair() {
    close_a();
    close_b();
  }
  void close_a() {
    if (a >= 0) ::close(a);
    // The -1 turns a second call, or the destructor's, into a no-op; otherwise it could close an
    // unrelated descriptor that has since been given the same number.
    a = -1;
  }
  void close_b() {
    if (b >= 0) ::close(b);
    b = -1;
  }
};

struct Pty {
  int master = -1, slave = -1;
  std::string slave_path;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    ::grantpt(master);
    ::unlockpt(master);
    slave_path = ::ptsname(master);
    // The slave opens only after unlockpt; O_NOCTTY keeps it from becoming the test process's
    // controlling terminal.
    slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

// Everything readable on fd until it stays quiet for quiet_ms.
inline std::string drain(int fd, int quiet_ms = 100) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The wait restarts after each read, so bytes arriving every 50 ms keep a 100 ms drain going.
    // After a hang-up, POLLIN stays set while unread bytes remain.
    if (::poll(&p, 1, quiet_ms) <= 0 || (p.revents & POLLIN) == 0) break;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

inline void put(int fd, const std::string& bytes) {
  [[maybe_unused]] ssize_t n = ::write(fd, bytes.data(), bytes.size());
}

inline double seconds_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Counts processor time of all the process's threads, so time blocked in poll adds nothing.
inline double cpu_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace platform_test
