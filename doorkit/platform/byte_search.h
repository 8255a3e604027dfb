// Where the first of a few byte values lies in a run: the display-file
// sender's look, once a block, for the bytes that change what it sends (the
// zero byte, the end-of-file mark, the information codes), and a UTF-8
// line's for the bytes its table cannot translate. A processor that
// compares a register's worth of bytes against several values at once does
// it in one pass (Platform::first_of); otherwise each value is looked for in
// turn, which memchr does fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "doorkit/platform/platform.h"

namespace odp {

// The index of the first byte of bytes that is one of targets, or
// bytes.size() when none is: each value looked for in turn.
inline std::size_t first_of_each(std::span<const std::uint8_t> bytes,
                                 std::span<const std::uint8_t> targets) {
  std::size_t first = bytes.size();
  for (std::uint8_t t : targets) {
    const void* found = std::memchr(bytes.data(), t, first);
    if (found != nullptr)
      first = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
  }
  return first;
}

// The same, the fastest way the platform has; targets are at most
// kMostTargets.
inline std::size_t first_of(std::span<const std::uint8_t> bytes,
                            std::span<const std::uint8_t> targets) {
  return platform.first_of != nullptr ? platform.first_of(bytes, targets)
                                      : first_of_each(bytes, targets);
}

}  // namespace odp
