#include "doorkit/text/number.h"

#include <charconv>
#include <cstring>

namespace odt {

Number read_number(const char* text, Sign sign) {
  Number n;
  n.end = text;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (sign == Sign::allowed && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // The magnitude is read unsigned, so that "+" and "-" are taken alike and
  // the most negative long is still reached from its digits.
  unsigned long magnitude = 0;
  auto [end, error] = std::from_chars(p, p + std::strlen(p), magnitude);
  if (end == p) return n;
  if (error == std::errc::result_out_of_range)
    magnitude = std::numeric_limits<unsigned long>::max();
  constexpr unsigned long top = std::numeric_limits<long>::max();
  if (negative)
    n.value = magnitude > top ? std::numeric_limits<long>::min() : -static_cast<long>(magnitude);
  else
    n.value = magnitude > top ? std::numeric_limits<long>::max() : static_cast<long>(magnitude);
  n.found = true;
  n.end = end;
  return n;
}

}  // namespace odt
