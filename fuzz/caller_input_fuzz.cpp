// The caller's keys through a whole booth session: every byte value at
// every prompt, one key each time the door waits for one. The first byte
// chooses the caller (the sysop or not) and the terminal (ANSI or plain);
// the rest are the keys. The poll file saved must hold a sound record.
#include <string>

#include "fuzz/support/booth.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

std::string dorinfo(bool sysop, bool ansi) {
  return std::string("Fuzz BBS\r\nSam\r\nSysop\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\n") +
         (sysop ? "Sam\r\nSysop\r\n" : "John\r\nSmith\r\n") + "Springfield\r\n" +
         (ansi ? "1" : "0") + "\r\n100\r\n60\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool sysop = data[0] & 1, ansi = data[0] & 2;
  fuzz_support::fresh_directory();
  fuzz_support::write_file("DORINFO1.DEF", dorinfo(sysop, ansi));
  fuzz_support::write_file("BALLOTRY.DAT", fuzz_support::sample_poll());

  odp::fake::World world;
  for (std::size_t i = 1; i < size; ++i) world.caller(std::string(1, static_cast<char>(data[i])));
  // The caller quits (10) or hangs up when the keys run out (1).
  int code = fuzz_support::run_booth(world);
  if (code != 10 && code != 1) fail("unexpected exit code");
  std::string saved;
  if (!fuzz_support::read_file("BALLOTRY.DAT", saved)) fail("BALLOTRY.DAT went away");
  if (const char* fault = fuzz_support::poll_file_fault(saved)) fail(fault);
  return 0;
}
