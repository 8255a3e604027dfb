#include "doorkit/platform/linux/charset.h"

#include "doorkit/text/cp437.h"

namespace odp {

namespace {
bool g_allowed = true;
}  // namespace

void line_charset_allowed(bool allowed) { g_allowed = allowed; }
bool line_charset_is_allowed() { return g_allowed; }

int Utf8Decoder::step(std::uint8_t b) {
  if (need_ > 0) {
    if ((b & 0xC0) == 0x80) {
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--need_ > 0) return -1;
      if (cp_ < min_ || cp_ > 0x10FFFF) return -1;  // overlong or out of range
      return odt::cp437_from_unicode(cp_);
    }
    // A sequence cut short: drop it and read this byte afresh.
    need_ = 0;
  }
  if (b < 0x80) return b;
  if ((b & 0xE0) == 0xC0) {
    cp_ = b & 0x1F, need_ = 1, min_ = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    cp_ = b & 0x0F, need_ = 2, min_ = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    cp_ = b & 0x07, need_ = 3, min_ = 0x10000;
  }
  // A stray continuation byte or an invalid lead byte is dropped.
  return -1;
}

std::size_t cp437_to_utf8(std::span<const std::uint8_t> in, std::uint8_t* out) {
  std::size_t n = 0;
  for (std::uint8_t b : in) {
    const Utf8Glyph& g = kCp437Utf8[b];
    for (std::uint8_t i = 0; i < g.length; ++i) out[n++] = g.bytes[i];
  }
  return n;
}

}  // namespace odp
