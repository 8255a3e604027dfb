// The caller's keys through a whole booth session: every byte value at
// every prompt, one key each time the door waits for one. The first byte
// chooses the caller (the sysop or not), the terminal (ANSI or plain),
// whether the sysop joins in (then each byte from 0xF0 up is a key on the
// sysop's keyboard instead: chat, hang-up, shell, time, ...), and whether
// time passes (then the caller has three minutes, and each key comes after
// a pause of up to four minutes set by its low three bits, so the kernel's
// warnings, time limit and inactivity end come into play). The rest are the
// keys. The poll file saved must hold a sound record whose tallies agree.
#include <string>

#include "doorkit/od.h"
#include "fuzz/support/booth.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

std::string dorinfo(bool sysop, bool ansi, int minutes) {
  return std::string("Fuzz BBS\r\nSam\r\nSysop\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\n") +
         (sysop ? "Sam\r\nSysop\r\n" : "John\r\nSmith\r\n") + "Springfield\r\n" +
         (ansi ? "1" : "0") + "\r\n100\r\n" + std::to_string(minutes) + "\r\n";
}

// A pause before a key when time passes: 0 to 7 times 600 ticks (33 s), past
// the inactivity limit of 3640 ticks at the longest.
odp::Ticks pause_before(std::uint8_t key) { return static_cast<odp::Ticks>((key & 7) * 600); }

// The sysop's keys that bytes 0xF0 to 0xFF stand for when the sysop joins in.
constexpr std::uint16_t kSysopKeys[16] = {
    KEY_ALT_C, KEY_ALT_C, 27,        KEY_F9,    KEY_F1,    KEY_ALT_K, KEY_UP,   KEY_DOWN,
    KEY_ALT_N, KEY_ALT_J, 'x',       13,        KEY_ALT_H, KEY_ALT_L, KEY_ALT_D, 8,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool sysop = data[0] & 1, ansi = data[0] & 2, sysop_keys = data[0] & 4;
  const bool time_passes = data[0] & 8;
  fuzz_support::fresh_directory();
  fuzz_support::write_file("DORINFO1.DEF", dorinfo(sysop, ansi, time_passes ? 3 : 60));
  fuzz_support::write_file("BALLOTRY.DAT", fuzz_support::sample_poll());

  odp::fake::World world;
  for (std::size_t i = 1; i < size; ++i) {
    odp::Ticks pause = time_passes ? pause_before(data[i]) : 0;
    if (sysop_keys && data[i] >= 0xF0) world.local(kSysopKeys[data[i] - 0xF0], pause);
    else world.caller(std::string(1, static_cast<char>(data[i])), pause);
  }
  // The caller quits (10) or hangs up when the keys run out (1); the sysop
  // hangs up or locks out (2), takes the caller's time (3) or drops them
  // to the board (5); time runs out (3) or the caller sits idle (4).
  int code = fuzz_support::run_booth(world);
  bool by_sysop = sysop_keys && (code == 2 || code == 3 || code == 5);
  bool by_time = time_passes && (code == 3 || code == 4);
  if (code != 10 && code != 1 && !by_sysop && !by_time) fail("unexpected exit code");
  std::string saved;
  if (!fuzz_support::read_file("BALLOTRY.DAT", saved)) fail("BALLOTRY.DAT went away");
  if (const char* fault = fuzz_support::poll_file_fault(saved)) fail(fault);
  if (const char* fault = fuzz_support::tally_fault(saved)) fail(fault);
  return 0;
}
