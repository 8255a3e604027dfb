#include "doorkit/platform/linux/fd_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "doorkit/platform/byte_search.h"
#include "doorkit/platform/linux/cp437_utf8_run.h"
#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/poll_waiter.h"
#include "doorkit/platform/linux/signals.h"
#include "doorkit/platform/linux/term_mode.h"
#include "doorkit/platform/platform.h"

namespace odp {

namespace {

bool is_socket(int fd) {
  struct stat st{};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

void FdLine::configure(int in_fd, int out_fd, bool telnet, Charset charset, bool offers) {
  cfg_in_ = in_fd;
  cfg_out_ = out_fd;
  telnet_ = telnet;
  telnet_offers_ = offers;
  charset_ = charset;
}

bool FdLine::init(int /*port*/) { return open_fds(cfg_in_, cfg_out_); }

bool FdLine::open_fds(int in_fd, int out_fd) {
  if (!fd_io::is_open(in_fd) || !fd_io::is_open(out_fd)) return false;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  open_ = true;
  closed_ = false;
  tx_start_ = tx_len_ = rx_head_ = rx_count_ = 0;
  stalled_since_ = last_look_ = -1;
  clear_match_ = 0;
  reply_queued_ = false;
  // A door under telnetd or sshd: the terminal must pass every key at once
  // and every byte unchanged.
  if (::isatty(in_fd_) != 0) term_mode::make_raw(in_fd_);
  if (out_fd_ != in_fd_ && ::isatty(out_fd_) != 0) term_mode::make_raw(out_fd_);
  if (is_socket(out_fd_)) {
    writes_ = Writes::socket;
    // Output is already gathered into large writes; do not hold it back.
    int one = 1;
    ::setsockopt(out_fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else {
    int flags = ::fcntl(out_fd_, F_GETFL);
    writes_ = flags >= 0 && (flags & O_NONBLOCK) != 0 ? Writes::non_blocking : Writes::blocking;
  }
  if (telnet_ && telnet_offers_) {
    std::uint8_t offers[24];
    queue_raw(offers, negotiator_.opening(offers));
    flush();
  }
  return true;
}

namespace {
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kClearScreen[] = {27, '[', 'H', 27, '[', '2', 'J'};
// The ANSI clear, which terminals of today do without sending the cursor
// home (as BBS terminals do); on a UTF-8 line the home follows it, unless it
// came just before.
constexpr std::uint8_t kClearCode[] = {27, '[', '2', 'J'};
constexpr std::uint8_t kHome[] = {27, '[', 'H'};
// Most bytes one byte of the door's output becomes on the line.
constexpr std::size_t kMostPerByte = sizeof kClearScreen;
// Room the queue keeps for one step: a byte that may become the whole
// clear, with the home after it, or the start of a run.
constexpr std::size_t kStepRoom = std::max(kMostPerByte + sizeof kHome, kUtf8RunSlack + 3);
// A run that would fit only this short a part of itself into the queue waits
// for the queue to go out, so that runs and writes stay long.
constexpr std::size_t kShortRun = 1024;
constexpr std::size_t kShortRunRoom = 3 * kShortRun + kUtf8RunSlack;

// How far the bytes seen so far go into the ANSI clear's lead (escape, "[",
// "2"; a "J" after it makes the clear), and whether the cursor home came
// right before it, in which case the clear needs no home after it: the steps
// of "ESC [ H ESC [ 2" and of "ESC [ 2".
enum ClearLead : int {
  kAtNothing, kAtEscape, kAtBracket, kAtHome, kAtHomeEscape, kAtHomeBracket, kAtHomedLead, kAtLead
};
int clear_lead_after(int state, std::uint8_t b) {
  switch (b) {
    case 27: return state == kAtHome ? kAtHomeEscape : kAtEscape;
    case '[':
      return state == kAtEscape ? kAtBracket : state == kAtHomeEscape ? kAtHomeBracket : kAtNothing;
    case 'H': return state == kAtBracket || state == kAtHomeBracket ? kAtHome : kAtNothing;
    case '2':
      return state == kAtBracket ? kAtLead : state == kAtHomeBracket ? kAtHomedLead : kAtNothing;
    default: return kAtNothing;
  }
}

// The same after bytes[0..n), which hold no "J": only their last six can
// still be part of a lead and the home before it.
int clear_lead_after(int state, const std::uint8_t* bytes, std::size_t n) {
  constexpr std::size_t kLongest = sizeof kClearScreen - 1;
  std::size_t from = 0;
  if (n >= kLongest) {
    state = kAtNothing;
    from = n - kLongest;
  }
  for (std::size_t k = from; k < n; ++k) state = clear_lead_after(state, bytes[k]);
  return state;
}

// Where in bytes[0..n) the next byte lies that the table alone cannot
// translate: a form feed, or a "J" that may end the clear; n when none does.
std::size_t next_stop(const std::uint8_t* bytes, std::size_t n) {
  static constexpr std::uint8_t kStops[] = {kFormFeed, kClearCode[3]};
  return first_of(std::span(bytes, n), kStops);
}
}  // namespace

bool FdLine::translating() const {
  return charset_ == Charset::utf8 && line_charset_is_allowed();
}

bool FdLine::make_room(std::size_t n) {
  if (tx_.size() - tx_len_ >= n) return true;
  if (tx_start_ > 0) {
    std::memmove(tx_.data(), tx_.data() + tx_start_, tx_len_ - tx_start_);
    tx_len_ -= tx_start_;
    tx_start_ = 0;
    if (tx_.size() - tx_len_ >= n) return true;
  }
  write_out();
  return open_ && !closed_;
}

void FdLine::queue_raw(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    if (!make_room(1)) return;
    std::size_t k = std::min(n, tx_.size() - tx_len_);
    std::memcpy(tx_.data() + tx_len_, bytes, k);
    tx_len_ += k;
    bytes += k;
    n -= k;
  }
}

void FdLine::send_run(const std::uint8_t* bytes, std::size_t n) {
  while (n >= kStraightRun) {
    if (!open_ || closed_) return;
    // Whole pieces go straight, in the same write as what is queued before
    // them; the last few bytes of the run wait in the queue with what the
    // door sends next, so the line gets large writes and no small ones.
    const std::size_t queued = tx_len_ - tx_start_;
    long w = write_some(tx_.data() + tx_start_, queued, bytes, n - n % kStraightRun);
    if (w < 0) {
      lose_carrier();
      return drop_output();
    }
    auto taken = static_cast<std::size_t>(w);
    if (taken == 0) {
      // The line takes nothing now. What is queued waits, as any output
      // does (a kit pass run meanwhile may queue more, which goes too);
      // then a queue's worth of the run waits there, and the rest goes
      // straight once the line takes output again.
      if (queued > 0) {
        write_out();
        continue;
      }
      taken = std::min(n, tx_.size());
      queue_raw(bytes, taken);
    } else {
      stalled_since_ = -1;
      const std::size_t from_queue = std::min(taken, queued);
      tx_start_ += from_queue;
      if (tx_start_ == tx_len_) tx_start_ = tx_len_ = 0;
      taken -= from_queue;
    }
    bytes += taken;
    n -= taken;
  }
  queue_raw(bytes, n);
}

// Telnet without translation: runs up to the next 255 go out as they are,
// and each 255 is doubled.
void FdLine::queue_escaped(const std::uint8_t* bytes, std::size_t n) {
  static constexpr std::uint8_t kEscapedIac[] = {telnet::IAC, telnet::IAC};
  while (n > 0) {
    const auto* iac = static_cast<const std::uint8_t*>(std::memchr(bytes, telnet::IAC, n));
    std::size_t run = iac == nullptr ? n : static_cast<std::size_t>(iac - bytes);
    send_run(bytes, run);
    if (run == n) return;
    queue_raw(kEscapedIac, sizeof kEscapedIac);
    bytes += run + 1;
    n -= run + 1;
  }
}

// Code page 437 to UTF-8, by table, straight into the queue. A form feed and
// the clear's "J" stop a run: the form feed becomes the clear and the cursor
// home, and a "J" that ends the clear (its lead may have come in earlier
// sends) gets the home after it. UTF-8 never holds a 255, so telnet needs no
// escaping here.
void FdLine::queue_utf8(const std::uint8_t* bytes, std::size_t n) {
  std::size_t i = 0;
  std::size_t need = kStepRoom;  // room the next step takes
  while (i < n) {
    if (!make_room(need)) return;
    need = kStepRoom;
    std::uint8_t* out = tx_.data() + tx_len_;
    std::uint8_t* const end = tx_.data() + tx_.size();
    while (i < n && static_cast<std::size_t>(end - out) >= kStepRoom) {
      // A long stretch of text that is its own UTF-8 goes as it is, most of
      // it straight from the door's bytes.
      if (n - i >= kStraightRun) {
        std::size_t same = cp437_utf8_same(bytes + i, n - i);
        if (same >= kStraightRun) same = next_stop(bytes + i, same);
        if (same >= kStraightRun) {
          tx_len_ = static_cast<std::size_t>(out - tx_.data());
          send_run(bytes + i, same);
          clear_match_ = clear_lead_after(clear_match_, bytes + i, same);
          i += same;
          out = tx_.data() + tx_len_;  // where the queue now ends
          break;
        }
      }
      // As much of the run as surely fits goes by the table, up to the next
      // byte that needs more.
      const std::size_t fits = (static_cast<std::size_t>(end - out) - kUtf8RunSlack) / 3;
      if (fits < kShortRun && n - i > fits) {
        need = kShortRunRoom;
        break;
      }
      const std::size_t ask = std::min(n - i, fits);
      const std::size_t run = next_stop(bytes + i, ask);
      out += cp437_utf8_run(bytes + i, run, out);
      clear_match_ = clear_lead_after(clear_match_, bytes + i, run);
      i += run;
      if (run == ask) continue;  // more of the run, once the room is there
      const std::uint8_t b = bytes[i++];
      if (b == kFormFeed) {
        // Terminals of today ignore a form feed; the door means "clear".
        std::memcpy(out, kClearScreen, sizeof kClearScreen);
        out += sizeof kClearScreen;
        clear_match_ = 0;
        continue;
      }
      *out++ = b;
      if (clear_match_ == kAtLead) {
        std::memcpy(out, kHome, sizeof kHome);
        out += sizeof kHome;
      }
      clear_match_ = 0;
    }
    tx_len_ = static_cast<std::size_t>(out - tx_.data());
  }
}

void FdLine::transmit(std::span<const std::uint8_t> bytes) {
  if (!open_ || closed_) return;
  if (translating())
    queue_utf8(bytes.data(), bytes.size());
  else if (telnet_)
    queue_escaped(bytes.data(), bytes.size());
  else
    send_run(bytes.data(), bytes.size());
}

void FdLine::flush() { write_out(); }

long FdLine::write_some(const std::uint8_t* data, std::size_t n, const std::uint8_t* more,
                        std::size_t more_n) {
  iovec parts[2] = {{const_cast<std::uint8_t*>(data), n},
                    {const_cast<std::uint8_t*>(more), more_n}};
  iovec* first = n > 0 ? parts : parts + 1;
  const int count = n > 0 && more_n > 0 ? 2 : 1;
  ssize_t w = -1;
  switch (writes_) {
    case Writes::socket: {
      msghdr msg{};
      msg.msg_iov = first;
      msg.msg_iovlen = static_cast<decltype(msg.msg_iovlen)>(count);
      w = ::sendmsg(out_fd_, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
      break;
    }
    case Writes::non_blocking:
      w = ::writev(out_fd_, first, count);
      break;
    case Writes::blocking: {
      // A terminal or pipe shared with the board: non-blocking for the
      // moment of the write only.
      int flags = ::fcntl(out_fd_, F_GETFL);
      if (flags < 0) return -1;
      ::fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK);
      w = ::writev(out_fd_, first, count);
      int saved = errno;
      ::fcntl(out_fd_, F_SETFL, flags);
      errno = saved;
      break;
    }
  }
  if (w >= 0) return w;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

void FdLine::write_out() {
  double waiting_since = -1;
  while (tx_start_ < tx_len_) {
    if (!open_ || closed_) return drop_output();
    long w = write_some(tx_.data() + tx_start_, tx_len_ - tx_start_);
    if (w < 0) {
      // A write that fails means the caller is gone.
      lose_carrier();
      return drop_output();
    }
    if (w > 0) {
      tx_start_ += static_cast<std::size_t>(w);
      stalled_since_ = waiting_since = -1;
      continue;
    }
    if (waiting_since < 0) waiting_since = monotonic_seconds();
    if (!wait_for_room(waiting_since)) {
      // A stop cuts the output short: the session no longer needs it.
      // Otherwise the caller has taken nothing for too long and is gone.
      if (!stop_requested_raw()) lose_carrier();
      return drop_output();
    }
  }
  tx_start_ = tx_len_ = 0;
}

bool FdLine::wait_for_room(double waiting_since) {
  double now = monotonic_seconds();
  if (stalled_since_ < 0) stalled_since_ = now;
  // The kit serves the session first; it may end it from here.
  Ticks next = 0;
  bool served = platform.output_blocked != nullptr && platform.output_blocked(next);
  if (!open_ || closed_ || stop_requested_raw()) return false;
  if (tx_start_ == tx_len_) return true;  // the pass wrote it out
  double give_up = stalled_since_ + kStallSeconds;
  if (!served && waiting_since + kEndingSeconds < give_up) give_up = waiting_since + kEndingSeconds;
  now = monotonic_seconds();
  if (now >= give_up) return false;
  long ms = static_cast<long>((give_up - now) * 1000.0) + 1;
  if (served) ms = std::min(ms, std::max(ms_until_tick(next), 1L));
  std::array<pollfd, 2> fds{pollfd{out_fd_, POLLOUT, 0}, pollfd{signal_wake_fd(), POLLIN, 0}};
  ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, static_cast<int>(std::min(ms, 60000L)));
  // A signal that woke the wait is served by the flags it set; left in the
  // pipe, it would wake every later wait at once and the door would spin.
  drain_signal_wake();
  return true;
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
      std::size_t n = negotiator_.answer(s.verb, s.option, reply);
      queue_raw(reply, n);
      if (n > 0) reply_queued_ = true;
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
  // no more than the buffer can still take; once it is full the rest waits
  // in the connection.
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
  if (reply_queued_) {
    reply_queued_ = false;
    flush();
  }
}

LineStatus FdLine::status() {
  // Bytes already buffered are taken first; the descriptor is read again
  // once they are gone, so a burst costs one read, not one per byte.
  if (rx_count_ == 0) pump();
  return LineStatus{open_ && !closed_, rx_count_ > 0};
}

LineStatus FdLine::recent_status() {
  if (rx_count_ > 0) return LineStatus{open_ && !closed_, true};
  double now = monotonic_seconds_coarse();
  if (last_look_ >= 0 && now - last_look_ < kLookSeconds)
    return LineStatus{open_ && !closed_ && recent_carrier_, false};
  LineStatus s = status();
  last_look_ = now;
  recent_carrier_ = s.carrier;
  return s;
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
