// Decimal numbers at the start of a text, as drop files, command lines and
// callers write them.
#pragma once

#include <limits>

namespace odt {

enum class Sign { allowed, refused };

struct Number {
  // The number; digits past long's range give the range's end, so a long
  // run of them never wraps round. 0 when no digit was found.
  long value = 0;
  // Whether any digit was there.
  bool found = false;
  // The first character after the digits; the start of the text when no
  // digit was found.
  const char* end = nullptr;
};

// Reads the number at the start of text: leading blanks (spaces and tabs)
// skipped, then a + or - when sign allows one, then the digits up to the
// first other character.
[[nodiscard]] Number read_number(const char* text, Sign sign = Sign::allowed);

// A number held at the range of a field of type T, so that a number past it
// never wraps round (40000 minutes would read as minus 25536, a security of
// -1 as 65535).
template <typename T>
[[nodiscard]] constexpr T held(long value) {
  constexpr long lo = static_cast<long>(std::numeric_limits<T>::min());
  constexpr long hi = static_cast<long>(std::numeric_limits<T>::max());
  return static_cast<T>(value < lo ? lo : (value > hi ? hi : value));
}

}  // namespace odt
