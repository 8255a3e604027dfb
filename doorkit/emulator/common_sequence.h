// The ANSI sequences display files are mostly made of, read whole from a
// piece of a file at once rather than a byte at a time: colours (an escape
// code, "[", parameters of one or two digits between ";", then "m") and the
// cursor moved right (one such parameter, then "C"). Anything else, and a
// sequence the piece does not hold whole, is left to the byte-at-a-time
// parser, which reads it the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/emulator/colours.h"

namespace odk::emu {

struct CommonSequence {
  enum class Kind : std::uint8_t { none, colours, right };
  Kind kind = Kind::none;
  std::uint8_t length = 0;  // bytes, escape code and final byte included
  std::uint8_t attr = 0;    // colours: the attribute they make of the one before
  std::uint8_t count = 0;   // right: how many columns
};

namespace common_sequence {

inline constexpr std::uint8_t kEscape = 27;
struct Param {
  unsigned value;   // 0 for an empty parameter
  unsigned digits;  // 0, 1 or 2
};

// The parameter whose first byte is at[0]: at[0] and at[1] are read.
[[nodiscard]] inline Param param_at(const std::uint8_t* at) {
  // Without a branch on how many digits there are.
  const unsigned d0 = at[0] - unsigned{'0'}, d1 = at[1] - unsigned{'0'};
  const unsigned k0 = d0 < 10 ? 1 : 0, k1 = d1 < 10 ? k0 : 0;
  return {k1 != 0 ? d0 * 10 + d1 : d0 * k0, k0 + k1};
}

// Sequences with more parameters are left to the byte-at-a-time parser,
// which keeps at most its own number of them.
inline constexpr int kMostParams = 8;

}  // namespace common_sequence

// The common sequence at the front of bytes, with attr the attribute now;
// kind none when there is none there whole.
// Inlined into the emulator's loop, which a call slows by a few percent.
[[nodiscard, gnu::always_inline]] inline CommonSequence read_common(
    std::span<const std::uint8_t> bytes, std::uint8_t attr) {
  using namespace common_sequence;
  const std::size_t size = bytes.size();
  if (size < 4 || bytes[0] != kEscape || bytes[1] != '[') return {};
  const std::uint8_t* b = bytes.data();
  std::size_t p = 2;
  // Each parameter, and the byte after it, lie within three bytes.
  for (int n = 1; n <= kMostParams && p + 2 < size; ++n) {
    const Param param = param_at(b + p);
    p += param.digits;
    const std::uint8_t next = b[p++];
    const ColourStep& step = kColourSteps[param.value];
    if (next == 'C' && n == 1)
      return {CommonSequence::Kind::right, static_cast<std::uint8_t>(p), 0,
              static_cast<std::uint8_t>(param.value == 0 ? 1 : param.value)};
    if (!step.plain) return {};
    attr = static_cast<std::uint8_t>((attr & step.keep) | step.set);
    if (next == 'm') return {CommonSequence::Kind::colours, static_cast<std::uint8_t>(p), attr, 0};
    // A third digit, another command, or no part of a sequence.
    if (next != ';') return {};
  }
  return {};
}

}  // namespace odk::emu
