// What a caller receives for the door's bytes, worked out one byte at a
// time, to hold the descriptor line's fast paths against: without UTF-8
// every byte as it is, each 255 doubled on telnet; on UTF-8 every byte as
// its character, a form feed as the cursor home and the ANSI clear, and the
// ANSI clear with the cursor home after it unless the home came right before
// it (UTF-8 holds no 255 to double).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "doorkit/platform/linux/charset.h"

namespace testing_support {

inline std::string caller_bytes(std::string_view raw, bool telnet, bool utf8) {
  static constexpr std::string_view kClear = "\x1b[2J";
  static constexpr std::string_view kHomeAndClear = "\x1b[H\x1b[2J";
  std::string out;
  std::string recent;  // the door's last few bytes, since a form feed or a clear
  auto ends_with = [&](std::string_view tail) {
    return recent.size() >= tail.size() &&
           recent.compare(recent.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (unsigned char b : raw) {
    if (!utf8) {
      out += static_cast<char>(b);
      if (telnet && b == 0xFF) out += static_cast<char>(0xFF);
      continue;
    }
    if (b == 12) {
      out += kHomeAndClear;
      recent.clear();
      continue;
    }
    const odp::Utf8Glyph& g = odp::kCp437Utf8[b];
    out.append(reinterpret_cast<const char*>(g.bytes.data()), g.length);
    recent += static_cast<char>(b);
    if (recent.size() > kHomeAndClear.size()) recent.erase(0, recent.size() - kHomeAndClear.size());
    if (ends_with(kClear)) {
      if (!ends_with(kHomeAndClear)) out += "\x1b[H";
      recent.clear();
    }
  }
  return out;
}

}  // namespace testing_support
