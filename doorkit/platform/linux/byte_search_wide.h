// The Linux platform's Platform::first_of: up to four byte values looked for
// in one pass, 64 bytes at a time in AVX-512 registers (byte compares and
// the byte shuffle of VBMI). Installed only where the processor has them
// (first_of_wide_usable()); elsewhere the kit looks for each value by memchr
// in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace odp {

std::size_t first_of_wide(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> targets);
[[nodiscard]] bool first_of_wide_usable();

}  // namespace odp
