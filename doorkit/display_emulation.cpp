// Display files through the local emulator: each byte's effect on the local
// screen, then the byte to the caller, with the information codes carried out
// in their place.
#include <cstring>

#include "doorkit/emulator/emulator.h"
#include "doorkit/kit.h"
#include "doorkit/platform/platform.h"

namespace odk {

namespace {

void send_run(const std::uint8_t* bytes, std::size_t n) {
  if (n > 0) emu::send_file_bytes(std::span(bytes, n));
}

}  // namespace

void emu::send_file_bytes(std::span<const std::uint8_t> bytes, bool no_form_feed) {
  if (no_form_feed || !caller_takes_ansi_clear()) return transmit(bytes.data(), bytes.size());
  while (!bytes.empty()) {
    const auto* ff =
        static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kFormFeed, bytes.size()));
    const std::size_t n =
        ff == nullptr ? bytes.size() : static_cast<std::size_t>(ff - bytes.data());
    transmit(bytes.data(), n);
    if (ff == nullptr) return;
    transmit(reinterpret_cast<const std::uint8_t*>(kAnsiClear), sizeof kAnsiClear - 1);
    bytes = bytes.subspan(n + 1);
  }
}

void emu::emulate_text(std::span<const std::uint8_t> bytes) {
  // Bytes that go to the caller lie in runs between information codes; each
  // run is sent once its local effect is done.
  catch_up();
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

void emulator_reset() {
  emu::catch_up();
  session().display.emulator.reset();
}

void od_emulate(unsigned char c) { emu::emulate_text(std::span<const std::uint8_t>(&c, 1)); }

}  // namespace odk
