// Display files through the local emulator: each byte's effect on the local
// screen, then the byte to the caller, with the information codes carried out
// in their place.
#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

void send_run(const std::uint8_t* bytes, std::size_t n) {
  if (n > 0) transmit(bytes, n);
}

}  // namespace

void emu::emulate_text(std::span<const std::uint8_t> bytes) {
  // Bytes that go to the caller lie in runs between information codes; each
  // run is sent once its local effect is done.
  Display& d = session().display;
  std::size_t run_start = 0;
  d.emulator.feed(bytes, d.local_screen, [&](std::size_t i, Emulator::Outcome what) {
    send_run(bytes.data() + run_start, i - run_start);
    run_start = i + 1;
    if (what == Emulator::Outcome::code_f) info_code_f(bytes[i]);
    if (what == Emulator::Outcome::code_k) info_code_k(bytes[i]);
  });
  send_run(bytes.data() + run_start, bytes.size() - run_start);
  // A long file moves on the sysop's console as it goes, not only at its end.
  odp::frame_due();
}

void emulator_reset() { session().display.emulator.reset(); }

void od_emulate(unsigned char c) { emu::emulate_text(std::span<const std::uint8_t>(&c, 1)); }

}  // namespace odk
