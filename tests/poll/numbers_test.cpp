#include "poll/numbers.h"

#include <gtest/gtest.h>

namespace {

using namespace ballotry;

TEST(Poll_Numbers, ReadTheLeadingNumberOfAnInput) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"", 0},     {"7", 7},      {"12", 12},   {"00", 0},   {"07", 7},
      {" 3", 3},   {"  42x", 42}, {"-1", -1},   {"+5", 5},   {"- 5", 0},
      {"3o", 3},   {"o3", 0},     {"x", 0},     {"-", 0},    {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
  // Far too many digits stay a large number: no overflow, no wrap to negative.
  EXPECT_GT(parse_number("99999999999999999999"), 99);
  EXPECT_LT(parse_number("-99999999999999999999"), -99);
}

}  // namespace
