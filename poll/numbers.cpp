#include "poll/numbers.h"

#include "doorkit/text/number.h"

int parse_number(const char* text) {
  // Far beyond any number the booth asks for, and far enough from int's
  // ends that a caller's number minus one never overflows.
  constexpr long ceiling = 100000;
  long value = odt::read_number(text).value;
  return static_cast<int>(value < -ceiling ? -ceiling : (value > ceiling ? ceiling : value));
}
