// A run of code page 437 bytes turned into UTF-8 by the table kCp437Utf8
// alone, as fast as the machine allows: the line's hot path on a UTF-8
// caller's screenful of art. The rules around the runs (the form feed, the
// cursor home after the ANSI clear) are the line's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace odp {

// How far past three bytes a character a run may write. It stores more than
// it keeps (a glyph as its whole four-byte entry, a group of characters as a
// whole register) and what follows overwrites the excess; no store reaches
// more than this past three bytes for each character up to its own end.
inline constexpr std::size_t kUtf8RunSlack = 1;

// Writes the UTF-8 of in[0..n) to out, which holds room for 3 * n +
// kUtf8RunSlack bytes; returns the count of bytes the run is. Takes the
// fastest way this processor has.
std::size_t cp437_utf8_run(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

// How many of the first bytes of in[0..n) are their own UTF-8: text,
// spaces, escape codes and the controls a UTF-8 line keeps. Those can go to
// the line as they are.
std::size_t cp437_utf8_same(const std::uint8_t* in, std::size_t n);

// The ways themselves, so that each can be checked against the table on a
// machine that has it. The portable one runs everywhere.
std::size_t cp437_utf8_run_portable(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
// Byte lookups and compression in 512-bit registers; only where
// cp437_utf8_run_wide_usable() says so.
std::size_t cp437_utf8_run_wide(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
[[nodiscard]] bool cp437_utf8_run_wide_usable();
std::size_t cp437_utf8_same_portable(const std::uint8_t* in, std::size_t n);
std::size_t cp437_utf8_same_wide(const std::uint8_t* in, std::size_t n);

}  // namespace odp
