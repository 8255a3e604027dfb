// The sysop's local keyboard, giving PC key codes: scan code in the high byte,
// character code in the low byte (0 for Alt combinations, function and cursor
// keys).
#pragma once

#include <cstdint>

namespace odp {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key waits; the key stays until get_key() takes it.
  [[nodiscard]] virtual bool key_waiting() = 0;
  [[nodiscard]] virtual std::uint16_t get_key() = 0;
  // Descriptor that becomes readable when a key arrives, or -1.
  [[nodiscard]] virtual int wait_fd() const { return -1; }
  // True when keys already wait decoded in the keyboard's own buffer, so a
  // wait on wait_fd() would not see them.
  [[nodiscard]] virtual bool keys_buffered() const { return false; }
  // Milliseconds until a pending Escape counts as a key of its own (the
  // rest of a key's sequence did not come), or a sequence begun is given
  // up; -1 when none is pending.
  [[nodiscard]] virtual long escape_ms_left() const { return -1; }
};


}  // namespace odp
