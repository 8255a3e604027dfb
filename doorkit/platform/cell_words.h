// Cells four to a 64-bit word, for the screen's writes: text bytes spread
// into cells of one attribute, and which of four cells changed, without a
// branch per cell. Art changes its text every few cells, so a test per cell
// mostly guesses wrong; a write goes in a few pieces of four cells instead.
//
// A cell is two bytes, its character first; in a word loaded from memory
// on a little-endian machine, cell k is bits 16k to 16k + 15, character low.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace odp::cell_words {

inline constexpr bool kUsable = std::endian::native == std::endian::little;

// The four bytes of text, first lowest, as the characters of four cells
// whose attributes are 0.
[[nodiscard]] constexpr std::uint64_t spread(std::uint32_t text) {
  std::uint64_t x = text;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
  return (x | (x << 8)) & 0x00FF00FF00FF00FFu;
}

// attr in the attribute byte of each of four cells.
[[nodiscard]] constexpr std::uint64_t attributes(std::uint8_t attr) {
  return 0x0100010001000100u * attr;
}

// For the difference (exclusive or) of two words of four cells, four marks
// of two bytes, as cells lie: 1 for each cell that differs, 0 for each that
// is the same.
[[nodiscard]] constexpr std::uint64_t changed(std::uint64_t difference) {
  // A cell's low fifteen bits plus 0x7FFF carry into its top bit when any
  // is set, and never out of the cell.
  constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFu;
  return ((((difference & kLow) + kLow) | difference) >> 15) & 0x0001000100010001u;
}
static_assert(changed(0) == 0);
static_assert(changed(0x0001'0000'8000'FF00u) == 0x0001'0000'0001'0001u);
static_assert(changed(0xFFFF'FFFF'FFFF'FFFFu) == 0x0001'0001'0001'0001u);
static_assert(spread(0x04030201u) == 0x0004'0003'0002'0001u);

[[nodiscard]] inline std::uint64_t load(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
[[nodiscard]] inline std::uint32_t load4(const void* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline void store(void* p, std::uint64_t w) { std::memcpy(p, &w, sizeof w); }

// A cell's change mark: 1 when it changed.
using Mark = std::uint16_t;

// The cells and their change marks that a write fills in, from its first
// cell on.
struct Target {
  std::uint8_t* cells;  // two bytes a cell
  Mark* marks;
};

// Cell i of the target takes text byte c in attr; its mark takes whether
// that changed it, and so does the result.
inline std::uint64_t put_one(Target t, int i, std::uint8_t c, std::uint8_t attr) {
  const std::uint8_t* was = t.cells + 2 * i;
  const unsigned differs = (was[0] ^ c) | (was[1] ^ attr);
  const Mark mark = differs != 0 ? 1 : 0;
  t.cells[2 * i] = c;
  t.cells[2 * i + 1] = attr;
  t.marks[i] = static_cast<Mark>(t.marks[i] | mark);
  return mark;
}

// Cells i to i + 3 take the four text bytes at text in the attributes of
// attrs, as put_one does; the result is nonzero when any changed.
inline std::uint64_t put_four(Target t, int i, const std::uint8_t* text, std::uint64_t attrs) {
  const std::uint64_t now = spread(load4(text)) | attrs;
  const std::uint64_t marks = changed(load(t.cells + 2 * i) ^ now);
  store(t.cells + 2 * i, now);
  store(t.marks + i, load(t.marks + i) | marks);
  return marks;
}

// The first n cells of the target (n at least 1) take the n bytes of text
// in attr, as put_one does for each in turn; nonzero when any changed. A
// cell may be written twice, in fixed-size pieces that overlap rather than
// in a loop of n steps: the second write finds the cell as it is to stay,
// and changes nothing more.
inline std::uint64_t put(Target t, const std::uint8_t* text, int n, std::uint8_t attr) {
  if (n < 4)
    return put_one(t, 0, text[0], attr) | put_one(t, n >> 1, text[n >> 1], attr) |
           put_one(t, n - 1, text[n - 1], attr);
  const std::uint64_t attrs = attributes(attr);
  std::uint64_t any = put_four(t, 0, text, attrs);
  for (int i = 4; i < n - 4; i += 4) any |= put_four(t, i, text + i, attrs);
  return any | put_four(t, n - 4, text + n - 4, attrs);
}

}  // namespace odp::cell_words
