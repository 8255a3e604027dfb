// The caller's character set on the line. The door speaks code page 437; a
// caller on a UTF-8 terminal gets every byte of 128 and above as its Unicode
// character, and what they type in UTF-8 comes back as the code page 437
// byte. Bytes below 128 (control codes, ANSI sequences) pass either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace odp {

enum class Charset { cp437, utf8 };

// Whether the line may translate at all. AVATAR codes carry raw parameter
// bytes, so the kit turns translation off for an AVATAR caller.
void line_charset_allowed(bool allowed);
[[nodiscard]] bool line_charset_is_allowed();

// Turns UTF-8 from the caller back into code page 437, one byte at a time.
class Utf8Decoder {
 public:
  // Takes one byte; returns the code page 437 byte it completes, or -1 while
  // a character is incomplete or when it has no code page 437 byte (dropped).
  [[nodiscard]] int step(std::uint8_t b);
  void reset() { need_ = 0; }

 private:
  char32_t cp_ = 0;
  char32_t min_ = 0;  // smallest code point the current length may carry
  int need_ = 0;      // continuation bytes still to come
};

// Writes code page 437 bytes as UTF-8 into out; returns the bytes written.
// out needs room for 3 bytes per input byte.
std::size_t cp437_to_utf8(std::span<const std::uint8_t> in, std::uint8_t* out);

}  // namespace odp
