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
};

}  // namespace odp
