// The sysop's keyboard on a terminal (or any readable descriptor): bytes
// read without blocking, decoded into PC key codes, queued until the kit
// takes them.
#pragma once

#include <array>
#include <cstdint>

#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/linux/key_decoder.h"

namespace odp {

class TerminalKeyboard final : public Keyboard {
 public:
  // How long an Escape waits for the rest of a sequence before it counts as
  // the Escape key, and a sequence begun for its next byte before it is
  // given up: a terminal sends a key's sequence in one write.
  static constexpr long kEscapeMs = 150;

  // Reads keys from fd from now on, taking the terminal into raw mode when
  // it is one.
  void attach(int fd);

  bool key_waiting() override;
  std::uint16_t get_key() override;
  int wait_fd() const override { return closed_ ? -1 : fd_; }

  [[nodiscard]] bool keys_buffered() const override { return count_ > 0; }
  [[nodiscard]] long escape_ms_left() const override;


 private:
  void pump();
  void push(std::uint16_t key);

  int fd_ = -1;
  bool closed_ = false;
  KeyDecoder decoder_;
  long pending_since_ms_ = 0;  // when the last byte of what the decoder holds arrived
  std::array<std::uint16_t, 64> keys_{};
  std::size_t head_ = 0, count_ = 0;
};

}  // namespace odp
