#include "doorkit/platform/linux/fd_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doorkit/platform/linux/cp437.h"
#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/linux/term_mode.h"

namespace odp {

namespace {

bool is_socket(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void FdLine::configure(int in_fd, int out_fd, bool telnet, Charset charset) {
  cfg_in_ = in_fd;
  cfg_out_ = out_fd;
  telnet_ = telnet;
  charset_ = charset;
}

bool FdLine::init(int /*port*/) { return open_fds(cfg_in_, cfg_out_); }

bool FdLine::open_fds(int in_fd, int out_fd) {
  if (!fd_io::is_open(in_fd) || !fd_io::is_open(out_fd)) return false;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  open_ = true;
  closed_ = false;
  tx_len_ = rx_head_ = rx_count_ = 0;
  // A door under telnetd or sshd: the terminal must pass every key at once
  // and every byte unchanged.
  if (::isatty(in_fd_) != 0) term_mode::make_raw(in_fd_);
  if (out_fd_ != in_fd_ && ::isatty(out_fd_) != 0) term_mode::make_raw(out_fd_);
  if (is_socket(out_fd_)) {
    // Output is already gathered into large writes; do not hold it back.
    int one = 1;
    ::setsockopt(out_fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  if (telnet_) {
    std::uint8_t offers[24];
    queue_raw(offers, negotiator_.opening(offers));
    flush();
  }
  return true;
}

namespace {
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kClearScreen[] = {27, '[', 'H', 27, '[', '2', 'J'};
}  // namespace

bool FdLine::translating() const {
  return charset_ == Charset::utf8 && line_charset_is_allowed();
}

void FdLine::queue_raw(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (tx_len_ == tx_.size()) flush();
    tx_[tx_len_++] = bytes[i];
  }
}

void FdLine::transmit(std::span<const std::uint8_t> bytes) {
  if (!open_ || closed_) return;
  bool utf8 = translating();
  for (std::uint8_t b : bytes) {
    if (utf8 && b == kFormFeed) {
      // Terminals of today ignore a form feed; the door means "clear".
      queue_raw(kClearScreen, sizeof kClearScreen);
      continue;
    }
    std::uint8_t coded[4];
    std::size_t n = utf8 ? cp437_to_utf8(std::span(&b, 1), coded) : (coded[0] = b, 1);
    if (telnet_) {
      std::uint8_t escaped[8];
      queue_raw(escaped, telnet::escape(coded, n, escaped));
    } else {
      queue_raw(coded, n);
    }
  }
}

void FdLine::flush() {
  if (tx_len_ == 0) return;
  std::size_t n = tx_len_;
  tx_len_ = 0;
  if (open_ && !closed_ && !fd_io::write_all(out_fd_, tx_.data(), n)) {
    // A write that fails means the caller is gone. (One cut short by a stop
    // signal loses only what the session no longer needs.)
    if (!stop_requested_raw()) lose_carrier();
  }
}

void FdLine::lose_carrier() { closed_ = true; }

void FdLine::put_rx(std::uint8_t b) {
  rx_[(rx_head_ + rx_count_) % rx_.size()] = b;
  ++rx_count_;
}

void FdLine::take_input(std::uint8_t b) {
  if (telnet_) {
    telnet::Step s = filter_.step(b);
    if (s.kind == telnet::Step::Kind::negotiate) {
      std::uint8_t reply[3];
      queue_raw(reply, negotiator_.answer(s.verb, s.option, reply));
      return;
    }
    if (s.kind != telnet::Step::Kind::data) return;
    b = s.byte;
  }
  if (translating()) {
    int c = utf8_.step(b);
    if (c < 0) return;
    b = static_cast<std::uint8_t>(c);
  }
  put_rx(b);
}

void FdLine::pump() {
  if (!open_ || closed_) return;
  // Each byte read gives at most one byte for the caller's buffer, so read
  // no more than the buffer can still take.
  std::uint8_t raw[512];
  while (rx_.size() - rx_count_ >= sizeof raw) {
    std::size_t n = 0;
    fd_io::ReadResult r = fd_io::read_some(in_fd_, raw, sizeof raw, n);
    if (r == fd_io::ReadResult::closed) {
      lose_carrier();
      break;
    }
    if (r == fd_io::ReadResult::nothing) break;
    for (std::size_t i = 0; i < n; ++i) take_input(raw[i]);
    if (n < sizeof raw) break;
  }
  // Answers to the client's negotiation go out at once.
  if (telnet_) flush();
}

LineStatus FdLine::status() {
  // Bytes already buffered are taken first; the descriptor is read again
  // once they are gone, so a burst costs one read, not one per byte.
  if (rx_count_ == 0) pump();
  return LineStatus{open_ && !closed_, rx_count_ > 0};
}

std::uint8_t FdLine::receive() {
  if (rx_count_ == 0) pump();
  if (rx_count_ == 0) return 0;
  std::uint8_t b = rx_[rx_head_];
  rx_head_ = (rx_head_ + 1) % rx_.size();
  --rx_count_;
  return b;
}

void FdLine::purge_input() {
  pump();
  rx_head_ = rx_count_ = 0;
}

void FdLine::lower_dtr() {
  if (!open_) return;
  flush();
  if (is_socket(out_fd_)) ::shutdown(out_fd_, SHUT_RDWR);
  closed_ = true;
}

void FdLine::deinit() {
  if (!open_) return;
  flush();
  term_mode::release(in_fd_);
  if (out_fd_ != in_fd_) term_mode::release(out_fd_);
  open_ = false;
}

}  // namespace odp
