// The caller's bytes on their way to the key buffer. A terminal of today
// sends its cursor, editing and function keys, the start and end of a paste,
// and its answers to the door's questions as escape sequences (ESC [ ... and
// ESC O ...): these are taken out whole, so that none of their bytes reaches
// the door as typed text. An Escape that nothing follows in time is the
// Escape key.
//
// One byte at a time, so a sequence split across reads resumes where it
// stopped; the kernel keeps the clock, and says when the time is up.
#pragma once

#include <array>
#include <cstdint>

namespace odk {

class CallerKeys {
 public:
  // The keys a step lets through: none, one, or two (an Escape that turned
  // out not to start a sequence, then the byte after it).
  struct Keys {
    std::array<std::uint8_t, 2> key{};
    int count = 0;
  };
  static constexpr int kMostKeys = 2;

  [[nodiscard]] Keys step(std::uint8_t b);
  // No byte came in time: a sequence begun is given up, and an Escape alone
  // is the Escape key.
  [[nodiscard]] Keys time_out();
  // A sequence (or a lone Escape) waits for its next byte.
  [[nodiscard]] bool pending() const { return state_ != State::ground; }
  // What waits is an Escape alone, which may yet be the Escape key.
  [[nodiscard]] bool escape_alone() const { return state_ == State::escape; }
  // The most keys the next step or time-out can give.
  [[nodiscard]] int most_keys() const { return state_ == State::escape ? kMostKeys : 1; }
  // The keys typed so far are thrown away: a pending Escape is no key any
  // more, though what follows it is still taken as a sequence.
  void forget_keys() { escape_is_key_ = false; }

 private:
  enum class State { ground, escape, csi, ss3 };
  [[nodiscard]] Keys escape_then(std::uint8_t b);
  [[nodiscard]] Keys in_sequence(std::uint8_t b);
  State state_ = State::ground;
  bool escape_is_key_ = true;
};

}  // namespace odk
