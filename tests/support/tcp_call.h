// Loopback connections for the tests of the socket lines, door servers and
// socket doors: a listener on a free port of 127.0.0.1, callers that connect
// to it from a chosen loopback address, a connected pair of the two, and the
// rlogin handshake a board sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] bool ok() const { return fd_ >= 0; }
  // A caller's socket connected from the address from; -1 when it fails.
  [[nodiscard]] int connect_from(const char* from = "127.0.0.1") const {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (::bind(c, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        ::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(c);
      return -1;
    }
    int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return c;
  }
  // The next connection, waiting at most ms; -1 when none came.
  [[nodiscard]] int accept_within(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A connection on loopback: the door's side and the caller's, the caller's
// bound to from (127.0.0.1 or another loopback address); -1 on a side that
// failed. The holder closes them.
struct TcpCall {
  int door = -1, client = -1;
};

inline TcpCall tcp_call(const char* from = "127.0.0.1") {
  TcpCall call;
  Listener listener;
  if (!listener.ok()) return call;
  call.client = listener.connect_from(from);
  if (call.client >= 0) call.door = listener.accept_within(10000);
  return call;
}

// The rlogin handshake a board sends.
inline std::string rlogin_handshake(const std::string& client, const std::string& server,
                                    const std::string& terminal) {
  return std::string(1, '\0') + client + '\0' + server + '\0' + terminal + '\0';
}

}  // namespace testing_support
