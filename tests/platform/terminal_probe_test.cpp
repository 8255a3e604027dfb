// Asking the terminal: the answer taken out of the caller's bytes however
// they are split, and the probe on a line of scripted answers as a UTF-8
// terminal, a code page 437 terminal and a dumb terminal give them.
#include "doorkit/platform/linux/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/platform/cursor_report.h"
#include "doorkit/platform/fake/fake_world.h"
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

// The probe on the fakes: the world's caller is the terminal, answering
// after the delay given in ticks.
struct Probed {
  odp::ProbeResult result;
  std::string sent;
  std::string keys;  // what the kit then receives from the line
  odp::Ticks waited;
};

Probed probe(odp::fake::World& w, odp::Ticks then = 0) {
  w.install();
  odp::ProbeLine line;
  line.wrap(&w.line);
  odp::Ticks start = w.clock.ticks;
  Probed p{line.probe(w.clock, w.waiter), "", "", 0};
  p.waited = w.clock.ticks - start;
  p.sent = w.line.tx;
  // The kit's passes afterwards, as time goes on.
  for (odp::Ticks t = 0; t <= then; ++t) {
    while (line.status().rx_ready) p.keys += static_cast<char>(line.receive());
    if (!w.script.empty()) w.deliver_next(w.clock.ticks + 1);
    else ++w.clock.ticks;
  }
  return p;
}

const std::string kProbe = "\r\xc3\xa9\x1b[6n";
const std::string kErase = "\r        \r";

TEST(TerminalProbe, AnswersDecideTheCharacterSet) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, odp::Ticks>> terminal;  // bytes after ticks
    odp::ProbeResult result;
    std::string keys;
  } const cases[] = {
      {"UTF-8 terminal", {{"\x1b[24;2R", 1}}, odp::ProbeResult::utf8, ""},
      {"code page 437 terminal", {{"\x1b[24;3R", 1}}, odp::ProbeResult::cp437, ""},
      {"answer split across reads", {{"\x1b[2", 1}, {"4;", 3}, {"2R", 2}}, odp::ProbeResult::utf8, ""},
      {"keys typed around it", {{"v\x1b[1;2", 1}, {"R1\r", 1}}, odp::ProbeResult::utf8, "v1\r"},
      {"dumb terminal: the caller's keys only", {{"q", 2}, {"v", 50}}, odp::ProbeResult::none, "qv"},
      {"answer too late, still taken out", {{"\x1b[1;3R", 20}, {"v", 1}}, odp::ProbeResult::none, "v"},
      {"late and split", {{"\x1b[1", 12}, {";3R", 30}, {"r", 1}}, odp::ProbeResult::none, "r"},
  };
  for (const auto& c : cases) {
    odp::fake::World w;
    for (const auto& [bytes, delay] : c.terminal) w.caller(bytes, delay);
    w.hangup(5000);
    Probed p = probe(w, 100);
    EXPECT_EQ(p.result, c.result) << c.what;
    EXPECT_EQ(visible(p.sent), visible(kProbe + kErase)) << c.what;
    EXPECT_EQ(visible(p.keys), visible(c.keys)) << c.what;
    // Never longer than half a second; an answer ends the wait at once.
    EXPECT_LE(p.waited, odp::ProbeLine::kAnswerTicks) << c.what;
    if (c.result != odp::ProbeResult::none) EXPECT_LT(p.waited, odp::ProbeLine::kAnswerTicks) << c.what;
  }
}

TEST(TerminalProbe, AnEscapeHeldAsAPossibleAnswerIsTheCallersOnceTheWaitIsOver) {
  odp::fake::World w;
  w.caller("\x1b", 20);
  w.hangup(5000);
  Probed soon = probe(w, 50);
  EXPECT_EQ(soon.keys, "");  // still maybe the start of a late answer
  odp::fake::World w2;
  w2.caller("\x1b", 20);
  w2.hangup(5000);
  Probed later = probe(w2, odp::ProbeLine::kLateTicks + 20);
  EXPECT_EQ(later.keys, "\x1b");
}

TEST(TerminalProbe, CarrierLostEndsTheWait) {
  odp::fake::World w;
  w.hangup(2);
  Probed p = probe(w);
  EXPECT_EQ(p.result, odp::ProbeResult::none);
  EXPECT_LE(p.waited, 2);
}

}  // namespace
