/*
 * Connects to an allowed address of the configured host and hands the one socket to FdLine for
 * both reading and writing. configure_tcp only stores the settings, so it must come before init.
 * init resolves the host and tries its addresses in turn until one connects; deinit closes the
 * socket, so a later init connects afresh.
 */
#include "doorkit/platform/linux/tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace odp {

void TcpLine::configure_tcp(const char* host, int port, const AllowList& allow, bool telnet,
                            Charset charset) {
  std::snprintf(host_, sizeof host_, "%s", host);
  port_ = port;
  allow_ = allow;
  tcp_telnet_ = telnet;
  tcp_charset_ = charset;
}

namespace {

// Connects fd to the address, waiting at most ms; 0 or the system's reason.
int connect_within(int fd, const sockaddr* address, socklen_t len, int ms) {
  if (::connect(fd, address, len) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd p{fd, POLLOUT, 0};
  int r = 0;
  do {
    r = ::poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return ETIMEDOUT;
  if (r < 0) return errno;
  // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded (0) or why
  // it failed, such as ECONNREFUSED.
  int err = 0;
  socklen_t n = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) != 0) return errno;
  return err;
}

}  // namespace

int TcpLine::connect_to(const char* host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[8];
  std::snprintf(service, sizeof service, "%d", port);
  addrinfo* found = nullptr;
  if (int r = ::getaddrinfo(host, service, &hints, &found); r != 0) {
    std::snprintf(why_, sizeof why_, "%s", ::gai_strerror(r));
    return -1;
  }
  int fd = -1;
  bool any_allowed = false;
  int err = 0;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    // Loopback always; another address when the allow list names it.
    if (!address_is_loopback(a->ai_addr, a->ai_addrlen) &&
        !address_allowed(a->ai_addr, a->ai_addrlen, allow_))
      continue;
    any_allowed = true;
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // The limit is for each address, so two that stay silent take about 20 seconds. The last
    // failure's reason is the one put in why_.
    err = connect_within(fd, a->ai_addr, a->ai_addrlen, kConnectMs);
    if (err != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (!any_allowed)
    std::snprintf(why_, sizeof why_, "not on loopback nor in --allow");
  else if (fd < 0)
    std::snprintf(why_, sizeof why_, "%s", std::strerror(err));
  else
    // The line reads without blocking on its own; writes wait as a socket's do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool TcpLine::init(int port) {
  why_[0] = 0;
  // A connection already open is kept, so a repeated init does not connect a second time.
  if (fd_ < 0) fd_ = connect_to(host_, port_);
  if (fd_ < 0) return false;
  configure(fd_, fd_, tcp_telnet_, tcp_charset_);
  return FdLine::init(port);
}

void TcpLine::deinit() {
  if (fd_ < 0) return;
  // The base class finishes first, while the descriptor it was given is still open.
  FdLine::deinit();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace odp
