// chaincvt reading CHAIN.TXT: the first byte chooses the command line (no
// argument, a good time limit, a refused one, two arguments); the rest is
// CHAIN.TXT. The DORINFO1.DEF written must have its twelve lines and open a
// door session.
#include <string>

#include "doorkit/kit.h"
#include "fuzz/support/chaincvt_entry.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

int convert(std::uint8_t mode) {
  static char name[] = "chaincvt", good[] = "60", bad[] = "121", other[] = "45";
  char* argv[4] = {name, nullptr, nullptr, nullptr};
  int argc = 1;
  switch (mode & 3) {
    case 1: argv[argc++] = good; break;
    case 2: argv[argc++] = bad; break;
    case 3:
      argv[argc++] = good;
      argv[argc++] = other;
      break;
    default: break;
  }
  return run_chaincvt(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz_support::fresh_directory();
  fuzz_support::write_file("CHAIN.TXT", std::span(data + 1, size - 1));
  if (convert(data[0]) != 0) fail("chaincvt failed on a readable CHAIN.TXT");

  std::string dorinfo;
  if (!fuzz_support::read_file("DORINFO1.DEF", dorinfo)) fail("no DORINFO1.DEF written");
  int line_ends = 0;
  for (std::size_t at = dorinfo.find("\r\n"); at != std::string::npos;
       at = dorinfo.find("\r\n", at + 2))
    ++line_ends;
  // With one good argument the last line has no line end.
  int expected = (data[0] & 3) == 1 ? 11 : 12;
  if (line_ends != expected) fail("DORINFO1.DEF has not its twelve lines");

  odp::fake::World world;
  int code = fuzz_support::run_session(world, [] {
    od_init();
    od_exit(10, FALSE);
  });
  // 3: the time limit of the file is up (never, chaincvt writes 30 or 60).
  if (code != 10) fail("the door does not open on the DORINFO1.DEF written");
  return 0;
}
