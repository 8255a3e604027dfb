// EXITINFO.BBS beside a DORINFO1.DEF: the record and its extension read on
// top of the drop file, every information code of the caller's data shown,
// the record written back, and a second session on the record as written.
#include <string>

#include "doorkit/kit.h"
#include "fuzz/support/session.h"

namespace {

using fuzz_support::fail;

const std::string kDorinfo =
    "Fuzz BBS\r\nSam\r\nSysop\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJohn\r\nSmith\r\n"
    "Springfield\r\n1\r\n100\r\n60\r\n";

// Every information code of both kinds but the hang-up (control-K X).
std::string all_codes() {
  std::string s;
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:;"))
    s += std::string("\x06") + c + " ";
  s += "\r\n";
  for (char c : std::string("ABMNQRV")) s += std::string("\x0b") + c + " ";
  return s + "\r\n";
}

// Returns the session's exit code; the caller answers every page prompt.
int session() {
  odp::fake::World world;
  for (int i = 0; i < 4; ++i) world.caller("=");
  return fuzz_support::run_session(world, [] {
    od_init();
    od_send_file("CODES.ASC");
    odk::status_refresh();
    od_exit(10, FALSE);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fresh_directory();
  fuzz_support::write_file("DORINFO1.DEF", kDorinfo);
  fuzz_support::write_file("CODES.ASC", all_codes());
  fuzz_support::write_file("EXITINFO.BBS", std::span(data, size));

  int code = session();
  // The time limit in the record may have run out already.
  if (code != 10 && code != 3) fail("unexpected exit code");
  std::string first;
  if (!fuzz_support::read_file("EXITINFO.BBS", first)) fail("EXITINFO.BBS went away");
  if (first.size() != size) fail("EXITINFO.BBS changed its length");
  // The session changes nothing in the record, so it comes back as the board
  // wrote it, but for the chat request of a record without its extension,
  // which the kit does not keep.
  std::string expected(reinterpret_cast<const char*>(data), size);
  if (size >= 476 && size < 476 + 1017) expected[475] = 0;
  if (first != expected) fail("EXITINFO.BBS came back changed");
  if (session() != code) fail("the written record ends the session otherwise");
  std::string second;
  if (!fuzz_support::read_file("EXITINFO.BBS", second)) fail("EXITINFO.BBS went away");
  if (first != second) fail("EXITINFO.BBS changes on a second write-back");
  return 0;
}
