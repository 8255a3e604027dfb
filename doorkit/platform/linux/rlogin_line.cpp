#include "doorkit/platform/linux/rlogin_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/inherited.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/options.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/log.h"
#include "doorkit/text/copy.h"

namespace odp {

namespace {

// The first line of the secret file, without its line end, into out.
bool read_secret(const char* path, char* out, std::size_t cap) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    odp::log_line("cannot read the rlogin secret file %s: %s", path, std::strerror(errno));
    return false;
  }
  ssize_t n = ::read(fd, out, cap - 1);
  int err = errno;
  ::close(fd);
  if (n < 0) {
    odp::log_line("cannot read the rlogin secret file %s: %s", path, std::strerror(err));
    return false;
  }
  out[n] = 0;
  out[std::strcspn(out, "\r\n")] = 0;
  if (out[0] == 0) {
    odp::log_line("the rlogin secret file %s holds no secret on its first line", path);
    return false;
  }
  return true;
}

// Reads the handshake a byte at a time (nothing past it is taken from the
// connection) until it is whole, bad, closed or out of time.
bool read_handshake(const RloginAsk& ask, const char* peer, rlogin::Parser& parser) {
  const long deadline = monotonic_ms() + ask.timeout_ms;
  for (;;) {
    long left = deadline - monotonic_ms();
    if (left <= 0) {
      odp::log_line("rlogin from %s: no whole handshake within %d seconds; closed", peer,
                    (ask.timeout_ms + 999) / 1000);
      return false;
    }
    if (stop_requested_raw()) {
      odp::log_line("rlogin from %s: the door was stopped during the handshake", peer);
      return false;
    }
    pollfd p{ask.in_fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      odp::log_line("rlogin from %s: %s", peer, std::strerror(errno));
      return false;
    }
    if (r == 0) continue;
    std::uint8_t b = 0;
    ssize_t n = ::read(ask.in_fd, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      odp::log_line("rlogin from %s: the connection closed during the handshake", peer);
      return false;
    }
    switch (parser.step(b)) {
      case rlogin::Progress::more:
        break;
      case rlogin::Progress::done:
        return true;
      case rlogin::Progress::bad:
        odp::log_line("rlogin from %s: %s; closed", peer,
                      parser.fault() == rlogin::Parser::Fault::too_long
                          ? "a handshake field too long"
                          : "not an rlogin handshake (no opening NUL)");
        return false;
    }
  }
}

}  // namespace

bool rlogin_take(const RloginAsk& ask, LineCaller& out) {
  sockaddr_storage peer_addr{};
  socklen_t len = sizeof peer_addr;
  char peer[80] = "?";
  if (::getpeername(ask.in_fd, reinterpret_cast<sockaddr*>(&peer_addr), &len) != 0) {
    odp::log_line("the rlogin line (descriptor %d) is not a connection whose peer can be "
                  "checked: %s",
                  ask.in_fd, std::strerror(errno));
    return false;
  }
  describe_address(reinterpret_cast<sockaddr*>(&peer_addr), len, peer, sizeof peer);
  static const AllowList kLoopback{};
  if (!address_allowed(reinterpret_cast<sockaddr*>(&peer_addr), len,
                       ask.allow != nullptr ? *ask.allow : kLoopback)) {
    odp::log_line("rlogin from %s: not an allowed peer (see --allow); closed", peer);
    return false;
  }
  char secret[256] = "";
  const bool secret_asked = ask.secret_path != nullptr && ask.secret_path[0] != 0;
  if (secret_asked && !read_secret(ask.secret_path, secret, sizeof secret)) return false;

  rlogin::Parser parser;
  if (!read_handshake(ask, peer, parser)) return false;
  const rlogin::Handshake& h = parser.handshake();
  if (secret_asked && !rlogin::same_secret(h.client_user.data(), secret)) {
    odp::log_line("rlogin from %s: the board's secret does not match; closed", peer);
    return false;
  }
  char name[sizeof LineCaller::name];
  if (const char* fault = rlogin::caller_name(h.server_user.data(), name, sizeof name)) {
    odp::log_line("rlogin from %s: %s as the caller (the server user name); closed", peer, fault);
    return false;
  }
  static constexpr std::uint8_t kTaken[] = {0};
  if (!fd_io::write_all(ask.out_fd, kTaken, sizeof kTaken)) {
    odp::log_line("rlogin from %s: the connection closed during the handshake", peer);
    return false;
  }
  out = LineCaller{};
  odt::copy_text(out.name, sizeof out.name, name);
  out.ansi = rlogin::terminal_shows_ansi(h.terminal.data());
  out.rate = rlogin::terminal_speed(h.terminal.data());
  return true;
}

LineCallerFound caller_from_rlogin(LineCaller& caller) {
  const LinuxOptions& o = linux_options;
  if (!o.rlogin) return LineCallerFound::none;
  RloginAsk ask;
  if (!line_descriptors(o, ask.in_fd, ask.out_fd)) {
    odp::log_line("--rlogin takes the caller on a connection handed to the door (standard input "
                  "and output, or --line=fd:N), not on %s",
                  o.line == LineKind::tcp ? "a connection of the door's own" : o.line_path);
    return LineCallerFound::refused;
  }
  if (!inherited::was_open(ask.in_fd) || !inherited::was_open(ask.out_fd)) {
    odp::log_line("no rlogin line: descriptor %d was not open when the door started",
                  inherited::was_open(ask.in_fd) ? ask.out_fd : ask.in_fd);
    return LineCallerFound::refused;
  }
  ask.allow = &o.allow;
  ask.secret_path = o.rlogin_secret_path;
  ask.timeout_ms = o.rlogin_timeout_ms;
  return rlogin_take(ask, caller) ? LineCallerFound::caller : LineCallerFound::refused;
}

}  // namespace odp
