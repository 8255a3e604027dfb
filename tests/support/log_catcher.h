// A datagram socket at /dev/log in place of the system's logger, while no
// logger has one there, to read what a door sends the system log.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// Removed when the object goes.
class LogCatcher {
 public:
  LogCatcher() {
    struct stat st{};
    if (::lstat("/dev/log", &st) == 0) return;  // a logger owns it
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "/dev/log");
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
    }
  }
  ~LogCatcher() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink("/dev/log");
  }
  LogCatcher(const LogCatcher&) = delete;
  LogCatcher& operator=(const LogCatcher&) = delete;
  [[nodiscard]] bool ready() const { return fd_ >= 0; }
  // Every message that came within ms of the last.
  std::vector<std::string> messages(int ms = 300) {
    std::vector<std::string> got;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      char buf[2048];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
};


}  // namespace testing_support
