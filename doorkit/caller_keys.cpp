#include "doorkit/caller_keys.h"

namespace odk {

namespace {

constexpr std::uint8_t kEscape = 27;

CallerKeys::Keys none() { return {}; }

CallerKeys::Keys one(std::uint8_t b) { return {{b, 0}, 1}; }

// Parameter and intermediate bytes (digits, ';', '?', '$', ' ' ...) carry a
// sequence on; a final byte (an '@' to '~') ends it.
bool continues(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool ends(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

CallerKeys::Keys CallerKeys::step(std::uint8_t b) {
  switch (state_) {
    case State::ground:
      if (b != kEscape) return one(b);
      state_ = State::escape;
      escape_is_key_ = true;
      return none();
    case State::escape:
      return escape_then(b);
    case State::csi:
    case State::ss3:
      return in_sequence(b);
  }
  return none();
}

CallerKeys::Keys CallerKeys::escape_then(std::uint8_t b) {
  const bool keyed = escape_is_key_;
  escape_is_key_ = true;
  switch (b) {
    case '[':
      state_ = State::csi;
      return none();
    case 'O':
      state_ = State::ss3;
      return none();
    case kEscape:
      // The first Escape was alone; the second may start a sequence.
      return keyed ? one(kEscape) : none();
    default:
      // An Escape, then a key that starts nothing: two keys.
      state_ = State::ground;
      if (!keyed) return one(b);
      return {{kEscape, b}, 2};
  }
}

CallerKeys::Keys CallerKeys::in_sequence(std::uint8_t b) {
  if (continues(b)) return none();
  if (ends(b)) {
    state_ = State::ground;
    return none();
  }
  if (b == kEscape) {
    // A sequence cut short, and a new one.
    state_ = State::escape;
    escape_is_key_ = true;
    return none();
  }
  // A control or an 8-bit byte: no terminal sends one inside a sequence, so
  // the sequence was broken off and the byte is the caller's key.
  state_ = State::ground;
  return one(b);
}

CallerKeys::Keys CallerKeys::time_out() {
  const bool lone_escape = state_ == State::escape && escape_is_key_;
  state_ = State::ground;
  escape_is_key_ = true;
  return lone_escape ? one(kEscape) : none();
}

}  // namespace odk
