// CALLINFO.BBS: read at start-up, never written.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::Reading;
using drop_test::expect_conversions;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using drop_test::with;
using testing_support::DoorRun;
using testing_support::TempDir;

namespace {

// The 31 lines a whole file needs. Most lines the tests do not check hold their own number, so a
// value taken from the wrong one shows where it came from.
const Lines kCallinfo = {
    "MARY JONES",     // 1 name
    "2",              // 2
    "SMALLVILLE",     // 3 location
    "30",             // 4 security
    "42",             // 5 minutes left
    "COLOR",          // 6 graphics
    "PASSWORD",       // 7
    "8", "9", "10", "11", "12", "13", "14", "15", "16",
    "555-0101",       // 17 home telephone
    "18", "19", "20", "21", "22",
    "24",             // 23 screen length
    "24", "25", "26", "27", "28",
    "COM2",           // 29 port
    "30",
    "9600",           // 31 rate
};

}  // namespace

TEST(Callinfo_Read, TakesItsLinesAndLeavesTheFileAlone) {
  TempDir dir;
  // A line past the last one needed: the reader accepts it, and it must still be there after the
  // session.
  std::string file = join(kCallinfo) + "32\r\n";
  dir.write("CallInfo.BBS", file);
  DoorRun r = session(dir, [] {
    const auto& c = od_control;
    bool ok = c.od_info_type == OD_INFO_CALLINFO && std::string(c.user_name) == "Mary Jones" &&
              std::string(c.user_location) == "Smallville" && c.user_security == 30 &&
              c.caller_timelimit == 42 && c.caller_ansi == 1 &&
              std::string(c.user_password) == "Password" &&
              std::string(c.user_homephone) == "555-0101" && c.user_screen_length == 24 &&
              c.port == 1 && c.baud == 9600;
    // A mismatch is reported as exit code 11, before session() reaches its own od_exit with 10.
    if (!ok) od_exit(11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(dir.read("CallInfo.BBS"), file);
}

TEST(Callinfo_Read, Conversions) {
  // Each case replaces one line and reads the file afresh. The port is the number less one, so
  // COM1 gives 0 and COM0 gives -1, while CO, without a number, gives 0. An empty graphics line
  // still means ANSI, and a rate without digits reads as 0.
  expect_conversions(odk::callinfo_read, kCallinfo, {
    {6, "MONO", [](const Reading& r) { return r.record.caller_ansi == 0; }},
    {6, "", [](const Reading& r) { return r.record.caller_ansi == 1; }},
    {29, "2", [](const Reading& r) { return r.record.port == 1; }},
    {29, "COM1", [](const Reading& r) { return r.record.port == 0; }},
    {29, "COM0", [](const Reading& r) { return r.record.port == -1; }},
    {29, "CO", [](const Reading& r) { return r.record.port == 0; }},
    {31, "19200 BAUD", [](const Reading& r) { return r.record.baud == 19200; }},
    {31, "Local", [](const Reading& r) { return r.record.baud == 0; }},
  });
  Reading r;
  // Without its last line, the rate, the file has 30 lines and is refused.
  EXPECT_FALSE(r.read(odk::callinfo_read, join(Lines(kCallinfo.begin(), kCallinfo.end() - 1))));
}
