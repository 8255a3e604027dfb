/*
 * Turns bytes from a descriptor into key codes kept in a ring of 64. Reading happens only inside
 * key_waiting and get_key, through pump. So an unfinished sequence times out only when one of them
 * is called again.
 */
#include "doorkit/platform/linux/terminal_keyboard.h"

#include <unistd.h>

#include "doorkit/platform/linux/fd_io.h"
#include "doorkit/platform/linux/monotonic_clock.h"
#include "doorkit/platform/linux/term_mode.h"

namespace odp {

void TerminalKeyboard::attach(int fd) {
  fd_ = fd;
  closed_ = !fd_io::is_open(fd);
  if (!closed_ && ::isatty(fd) != 0) term_mode::make_raw(fd);
}

void TerminalKeyboard::push(std::uint16_t key) {
  // Zero is get_key's answer for no key, so it must never enter the queue.
  if (key == 0 || count_ == keys_.size()) return;  // a full queue drops keys, as a PC does
  // With head_ 60 and count_ 10, the key goes to slot 70 % 64 = 6.
  keys_[(head_ + count_) % keys_.size()] = key;
  ++count_;
}

void TerminalKeyboard::pump() {
  if (fd_ >= 0 && !closed_) {
    std::uint8_t buf[256];
    std::size_t n = 0;
    fd_io::ReadResult r = fd_io::read_some(fd_, buf, sizeof buf, n);
    if (r == fd_io::ReadResult::closed) closed_ = true;
    for (std::size_t i = 0; i < n; ++i) push(decoder_.step(buf[i]));
    // A sequence begun waits for its next byte from the last one read.
    if (n > 0 && decoder_.pending()) pending_since_ms_ = monotonic_ms();
  }
  // Once closed, no further byte can complete the sequence, so it ends without waiting.
  if (decoder_.pending() && (closed_ || escape_ms_left() == 0)) push(decoder_.timeout());
}

long TerminalKeyboard::escape_ms_left() const {
  if (!decoder_.pending()) return -1;
  long left = pending_since_ms_ + kEscapeMs - monotonic_ms();
  return left > 0 ? left : 0;
}

bool TerminalKeyboard::key_waiting() {
  pump();
  return count_ > 0;
}

std::uint16_t TerminalKeyboard::get_key() {
  // Queued keys are handed out first, without another read.
  if (count_ == 0) pump();
  if (count_ == 0) return 0;
  std::uint16_t k = keys_[head_];
  head_ = (head_ + 1) % keys_.size();
  --count_;
  return k;
}

}  // namespace odp
