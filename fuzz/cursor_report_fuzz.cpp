// The filter that takes the terminal's cursor report out of the caller's
// input, a user of the terminal lexer, byte by byte as the probe line runs
// it: armed once, stopped at the end (the late answer's time over).
#include <vector>

#include "doorkit/platform/cursor_report.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

bool digit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// The number from data[at], or -1 when none; at moves past it. An answer
// holds numbers of at most three digits, leading zeros aside.
int number(const std::uint8_t* data, std::size_t& at, std::size_t end) {
  int v = -1;
  while (at < end && digit(data[at])) {
    v = (v < 0 ? 0 : v * 10) + (data[at++] - '0');
    if (v > 999) fail("an answer with a number past three digits");
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  odp::CursorReportFilter filter;
  filter.arm();
  std::vector<std::uint8_t> input;
  std::size_t answered_at = size;
  for (std::size_t i = 0; i < size; ++i) {
    odp::CursorReportFilter::Step s = filter.step(data[i]);
    if (s.input.size() > odp::CursorReportFilter::kHeldCap + 1) fail("a step gives back too much");
    input.insert(input.end(), s.input.begin(), s.input.end());
    if (s.answer) {
      if (answered_at != size) fail("a second answer taken");
      answered_at = i;
    }
  }
  auto rest = filter.disarm();
  input.insert(input.end(), rest.begin(), rest.end());

  if (answered_at == size) {
    // Nothing taken: the caller's bytes come back as they were.
    if (input != std::vector<std::uint8_t>(data, data + size)) fail("input lost or reordered");
    return 0;
  }
  // The answer is the run from the last Escape up to its R, in the form
  // ESC [ row ; column R with either number left out, and nothing else
  // was taken.
  std::size_t start = answered_at;
  while (start > 0 && data[start] != 27) --start;
  if (data[start] != 27 || start + 1 >= answered_at || data[start + 1] != '[')
    fail("an answer that does not start with ESC [");
  std::size_t at = start + 2;
  int row = number(data, at, answered_at);
  int column = -1;
  if (at < answered_at && data[at] == ';') {
    ++at;
    column = number(data, at, answered_at);
  }
  if (at != answered_at || data[answered_at] != 'R') fail("an answer of another form");
  if (filter.row() != (row < 0 ? 1 : row) || filter.column() != (column < 0 ? 1 : column))
    fail("the answer's numbers read wrongly");
  std::vector<std::uint8_t> expected(data, data + start);
  expected.insert(expected.end(), data + answered_at + 1, data + size);
  if (input != expected) fail("input around the answer lost or reordered");
  return 0;
}
