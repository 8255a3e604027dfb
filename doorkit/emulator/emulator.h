// The local emulator: shows on the local screen what a display file shows on
// the caller's terminal. Each byte goes first to the ANSI side (escape
// sequences), then, when that side does not take it, to the AVATAR side
// (control codes and information codes).
#pragma once

#include <cstdint>
#include <span>

#include "doorkit/emulator/ansi.h"
#include "doorkit/emulator/avatar.h"
#include "doorkit/emulator/effects.h"

namespace odk::emu {

class Emulator {
 public:
  using Outcome = AvatarParser::Outcome;

  // Carries out the byte's local effect and tells what it was; an information
  // code's item is left to the caller of step.
  Outcome step(std::uint8_t c, ScreenEffects& fx) {
    if (ansi_.takes(c, avatar_.idle())) {
      ansi_.step(c, fx);
      return Outcome::sent;
    }
    return avatar_.step(c, fx);
  }
  // Forgets any sequence or command left open; the saved cursor stays.
  void reset() {
    ansi_.reset();
    avatar_.reset();
  }
  [[nodiscard]] const AnsiParser& ansi() const { return ansi_; }
  [[nodiscard]] const AvatarParser& avatar() const { return avatar_; }

 private:
  AnsiParser ansi_;
  AvatarParser avatar_;
};

// Emulates a run of display-file bytes on the local screen, sending them to
// the caller in one write (information codes excepted, whose items go out in
// their place and in order). The same as od_emulate for each byte.
void emulate_text(std::span<const std::uint8_t> bytes);

// The local emulator as at process start, its saved cursor included.
void reset_local_emulator();

}  // namespace odk::emu
