// The caller's character set on the line. The door speaks code page 437; a
// caller on a UTF-8 terminal gets every byte of 128 and above as its Unicode
// character, and what they type in UTF-8 comes back as the code page 437
// byte. Of the bytes below 32 and 127, those that draw a glyph on the PC
// screen (the heart, the arrows, the house) go out as that glyph; those that
// act on a terminal or that the kit acts on itself pass as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/text/cp437.h"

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

// The control bytes that a UTF-8 line passes as they are: the terminal's
// own (bell, backspace, tab, line feed, carriage return, escape), the
// information codes (control-F and control-K), the form feed the kit clears
// the screen with, DOS's end-of-file mark, and the zero byte.
[[nodiscard]] constexpr bool utf8_line_keeps_control(std::uint8_t b) {
  switch (b) {
    case 0: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 26:
    case 27:
      return true;
    default:
      return false;
  }
}

// Every code page 437 byte as UTF-8 (at most 3 bytes, since every glyph
// lies below U+10000), so a run of text is translated by table.
struct Utf8Glyph {
  std::array<std::uint8_t, 3> bytes;
  std::uint8_t length;
};
inline constexpr std::array<Utf8Glyph, 256> kCp437Utf8 = [] {
  std::array<Utf8Glyph, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127;
    auto cp = static_cast<unsigned>(
        (b < 0x80 && !control) || utf8_line_keeps_control(static_cast<std::uint8_t>(b))
            ? b
            : odt::kCp437Glyphs[b]);
    auto& g = t[b];
    if (cp < 0x80) {
      g = {{static_cast<std::uint8_t>(cp), 0, 0}, 1};
    } else if (cp < 0x800) {
      g = {{static_cast<std::uint8_t>(0xC0 | (cp >> 6)),
            static_cast<std::uint8_t>(0x80 | (cp & 0x3F)), 0},
           2};
    } else {
      g = {{static_cast<std::uint8_t>(0xE0 | (cp >> 12)),
            static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)),
            static_cast<std::uint8_t>(0x80 | (cp & 0x3F))},
           3};
    }
  }
  return t;
}();

// Writes code page 437 bytes as UTF-8 into out; returns the bytes written.
// out needs room for 3 bytes per input byte.
std::size_t cp437_to_utf8(std::span<const std::uint8_t> in, std::uint8_t* out);

}  // namespace odp
