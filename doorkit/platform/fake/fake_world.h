// Test doubles for the whole platform: a scripted caller and sysop, a
// settable tick clock, a captured line and the in-memory screen. The files
// are the one piece the fakes do not stand in for: the test support hands
// the world the file system its sessions use (the real disk, in the test's
// own directory), so the fakes themselves reach nothing of the Linux
// platform.
//
// Time is virtual. When the kit waits, the world delivers the next scripted
// event (after its delay) or moves the clock to the kit's deadline, so a
// session of many minutes runs in milliseconds.
//
// The process does not end with the session: the world's process end throws
// ProcessEnd, which unwinds through the kit (nothing in it catches) back to
// whoever ran the session, and the next session runs in the same process.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "doorkit/platform/platform.h"

namespace odp::fake {

struct Event {
  enum class Kind { caller, local, hangup };
  Ticks delay = 0;  // ticks to pass before it happens
  Kind kind = Kind::caller;
  std::string bytes;       // caller bytes
  std::uint16_t key = 0;   // local key code
};

class World;

// The session's end, carried from the platform's process end to the runner.
struct ProcessEnd {
  int code;
};

// Thrown when the door goes on waiting with nothing left to happen: a test
// that would hang.
struct WaitsForever {};

// The world's process end: throws ProcessEnd{code}.
[[noreturn]] void end_process(int code);

class FakeClock final : public Clock {
 public:
  Ticks now() override { return ticks; }
  Ticks ticks = 1000;
};

class FakeLine final : public Line {
 public:
  FakeLine() = default;
  bool init(int port) override;
  void set_rate(RateCode code) override;
  void transmit(std::span<const std::uint8_t> bytes) override;
  LineStatus status() override;
  std::uint8_t receive() override;
  void purge_input() override;
  void lower_dtr() override;
  void deinit() override;
  void flush() override;

  bool driver_present = true;
  bool carrier = true;
  std::deque<std::uint8_t> rx;
  std::string tx;        // every byte the caller received
  std::string services;  // the services called, one word each, in order
  int transmit_calls = 0;
  int flushes = 0;
  int writes = 0;              // flushes that had bytes to send: a write() each
  std::size_t flushed = 0;     // bytes of tx sent by a flush so far
};

class FakeKeyboard final : public Keyboard {
 public:
  bool key_waiting() override { return !keys.empty(); }
  std::uint16_t get_key() override;
  std::deque<std::uint16_t> keys;
};

class FakeWaiter final : public Waiter {
 public:
  explicit FakeWaiter(World& w) : world_(w) {}
  void wait_until(Ticks deadline) override;
  long waits = 0;
  long unflushed_waits = 0;  // waits begun with output not yet flushed

 private:
  World& world_;
};

class World {
 public:
  World();
  // An installed world takes itself out of the platform as it goes, so no
  // later case of the test program finds its pieces there.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // Script building: each call adds an event after the ones before it.
  World& caller(const std::string& bytes, Ticks delay = 0);
  World& local(std::uint16_t key, Ticks delay = 0);
  World& local_text(const std::string& text, Ticks delay = 0);
  World& hangup(Ticks delay = 0);
  // Installs the fakes as the process-wide platform, the process end
  // included, with disk as the file system the session's files are on.
  void install(FileSystem& disk);
  // Delivers the next event; false when the script is exhausted.
  bool deliver_next(Ticks deadline);

  FakeClock clock;
  FakeLine line;
  FakeKeyboard keyboard;
  FakeWaiter waiter{*this};
  std::deque<Event> script;
  // Waits with nothing scripted before the world gives up (a hung test).
  long idle_waits_left = 200000;
  int shells_run = 0;
};

// The one world of a test process (installed by World::install).
World* current_world();

}  // namespace odp::fake
