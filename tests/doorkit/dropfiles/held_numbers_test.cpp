// Numbers past their field's range, as boards and hostile files write them:
// held at the range's end when read, and given back as the board wrote them
// when the session left them alone.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/doorkit/dropfiles/drop_fixture.h"

using board_files::with_lines;
using drop_test::Reading;
using testing_support::DoorRun;
using testing_support::dorinfo;
using testing_support::TempDir;

namespace {

std::string callinfo() {
  board_files::Lines l(31, "0");
  l[0] = "ANN LEE";
  l[4] = "30";
  return board_files::join(l, "\r\n");
}

std::string door32() { return "0\r\n0\r\n0\r\nBBS\r\n1\r\nANN LEE\r\nAnn\r\n10\r\n30\r\n1\r\n1\r\n"; }

}  // namespace

// A number out of range is no reading error: every reader here must still return true and leave
// the nearest value the field can hold.
TEST(DropFile_HeldNumbers, EachFormatHoldsItsNumbersAtTheFieldsRange) {
  Reading r;
  // The check is a plain function pointer, so its lambda cannot capture anything. It gets the
  // Reading as an argument, and that inner r hides the outer one.
  struct Case {
    const char* what;
    odk::DropReader reader;
    std::string base;
    board_files::Changes file;
    bool (*check)(const Reading&);
  };
  // A reference into r, which each read fills anew, so the failure message below shows the values
  // of the case at hand.
  const auto& c = r.record;
  // The board files are picked by their place in all(). If that list is put in another order,
  // these indexes must follow, or a case would change a line of the wrong format.
  const std::string door_sys = board_files::all()[0].bytes;
  const std::string short_form = board_files::all()[2].bytes;
  const std::string chain = board_files::all()[3].bytes;
  const std::string sfdoors = board_files::all()[5].bytes;
  const std::string dorinfo1 = dorinfo("Ann", "Lee", 2400);
  // Minutes end at -32768 and 32767, security and the counters at 0 and 65535. The inputs are
  // chosen so that plain truncation shows: 40000 would become -25536, 70000 would become 4464, and
  // 65536 and 262144 would both become 0. CHAIN.TXT counts seconds, and 9999999 of them are still
  // 166666 minutes. The screen width is a char, so it is compared as unsigned: 132 would be
  // negative where char is signed. ANSI 256 only has to stay nonzero, since its low byte alone is
  // 0 and would turn ANSI off.
  const Case cases[] = {
      {"DORINFO minutes 40000", odk::dorinfo_read, dorinfo1, {{12, "40000"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"DORINFO minutes -40000", odk::dorinfo_read, dorinfo1, {{12, "-40000"}},
       [](const Reading& r) { return r.record.caller_timelimit == -32768; }},
      {"DORINFO security 70000", odk::dorinfo_read, dorinfo1, {{11, "70000"}},
       [](const Reading& r) { return r.record.user_security == 65535; }},
      {"DORINFO security -1", odk::dorinfo_read, dorinfo1, {{11, "-1"}},
       [](const Reading& r) { return r.record.user_security == 0; }},
      {"DOOR.SYS security 70000", odk::doorsys_read, door_sys, {{15, "70000"}},
       [](const Reading& r) { return r.record.user_security == 65535; }},
      {"DOOR.SYS security -1", odk::doorsys_read, door_sys, {{15, "-1"}},
       [](const Reading& r) { return r.record.user_security == 0; }},
      {"DOOR.SYS minutes 99999", odk::doorsys_read, door_sys, {{19, "99999"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"DOOR.SYS calls 65536", odk::doorsys_read, door_sys, {{16, "65536"}},
       [](const Reading& r) { return r.record.user_numcalls == 65535; }},
      {"DOOR.SYS kilobytes today 262144", odk::doorsys_read, door_sys, {{30, "262144"}},
       [](const Reading& r) { return r.record.user_todayk == 65535; }},
      {"DOOR.SYS short minutes 99999", odk::doorsys_read, short_form, {{4, "99999"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"CHAIN.TXT security 70000", odk::chaintxt_read, chain, {{11, "70000"}},
       [](const Reading& r) { return r.record.user_security == 65535; }},
      {"CHAIN.TXT seconds 9999999", odk::chaintxt_read, chain, {{16, "9999999"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"CHAIN.TXT screen width 300", odk::chaintxt_read, chain, {{9, "300"}},
       [](const Reading& r) { return static_cast<unsigned char>(r.record.ra_screenwidth) == 255; }},
      {"CHAIN.TXT screen width 132", odk::chaintxt_read, chain, {{9, "132"}},
       [](const Reading& r) { return static_cast<unsigned char>(r.record.ra_screenwidth) == 132; }},
      {"CHAIN.TXT ANSI 256", odk::chaintxt_read, chain, {{14, "256"}},
       [](const Reading& r) { return r.record.caller_ansi != 0; }},
      {"CHAIN.TXT sysop flag 70000", odk::chaintxt_read, chain, {{12, "70000"}},
       [](const Reading& r) { return r.image.is_sysop == 32767; }},
      {"SFDOORS.DAT minutes 99999", odk::sfdoors_read, sfdoors, {{7, "99999"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"SFDOORS.DAT kilobytes today 262144", odk::sfdoors_read, sfdoors, {{28, "262144"}},
       [](const Reading& r) { return r.record.user_todayk == 65535; }},
      {"SFDOORS.DAT security -1", odk::sfdoors_read, sfdoors, {{11, "-1"}},
       [](const Reading& r) { return r.record.user_security == 0; }},
      {"CALLINFO.BBS minutes 40000", odk::callinfo_read, callinfo(), {{5, "40000"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"CALLINFO.BBS security 70000", odk::callinfo_read, callinfo(), {{4, "70000"}},
       [](const Reading& r) { return r.record.user_security == 65535; }},
      {"DOOR32.SYS minutes 99999", odk::door32_read, door32(), {{9, "99999"}},
       [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
      {"DOOR32.SYS security -1", odk::door32_read, door32(), {{8, "-1"}},
       [](const Reading& r) { return r.record.user_security == 0; }},
  };
  for (const Case& k : cases) {
    std::string file = with_lines(k.base, k.file);
    // Stops at a failed read, because the check would otherwise judge a record that this file did
    // not fill properly.
    ASSERT_TRUE(r.read(k.reader, file)) << k.what;
    EXPECT_TRUE(k.check(r)) << k.what << ": " << c.caller_timelimit << " minutes, security "
                           << c.user_security;
  }
}

// The counterpart of the test above: the held value lives in the record only. If 65535 were
// written where the board had 70000, the file would change although the session touched nothing.
TEST(DropFile_HeldNumbers, UnchangedNumbersGoBackAsTheBoardWroteThem) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The lines changed here lie beyond both ends of the range: 70000 and 300 are held at the top,
  // -1 and -5 at 0.
  const Case cases[] = {
      {"DOOR.SYS", with_lines(board_files::all()[0].bytes, {{15, "70000"}, {16, "-1"}})},
      {"SFDOORS.DAT", board_files::all()[5].bytes},  // 262144 on line 28
      {"CHAIN.TXT", with_lines(board_files::all()[3].bytes, {{11, "-5"}, {9, "300"}})},
  };
  for (const Case& k : cases) {
    TempDir dir;
    dir.write(k.name, k.bytes);
    DoorRun r = drop_test::session(dir);
    EXPECT_EQ(r.exit_code, 10) << k.name;
    // The whole file is compared, so a number put into another shape on any line fails as well,
    // not just one on the changed lines.
    EXPECT_EQ(dir.read(k.name), k.bytes) << k.name;
  }
}

TEST(DropFile_HeldNumbers, ALongTimeLimitDoesNotEndTheSessionAtOnce) {
  // 40000 minutes once wrapped round to a negative time, used up at once.
  TempDir dir;
  // The last argument is the minutes. Cut to 16 bits, 40000 would be 40000 - 65536 = -25536.
  dir.write("DORINFO1.DEF", dorinfo("Ann", "Lee", 0, true, 40000));
  DoorRun r = drop_test::session(dir, [] {
    // The kit gets a turn before the check, so that a limit taken as used up can end the session
    // here with a code other than 10.
    od_kernal();
    if (od_control.caller_timelimit != 32767) od_exit(11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
}
