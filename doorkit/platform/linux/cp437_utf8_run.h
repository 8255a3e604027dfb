// A run of code page 437 bytes turned into UTF-8 by the table kCp437Utf8
// alone, as fast as the machine allows: the line's hot path on a UTF-8
// caller's screenful of art. The rules around the runs (the form feed, the
// cursor home after the ANSI clear) are the line's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace odp {

// How far past the last byte it produces a run may write: the translation
// stores whole blocks and the next block overwrites what lies beyond.
inline constexpr std::size_t kUtf8RunSlack = 64;

// Writes the UTF-8 of in[0..n) to out, which holds room for 3 * n +
// kUtf8RunSlack bytes; returns the count of bytes the run is. Takes the
// fastest way this processor has.
std::size_t cp437_utf8_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

// The ways themselves, so that each can be checked against the table on a
// machine that has it. The portable one runs everywhere.
std::size_t cp437_utf8_run_portable(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
// Byte lookups and compression in 512-bit registers; only where
// cp437_utf8_run_wide_usable() says so.
std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
[[nodiscard]] bool cp437_utf8_run_wide_usable();

}  // namespace odp
