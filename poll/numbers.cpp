#include "poll/numbers.h"

#include "doorkit/text/number.h"

namespace ballotry {

int parse_number(const char* text) {
  // Far beyond any number the booth asks for, and far enough from int's
  // ends that a caller's number minus one never overflows.
  constexpr long kCeiling = 100000;
  long value = odt::read_number(text).value;
  return static_cast<int>(value < -kCeiling ? -kCeiling : (value > kCeiling ? kCeiling : value));
}

}  // namespace ballotry
