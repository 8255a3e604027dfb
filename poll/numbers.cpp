#include "poll/numbers.h"

int parse_number(const char* text) {
  // Far beyond any number the booth asks for, and far below overflow.
  constexpr int ceiling = 100000;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (value < ceiling) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}
