// The local emulator: shows on the local screen what a display file shows on
// the caller's terminal. Each byte goes first to the ANSI side (escape
// sequences), then, when that side does not take it, to the AVATAR side
// (control codes and information codes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/emulator/ansi.h"
#include "doorkit/emulator/avatar.h"
#include "doorkit/emulator/common_sequence.h"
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
  // Emulates bytes in order, runs of ordinary characters and whole common
  // sequences at a time, the same as step for each byte; held(i, outcome) is
  // called for each byte bytes[i] that does not go to the caller, once the
  // bytes before it are done.
  template <class Held>
  void feed(std::span<const std::uint8_t> bytes, ScreenEffects& fx, Held&& held) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (writes_runs()) {
        i += write_runs(bytes.subspan(i), fx);
        if (i == bytes.size()) return;
        // The bytes of an ANSI sequence all go to the caller; an escape
        // code and its "[" open one at once.
        if (bytes[i] == AnsiParser::kEscape && i + 1 < bytes.size() && bytes[i + 1] == '[') {
          ansi_.open_sequence();
          i += 2;
        }
      }
      if (ansi_.state() == AnsiParser::State::sequence) {
        i += ansi_.step_sequence(bytes.subspan(i), fx);
        continue;
      }
      Outcome what = step(bytes[i], fx);
      if (what != Outcome::sent) held(i, what);
      ++i;
    }
  }
  // Forgets any sequence or command left open; the saved cursor stays.
  void reset() {
    ansi_.reset();
    avatar_.reset();
  }
  [[nodiscard]] const AnsiParser& ansi() const { return ansi_; }
  [[nodiscard]] const AvatarParser& avatar() const { return avatar_; }
  // Outside every ANSI sequence and AVATAR command.
  [[nodiscard]] bool between_sequences() const {
    return ansi_.state() == AnsiParser::State::plain && avatar_.idle();
  }

 private:
  // Outside every sequence and command, and not in insert mode: ordinary
  // characters go onto the screen as they are.
  [[nodiscard]] bool writes_runs() const {
    return between_sequences() && !avatar_.inserting();
  }
  // Runs of ordinary characters from the front of bytes, once writes_runs()
  // holds, and whole common sequences between them, while they come; how
  // many bytes they are.
  std::size_t write_runs(std::span<const std::uint8_t> bytes, ScreenEffects& fx) {
    std::size_t n = 0;
    for (;;) {
      // Mostly the run holds no byte below the codes at all, and so no
      // control of the screen's either: it goes on in one step. The few
      // ordinary bytes below them (a return, a line feed) go one at a time.
      if (n == bytes.size()) return n;
      if (bytes[n] >= kFirstText) {
        const std::size_t k = odp::leading_at_or_above(bytes.subspan(n), kFirstText);
        fx.write_printing(bytes.subspan(n, k));
        n += k;
        if (n == bytes.size()) return n;
      }
      const std::uint8_t c = bytes[n];
      if (c == AnsiParser::kEscape) {
        const CommonSequence seq = read_common(bytes.subspan(n), fx.attribute());
        using Kind = CommonSequence::Kind;
        if (seq.kind == Kind::colours) fx.set_attribute(seq.attr);
        else if (seq.kind == Kind::right) fx.move_within(fx.col() + seq.count, fx.row());
        else return n;
        n += seq.length;
      } else if (ordinary(c)) {
        fx.write(c);
        ++n;
      } else {
        return n;
      }
    }
  }
  // A byte that an idle emulator writes as it is: neither the escape code
  // that starts an ANSI sequence nor one of AVATAR's codes.
  [[nodiscard]] static bool ordinary(std::uint8_t c) { return kOrdinary[c]; }
  // Every code, and every control of the screen's, lies below this.
  static constexpr std::uint8_t kFirstText = 28;
  static constexpr std::array<bool, 256> kOrdinary = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = c != AnsiParser::kEscape && !AvatarParser::is_code(static_cast<std::uint8_t>(c));
    return t;
  }();
  static_assert([] {
    for (int c = kFirstText; c < 256; ++c)
      if (!kOrdinary[c]) return false;
    return true;
  }());

  static_assert(common_sequence::kMostParams <= AnsiParser::kMaxParams);
  static_assert(common_sequence::kEscape == AnsiParser::kEscape);

  AnsiParser ansi_;
  AvatarParser avatar_;
};

}  // namespace odk::emu
