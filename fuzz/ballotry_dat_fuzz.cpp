// BALLOTRY.DAT as the door finds it: loaded, then a session of the sysop
// that lists, votes, adds an answer of their own, looks at results, posts,
// deletes, kills and edits; the file saved must hold a sound record, and a
// second session on it must run to the caller's own end.
#include <algorithm>
#include <string>

#include "fuzz/support/booth.h"
#include "fuzz/support/session.h"
#include "poll/data_file.h"
#include "poll/record.h"

namespace {

using fuzz_support::fail;

// The sysop on a remote ANSI line.
const std::string kDorinfo =
    "Fuzz BBS\r\nSam\r\nSysop\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nSam\r\nSysop\r\n"
    "Springfield\r\n1\r\n100\r\n60\r\n";

// Keys typed one step at a time, each when the door next waits.
constexpr const char* kSteps[] = {
    " ",                                           // past the opening screen
    "V", "1\r", "1\r", " ", "\r",                  // vote on the first question listed
    "V", "2\r", "O", "Mine\r", " ", "\r",          // an answer of one's own
    "R", "1\r", " ", "2\r", " ", "\r",             // results
    "A", "Fuzz?\r", "Yes\r", "No\r", "\r", "D", " ", "E", "2\r", "Aye\r", "S",
    "D", "1\r", "Y",                               // delete one of one's own
    "K", "1\r", "Y",                               // the sysop kills one
    "E", "1\r", "Y", "1\r", "New text\r",          // and edits one
    "?", " ", "I", " ",
    "Q",
};

int session() {
  odp::fake::World world;
  for (const char* step : kSteps) world.caller(step);
  return fuzz_support::run_booth(world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::fresh_directory();
  fuzz_support::write_file("DORINFO1.DEF", kDorinfo);
  fuzz_support::write_file("BALLOTRY.DAT", std::span(data, size));

  // The caller quits (10) or, when a prompt ate the Q, hangs up (1); a full
  // user table turns the caller away (12).
  int code = session();
  if (code != 10 && code != 1 && code != 12) fail("unexpected exit code");
  std::string saved;
  if (!fuzz_support::read_file("BALLOTRY.DAT", saved)) fail("BALLOTRY.DAT went away");
  // A file the door wrote holds a sound record; one it left alone (a caller
  // turned away changes nothing) stays as it came.
  const std::string given(reinterpret_cast<const char*>(data), size);
  // Whatever the board kept past the record is still there after it; past
  // that the booth may have begun, or changed, its section of callers.
  constexpr std::size_t kRecord = sizeof(ballotry::poll_record);
  const std::size_t board_end = std::min(size, ballotry::data_file::kSectionAt);
  const std::string tail = size > kRecord ? given.substr(kRecord, board_end - kRecord) : "";
  auto check = [&] {
    if (saved == given) return;
    if (const char* fault = fuzz_support::poll_file_fault(saved)) fail(fault);
    if (saved.compare(kRecord, tail.size(), tail) != 0)
      fail("the board's bytes past the record changed");
  };
  check();
  if (code == 12) return 0;
  code = session();
  if (code != 10 && code != 1) fail("the saved file ends the next session otherwise");
  if (!fuzz_support::read_file("BALLOTRY.DAT", saved)) fail("BALLOTRY.DAT went away");
  check();
  return 0;
}
