// The local emulator's runs of ordinary characters against the emulator
// stepped one byte at a time. The first byte chooses how the rest is cut
// into pieces (of 0 to 300 bytes, as display-file lines and od_emulate calls
// come) and when the screen's change marks are cleared, as a presenter
// clears them; the rest is a display file. Fed runs at a time, piece by
// piece, it must leave the same screen (cells, marks, cursor, colour,
// bells), the same bytes for the caller, the same information codes and the
// same emulator state as stepped byte by byte, and neither may write below
// the caller's window.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "doorkit/emulator/emulator.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;
using odk::emu::Emulator;

struct Side {
  odp::Screen screen;
  odk::emu::ScreenEffects fx{screen};
  Emulator emu;
  std::string sent;  // bytes for the caller
  std::string info;  // information codes: F or K, then the code byte

  Side() {
    std::array<odp::Cell, 2 * odp::Screen::kCols> status;
    status.fill(odp::Cell{'=', 0x70});
    screen.puttext(1, 24, odp::Screen::kCols, 25, status);
    screen.window(1, 1, odp::Screen::kCols, 23);
    screen.clear_dirty();
  }

  void held(std::uint8_t c, Emulator::Outcome what) {
    if (what == Emulator::Outcome::code_f) info += 'F';
    if (what == Emulator::Outcome::code_k) info += 'K';
    if (what != Emulator::Outcome::held) info += static_cast<char>(c);
  }
  void by_byte(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t c : bytes) {
      Emulator::Outcome what = emu.step(c, fx);
      if (what == Emulator::Outcome::sent) sent += static_cast<char>(c);
      else held(c, what);
    }
  }
  void by_runs(std::span<const std::uint8_t> bytes) {
    std::size_t next = 0;  // the first byte not yet known to be sent
    emu.feed(bytes, fx, [&](std::size_t i, Emulator::Outcome what) {
      sent.append(reinterpret_cast<const char*>(bytes.data()) + next, i - next);
      next = i + 1;
      held(bytes[i], what);
    });
    sent.append(reinterpret_cast<const char*>(bytes.data()) + next, bytes.size() - next);
  }
};

void compare(const Side& a, const Side& b) {
  for (int y = 1; y <= odp::Screen::kRows; ++y)
    for (int x = 1; x <= odp::Screen::kCols; ++x) {
      if (!(a.screen.at(x, y) == b.screen.at(x, y))) fail("a cell differs");
      if (a.screen.dirty(x, y) != b.screen.dirty(x, y)) fail("a change mark differs");
      if (y > 23 && !(a.screen.at(x, y) == odp::Cell{'=', 0x70}))
        fail("the file wrote below the caller's window");
    }
  if (a.screen.any_dirty() != b.screen.any_dirty()) fail("the screen's changed flag differs");
  if (a.screen.wherex() != b.screen.wherex() || a.screen.wherey() != b.screen.wherey())
    fail("the cursor differs");
  if (a.screen.attribute() != b.screen.attribute()) fail("the colour differs");
  if (a.screen.bells() != b.screen.bells()) fail("the bells differ");
  if (a.sent != b.sent) fail("the caller's bytes differ");
  if (a.info != b.info) fail("the information codes differ");
  if (a.emu.ansi().state() != b.emu.ansi().state() ||
      a.emu.avatar().state() != b.emu.avatar().state() ||
      a.emu.avatar().inserting() != b.emu.avatar().inserting())
    fail("the emulator's state differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t cuts = 0x9E3779B9u * (data[0] + 1u);
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  Side stepped, fed;
  std::size_t at = 0;
  while (at < file.size()) {
    cuts = cuts * 1664525u + 1013904223u;
    std::size_t n = (cuts >> 8) % 4 == 0 ? (cuts >> 12) % 3 : (cuts >> 12) % 301;
    if (n > file.size() - at) n = file.size() - at;
    stepped.by_byte(file.subspan(at, n));
    fed.by_runs(file.subspan(at, n));
    at += n;
    // Compared whenever the marks are cleared, and at the end.
    if ((cuts >> 24) % 3 == 0) {
      compare(stepped, fed);
      stepped.screen.clear_dirty();
      fed.screen.clear_dirty();
    }
  }
  compare(stepped, fed);
  return 0;
}
