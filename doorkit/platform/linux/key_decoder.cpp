#include "doorkit/platform/linux/key_decoder.h"

#include <array>

namespace odp {

namespace {

struct KeyCode {
  std::uint8_t byte;
  std::uint16_t key;
};

// Scan codes of the letter keys, for Alt+letter.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Final bytes of ESC [ x and ESC O x, sorted.
constexpr KeyCode kFinals[] = {
    {'A', 0x4800}, {'B', 0x5000}, {'C', 0x4D00}, {'D', 0x4B00},
    {'F', 0x4F00}, {'H', 0x4700}, {'P', 0x3B00}, {'Q', 0x3C00},
    {'R', 0x3D00}, {'S', 0x3E00},
};

// Numbers of ESC [ n ~, sorted.
constexpr KeyCode kTildes[] = {
    {1, 0x4700},  {2, 0x5200},  {3, 0x5300},  {4, 0x4F00},  {5, 0x4900},
    {6, 0x5100},  {7, 0x4700},  {8, 0x4F00},  {11, 0x3B00}, {12, 0x3C00},
    {13, 0x3D00}, {14, 0x3E00}, {15, 0x3F00}, {17, 0x4000}, {18, 0x4100},
    {19, 0x4200}, {20, 0x4300}, {21, 0x4400},
};

template <std::size_t N>
std::uint16_t look_up(const KeyCode (&table)[N], int byte) {
  for (const KeyCode& k : table)
    if (k.byte == byte) return k.key;
  return 0;
}

std::uint16_t alt_key(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<std::uint16_t>(kLetterScan[b - 'a'] << 8);
  if (b >= 'A' && b <= 'Z') return static_cast<std::uint16_t>(kLetterScan[b - 'A'] << 8);
  if (b >= '1' && b <= '9') return static_cast<std::uint16_t>((0x78 + b - '1') << 8);
  if (b == '0') return 0x8100;
  return 0;
}

}  // namespace

std::uint16_t KeyDecoder::ground(std::uint8_t b) const {
  // Enter comes as CR from a terminal, as LF from a pipe; DEL is the
  // Backspace key of most terminals.
  switch (b) {
    case 10: return 13;
    case 127: return 8;
    default: return b;
  }
}

std::uint16_t KeyDecoder::csi_final(std::uint8_t b) const {
  if (b == '~') return look_up(kTildes, param_);
  // ESC [ 1 ; 5 A and the like: a modified cursor key is the cursor key.
  return look_up(kFinals, b);
}

std::uint16_t KeyDecoder::step(std::uint8_t b) {
  // An Escape always starts over, even inside a sequence cut short.
  if (b == 27) {
    bool was_lone = state_ == State::escape;
    state_ = State::escape;
    return was_lone ? kKeyEscape : 0;
  }
  switch (state_) {
    case State::ground:
      return ground(b);
    case State::escape:
      if (b == '[') {
        state_ = State::csi, param_ = -1, more_params_ = false;
        return 0;
      }
      if (b == 'O') {
        state_ = State::ss3;
        return 0;
      }
      state_ = State::ground;
      if (std::uint16_t alt = alt_key(b); alt != 0) return alt;
      return ground(b);  // Escape then an ordinary key: the Escape is lost
    case State::ss3:
      state_ = State::ground;
      return look_up(kFinals, b);
    case State::csi:
      if (b >= '0' && b <= '9') {
        if (!more_params_) {
          int v = (param_ < 0 ? 0 : param_) * 10 + (b - '0');
          param_ = v > kMaxParam ? kMaxParam : v;
        }
        return 0;
      }
      if (b == ';') {
        more_params_ = true;
        return 0;
      }
      if (b >= 0x40 && b <= 0x7E) {
        state_ = State::ground;
        return csi_final(b);
      }
      if (b < 0x20 || b > 0x7E) state_ = State::ground;  // not a sequence after all
      return 0;
  }
  return 0;
}

std::uint16_t KeyDecoder::timeout() {
  if (state_ != State::escape) return 0;
  state_ = State::ground;
  return kKeyEscape;
}

}  // namespace odp
