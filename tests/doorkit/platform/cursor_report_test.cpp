// The terminal's answer to the cursor-position request taken out of the
// caller's bytes, however they are split.
#include "doorkit/platform/cursor_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_run.h"

namespace {

using testing_support::visible;

// The caller's input and the answer (row;column, or "" for none) that the
// filter makes of the reads, each a string, fed byte by byte.
struct Filtered {
  std::string input;
  std::string answer;
};

Filtered filter(const std::vector<std::string>& reads, bool disarm_at_end = false) {
  odp::CursorReportFilter f;
  f.arm();
  Filtered out;
  for (const std::string& read : reads)
    for (unsigned char b : read) {
      odp::CursorReportFilter::Step s = f.step(b);
      out.input.append(s.input.begin(), s.input.end());
      if (s.answer) out.answer = std::to_string(f.row()) + ";" + std::to_string(f.column());
    }
  if (disarm_at_end) {
    auto rest = f.disarm();
    out.input.append(rest.begin(), rest.end());
  }
  return out;
}

TEST(CursorReport_Filter, TakesTheAnswerOutAndGivesEverythingElseBack) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::string input;
    std::string answer;
  } const cases[] = {
      {"UTF-8 terminal", {"\x1b[24;2R"}, "", "24;2"},
      {"code page 437 terminal", {"\x1b[1;3R"}, "", "1;3"},
      {"split in every place", {"\x1b", "[", "2", "4", ";", "2", "R"}, "", "24;2"},
      {"split after the Escape", {"\x1b", "[5;2R"}, "", "5;2"},
      {"numbers left out", {"\x1b[;R"}, "", "1;1"},
      {"one number", {"\x1b[7R"}, "", "7;1"},
      {"keys before and after", {"ab\x1b[1;2Rcd"}, "abcd", ""},
      {"an arrow key is a key", {"\x1b[A"}, "\x1b[A", ""},
      {"Alt-H is a key", {"\x1bh"}, "\x1bh", ""},
      {"a fourth digit is no answer", {"\x1b[1234;2R"}, "\x1b[1234;2R", ""},
      {"a fourth column digit", {"\x1b[1;2345R"}, "\x1b[1;2345R", ""},
      {"two semicolons", {"\x1b[1;2;3R"}, "\x1b[1;2;3R", ""},
      {"a new Escape gives back the old start", {"\x1b[12\x1b[3;2R"}, "\x1b[12", "3;2"},
      {"a lone Escape before the answer", {"\x1b", "\x1b[3;2R"}, "\x1b", "3;2"},
      {"only one answer is taken", {"\x1b[1;2R\x1b[1;3R"}, "\x1b[1;3R", ""},
  };
  for (const auto& c : cases) {
    Filtered f = filter(c.reads);
    EXPECT_EQ(visible(f.input), visible(c.input)) << c.what;
    if (c.answer.empty()) continue;
    EXPECT_EQ(f.answer, c.answer) << c.what;
  }
  // An unfinished start is held, and given back when the filter stops.
  EXPECT_EQ(filter({"x\x1b[12;"}).input, "x");
  EXPECT_EQ(filter({"x\x1b[12;"}, true).input, "x\x1b[12;");
  // Unarmed, nothing is taken.
  odp::CursorReportFilter idle;
  EXPECT_EQ(idle.step(27).input.size(), 1u);
}

}  // namespace
