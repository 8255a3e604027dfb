#include "doorkit/platform/linux/rlogin_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The longest secret a board can send: the client user name's field of the
// handshake.
constexpr std::size_t kSecretMost = sizeof(rlogin::Handshake::client_user) - 1;

// Why the secret file cannot be trusted or used as it is, for the log; null
// when it can.
const char* secret_file_fault(int fd, int open_err) {
  if (fd < 0)
    return open_err == ELOOP ? "it is a symbolic link (name the file itself)"
                             : std::strerror(open_err);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if ((st.st_mode & (S_IROTH | S_IWOTH)) != 0)
    return "other users may read or change it (chmod o= it, and keep it the door's user's)";
  return nullptr;
}

// The first line of the secret file, without its line end, into out (room
// for kSecretMost characters and the NUL). A secret the handshake cannot
// carry whole (longer, or holding a NUL) is refused, never cut.
bool read_secret(const char* path, char (&out)[kSecretMost + 1]) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (const char* fault = secret_file_fault(fd, errno)) {
    odp::log_line("cannot use the rlogin secret file %s: %s", path, fault);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Room for the longest secret, its line end and one byte more.
  char bytes[kSecretMost + 3];
  std::size_t n = 0;
  int err = 0;
  while (n < sizeof bytes) {
    ssize_t r = ::read(fd, bytes + n, sizeof bytes - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) err = errno;
    if (r <= 0) break;
    n += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (err != 0) {
    odp::log_line("cannot read the rlogin secret file %s: %s", path, std::strerror(err));
    return false;
  }
  std::size_t len = 0;
  while (len < n && bytes[len] != '\r' && bytes[len] != '\n') ++len;
  if (len > kSecretMost) {
    odp::log_line("the secret in the rlogin secret file %s is longer than the %zu characters a "
                  "board can send",
                  path, kSecretMost);
    return false;
  }
  if (std::memchr(bytes, 0, len) != nullptr) {
    odp::log_line("the secret in the rlogin secret file %s holds a NUL byte, which a board "
                  "cannot send",
                  path);
    return false;
  }
  if (len == 0) {
    odp::log_line("the rlogin secret file %s holds no secret on its first line", path);
    return false;
  }
  std::memcpy(out, bytes, len);
  out[len] = 0;
  return true;
}

// Reads the handshake a byte at a time (nothing past it is taken from the
// connection) until it is whole, bad, closed or out of time.
bool read_handshake(const RloginAsk& ask, const char* peer, rlogin::Parser& parser) {
  // The end is fixed once for the whole handshake, so a peer that sends a byte now and then gains
  // no extra time.
  const long deadline = monotonic_ms() + ask.timeout_ms;
  for (;;) {
    long left = deadline - monotonic_ms();
    if (left <= 0) {
      odp::log_line("rlogin from %s: no whole handshake within %d seconds; closed", peer,
                    (ask.timeout_ms + 999) / 1000);
      return false;
    }
    // stop_requested() would also set g_kernel_listens, after which a stop signal no longer ends
    // the process but only sets the flag and wakes the waiter. The raw test leaves that as it is.
    if (stop_requested_raw()) {
      odp::log_line("rlogin from %s: the door was stopped during the handshake", peer);
      return false;
    }
    pollfd p{ask.in_fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    // Going round again lets the stop test above see what the signal did, and the time left is
    // worked out anew.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      odp::log_line("rlogin from %s: %s", peer, std::strerror(errno));
      return false;
    }
    // A timeout is reported in one place, by the time test at the top of the loop.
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

// Judges the connection's peer by its address, naming it in peer for the
// log; a peer the door cannot see (the other end of a local socket pair, a
// pipe, a terminal) only when --allow names "local": socat without nofork
// hands the door such a pair for a caller from anywhere.
bool peer_allowed(const RloginAsk& ask, char* peer, std::size_t cap) {
  static const AllowList kLoopback{};
  const AllowList& list = ask.allow != nullptr ? *ask.allow : kLoopback;
  sockaddr_storage address{};
  socklen_t len = sizeof address;
  bool unseen = false;
  if (::getpeername(ask.in_fd, reinterpret_cast<sockaddr*>(&address), &len) == 0) {
    describe_address(reinterpret_cast<sockaddr*>(&address), len, peer, cap);
    unseen = address.ss_family == AF_UNIX;
  } else if (errno == ENOTSOCK) {
    std::snprintf(peer, cap, "a pipe or terminal (descriptor %d)", ask.in_fd);
    unseen = true;
  } else {
    odp::log_line("the rlogin line (descriptor %d) is not a connection whose peer can be "
                  "checked: %s",
                  ask.in_fd, std::strerror(errno));
    return false;
  }
  if (unseen) {
    if (list.local) return true;
    odp::log_line("rlogin from %s: the peer behind it cannot be seen, and --allow does not name "
                  "local (give the door the network connection itself: socat's nofork, xinetd, "
                  "a systemd socket); closed",
                  peer);
    return false;
  }
  if (!address_allowed(reinterpret_cast<sockaddr*>(&address), len, list)) {
    odp::log_line("rlogin from %s: not an allowed peer (see --allow); closed", peer);
    return false;
  }
  return true;
}

}  // namespace

bool rlogin_take(const RloginAsk& ask, LineCaller& out) {
  char peer[80] = "?";
  if (!peer_allowed(ask, peer, sizeof peer)) return false;
  char secret[kSecretMost + 1] = "";
  const bool secret_asked = ask.secret_path != nullptr && ask.secret_path[0] != 0;
  if (secret_asked && !read_secret(ask.secret_path, secret)) return false;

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
  // none means only that --rlogin was not given. A failed attempt is reported as refused, so the
  // two can be told apart.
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
