// Asking the terminal: the probe on a line of scripted answers as a UTF-8
// terminal, a code page 437 terminal and a dumb terminal give them, early,
// split and late.
#include "doorkit/platform/linux/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/platform/fake/fake_world.h"
#include "doorkit/platform/linux/file_system.h"
#include "tests/support/door_run.h"

namespace {

using testing_support::visible;

// The probe on the fakes: the world's caller is the terminal, answering
// after the delay given in ticks.
struct Probed {
  odp::ProbeResult result;
  std::string sent;
  std::string keys;  // what the kit then receives from the line
  odp::Ticks waited;
};

Probed probe(odp::fake::World& w, odp::Ticks then = 0) {
  w.install(odp::linux_file_system());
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

TEST(TerminalProbe_Line, AnswersDecideTheCharacterSet) {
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
    if (c.result != odp::ProbeResult::none) {
      EXPECT_LT(p.waited, odp::ProbeLine::kAnswerTicks) << c.what;
    }
  }
}

TEST(TerminalProbe_Line, AnEscapeHeldAsAPossibleAnswerIsTheCallersOnceTheWaitIsOver) {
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

TEST(TerminalProbe_Line, AnAnswerSplitByAPurgeOfTheInputIsStillTakenOut) {
  odp::fake::World w;
  w.caller("\x1b[1", 20);
  w.caller(";3Rv", 5);
  w.hangup(5000);
  w.install(odp::linux_file_system());
  odp::ProbeLine line;
  line.wrap(&w.line);
  EXPECT_EQ(line.probe(w.clock, w.waiter), odp::ProbeResult::none);
  w.deliver_next(w.clock.ticks + 100);  // the answer's start arrives, unread
  line.purge_input();                   // the booth empties the caller's input
  w.deliver_next(w.clock.ticks + 100);
  std::string keys;
  while (line.status().rx_ready) keys += static_cast<char>(line.receive());
  EXPECT_EQ(keys, "v");
}

TEST(TerminalProbe_Line, KeysKeptAsideDoNotEndTheProbesOwnWait) {
  // A waiter returns at once while the line says input is buffered: keys the
  // probe keeps aside would make it look again and again for half a second.
  odp::fake::World w;
  w.caller("v", 1);
  w.caller("\x1b[?1;2c", 1);
  w.hangup(5000);
  w.install(odp::linux_file_system());
  odp::ProbeLine line;
  line.wrap(&w.line);
  struct Watching final : odp::Waiter {
    odp::ProbeLine& line;
    odp::Waiter& inner;
    std::string seen;
    Watching(odp::ProbeLine& l, odp::Waiter& i) : line(l), inner(i) {}
    void wait_until(odp::Ticks deadline) override {
      seen += line.input_buffered() ? 'y' : 'n';
      inner.wait_until(deadline);
    }
  } waiter(line, w.waiter);
  EXPECT_EQ(line.probe(w.clock, waiter), odp::ProbeResult::none);
  EXPECT_EQ(waiter.seen.find('y'), std::string::npos) << waiter.seen;
  // Once it is over, they are the kit's, as input waiting.
  EXPECT_TRUE(line.input_buffered());
}

TEST(TerminalProbe_Line, CarrierLostEndsTheWait) {
  odp::fake::World w;
  w.hangup(2);
  Probed p = probe(w);
  EXPECT_EQ(p.result, odp::ProbeResult::none);
  EXPECT_LE(p.waited, 2);
}

}  // namespace
