/*
 * Plays a scripted session against in-memory devices. Each wait of the kit runs from
 * FakeWaiter::wait_until to World::deliver_next, which moves the clock and puts the script's front
 * event on the line or the keyboard. What the kit sends or calls is recorded in the line's text
 * and counters. World::install must run before the platform can reach these pieces.
 */
#include "doorkit/platform/fake/fake_world.h"

#include <cstdio>


namespace odp::fake {

namespace {
World* g_world = nullptr;

char hexdigit(int v) { return "0123456789ABCDEF"[v & 15]; }
}  // namespace

World* current_world() { return g_world; }

void end_process(int code) { throw ProcessEnd{code}; }

bool FakeLine::init(int port) {
  services += "init:" + std::to_string(port) + " ";
  return driver_present;
}

void FakeLine::set_rate(RateCode code) {
  auto v = static_cast<unsigned>(code);
  // Only the low eight bits show: a code of 0xE3 is recorded as "rate:E3 ".
  services += std::string("rate:") + hexdigit(v >> 4) + hexdigit(v) + " ";
}

void FakeLine::transmit(std::span<const std::uint8_t> bytes) {
  ++transmit_calls;
  tx.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void FakeLine::flush() {
  ++flushes;
  // With 5 bytes flushed and 3 more sent, 8 > 5 counts one write; flushing again at once raises
  // flushes alone.
  if (tx.size() > flushed) ++writes;
  flushed = tx.size();
}

LineStatus FakeLine::status() { return LineStatus{carrier, !rx.empty()}; }

std::uint8_t FakeLine::receive() {
  if (rx.empty()) return 0;
  std::uint8_t b = rx.front();
  rx.pop_front();
  return b;
}

void FakeLine::purge_input() {
  services += "purge ";
  rx.clear();
}

void FakeLine::lower_dtr() { services += "dtr-low "; }
void FakeLine::deinit() { services += "deinit "; }

std::uint16_t FakeKeyboard::get_key() {
  if (keys.empty()) return 0;
  std::uint16_t k = keys.front();
  keys.pop_front();
  return k;
}

void FakeWaiter::wait_until(Ticks deadline) {
  ++waits;
  if (world_.line.tx.size() > world_.line.flushed) ++unflushed_waits;
  if (world_.deliver_next(deadline)) return;
  // Only a wait that found nothing to deliver spends the budget; at its default the 200000th such
  // wait throws.
  if (--world_.idle_waits_left <= 0) {
    std::fprintf(stderr, "fake world: the door waits forever\n");
    throw WaitsForever{};
  }
  if (deadline > world_.clock.ticks) world_.clock.ticks = deadline;
}

World::World() = default;

World::~World() {
  // A world that another has since replaced leaves the newer one's platform alone.
  if (g_world != this) return;
  g_world = nullptr;
  platform = Platform{};
}

World& World::caller(const std::string& bytes, Ticks delay) {
  script.push_back(Event{delay, Event::Kind::caller, bytes, 0});
  return *this;
}

World& World::local(std::uint16_t key, Ticks delay) {
  script.push_back(Event{delay, Event::Kind::local, {}, key});
  return *this;
}

World& World::local_text(const std::string& text, Ticks delay) {
  // Unsigned, so that byte 0xE9 becomes key 0x00E9 and is not sign-extended. The delay goes before
  // the first key alone.
  for (unsigned char c : text) {
    local(c, delay);
    delay = 0;
  }
  return *this;
}

World& World::hangup(Ticks delay) {
  script.push_back(Event{delay, Event::Kind::hangup, {}, 0});
  return *this;
}

bool World::deliver_next(Ticks deadline) {
  if (script.empty()) {
    // With nothing left to say, the caller hangs up.
    if (line.carrier) {
      line.carrier = false;
      return true;
    }
    return false;
  }
  Event& e = script.front();
  // At clock 1000, a delay of 50 and a deadline of 1020 move the clock to 1020 and leave 30 for
  // the next wait. The result is true though nothing was delivered, so the idle budget is not
  // spent.
  if (e.delay > 0 && clock.ticks + e.delay > deadline) {
    Ticks step = deadline > clock.ticks ? deadline - clock.ticks : 0;
    e.delay -= step;
    clock.ticks += step;
    return true;
  }
  clock.ticks += e.delay;
  switch (e.kind) {
    case Event::Kind::caller:
      for (unsigned char c : e.bytes) line.rx.push_back(c);
      break;
    case Event::Kind::local:
      keyboard.keys.push_back(e.key);
      break;
    case Event::Kind::hangup:
      line.carrier = false;
      break;
  }
  script.pop_front();
  return true;
}

void World::install(FileSystem& disk) {
  g_world = this;
  platform.line = &line;
  platform.keyboard = &keyboard;
  platform.presenter = nullptr;
  platform.clock = &clock;
  platform.waiter = &waiter;
  platform.open_console = nullptr;
  platform.files = &disk;
  // Captures nothing: it finds the world through g_world when called.
  platform.drop_file_line = [](int fd, bool telnet) {
    g_world->line.services +=
        "line:" + std::to_string(fd) + (telnet ? ",telnet" : "") + " ";
  };
  platform.end_process = end_process;
  platform.run_shell = [] {
    ++g_world->shells_run;
    return true;
  };
}

}  // namespace odp::fake
