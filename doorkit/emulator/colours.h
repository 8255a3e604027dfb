// What ANSI colour parameters do to a PC attribute (foreground in the low
// nibble with its bright bit 0x08, background in the high one with blink
// 0x80): a table with each value's step.
#pragma once

#include <array>
#include <cstdint>

namespace odk::emu {

// What one colour parameter does to the attribute: keep the bits of keep,
// then set those of set; 7 swaps the halves instead. A plain step is one
// of keep and set alone, that reads no parameter after it.
struct ColourStep {
  std::uint8_t keep = 0xFF, set = 0;
  bool swap = false;
  bool plain = true;
};

// Colour parameters 38 and 48 choose a colour from a larger palette: 5 and
// an index, or 2 and red, green and blue. The screen has no such colours.
inline constexpr std::uint16_t kExtendedForeground = 38;
inline constexpr std::uint16_t kExtendedBackground = 48;

// Every parameter value's step, so that a colour sequence takes no branch
// per parameter; values the table leaves alone are ignored, and so are all
// values from kColourValues on.
inline constexpr int kColourValues = 108;
inline constexpr std::array<ColourStep, kColourValues> kColourSteps = [] {
  // ANSI colour index (black, red, green, yellow, blue, magenta, cyan,
  // white) to PC colour number.
  constexpr std::array<std::uint8_t, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
  std::array<ColourStep, kColourValues> t{};
  t[0] = {0x00, 0x07};
  t[1] = {0xFF, 0x08};
  t[2] = {static_cast<std::uint8_t>(~0x08), 0x00};
  t[4] = {0xF8, 0x01};
  t[5] = {0xFF, 0x80};
  t[7] = {0xFF, 0x00, true, false};
  t[8] = {0x00, 0x00};
  t[22] = {static_cast<std::uint8_t>(~0x08), 0x00};  // normal intensity
  t[25] = {0x7F, 0x00};                              // blink off
  t[39] = {0xF8, 0x07};                              // the usual foreground
  t[49] = {0x8F, 0x00};                              // the usual background
  t[kExtendedForeground].plain = false;
  t[kExtendedBackground].plain = false;
  for (int i = 0; i < 8; ++i) {
    t[30 + i] = {0xF8, kAnsiColour[i]};
    t[40 + i] = {0x8F, static_cast<std::uint8_t>(kAnsiColour[i] << 4)};
    t[90 + i] = {0xF0, static_cast<std::uint8_t>(kAnsiColour[i] | 0x08)};
    t[100 + i] = {0x8F, static_cast<std::uint8_t>(kAnsiColour[i] << 4)};
  }
  return t;
}();

[[nodiscard]] constexpr std::uint8_t apply_step(const ColourStep& step, std::uint8_t attr) {
  return step.swap ? static_cast<std::uint8_t>((attr << 4) | (attr >> 4))
                   : static_cast<std::uint8_t>((attr & step.keep) | step.set);
}

}  // namespace odk::emu
