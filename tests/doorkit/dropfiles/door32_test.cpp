// DOOR32.SYS as today's boards write it: the fields, the line it names, and
// a file that is left as it was.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::Reading;
using drop_test::info_type_of;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using drop_test::with;
using testing_support::DoorRun;
using testing_support::TempDir;

namespace {

// The tests share this eleven-line sample and swap single lines by number, counted from 1. Two of
// them read the text straight into a record; the others put it in a temporary directory and start
// the kit on it, so the outcome comes back through the exit code, the services asked for and the
// files left on disk.
const Lines kDoor32 = {
    "2",                // comm type: telnet
    "5",                // descriptor
    "115200",           // rate
    "Mystic BBS 1.12",  // software
    "17",               // user record
    "JOHN SMITH",       // real name
    "Zorro",            // alias
    "50",               // security
    "45",               // minutes
    "1",                // emulation: ANSI
    "3",                // node
};

}  // namespace

TEST(Door32_Read, ReadsTheCallerAndTheirTerminal) {
  Reading r;
  ASSERT_TRUE(r.read(odk::door32_read, join(kDoor32, "\n")));
  const auto& c = r.record;
  EXPECT_STREQ(c.user_name, "John Smith");
  EXPECT_STREQ(c.ra_userhandle, "Zorro");
  EXPECT_EQ(c.caller_usernum, 17);
  EXPECT_EQ(c.user_security, 50);
  EXPECT_EQ(c.caller_timelimit, 45);
  EXPECT_EQ(c.baud, 65535);  // faster than the field holds, still remote
  EXPECT_EQ(c.caller_ansi, 1);
  EXPECT_EQ(c.od_avatar, 0);
}

TEST(Door32_Read, EmulationLine) {
  Reading r;
  struct Case {
    const char* line;
    int ansi, avatar;
  };
  // Only 2 turns AVATAR on, and ANSI with it. Words count as well as numbers, and an unknown
  // number such as 7 means neither. One Reading serves all the cases, so 3 after 2 also shows that
  // AVATAR does not carry over.
  const Case cases[] = {{"0", 0, 0},    {"1", 1, 0},    {"2", 1, 1},
                        {"3", 1, 0},    {"4", 1, 0},    {"ANSI", 1, 0},
                        {"ascii", 0, 0}, {"7", 0, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(r.read(odk::door32_read, join(with(kDoor32, {{10, c.line}}), "\r\n")));
    EXPECT_EQ(r.record.caller_ansi, c.ansi) << c.line;
    EXPECT_EQ(r.record.od_avatar, c.avatar) << c.line;
  }
}

TEST(Door32_Read, TheLineItNames) {
  struct Case {
    const char* what;
    const char* type;
    const char* handle;
    const char* rate;
    unsigned baud;
    const char* services;  // what the session asked of the platform's line
  };
  // Rate 0 means local only together with type 0: there the baud stays 0 and no line is asked for.
  // Type 2 with rate 0 is still remote and gets 38400, even when its handle is -1.
  const Case cases[] = {
      {"telnet on descriptor 5", "2", "5", "38400", 38400,
       "line:5,telnet init:0 rate:23 deinit "},
      {"type 0 with a real socket and a rate", "0", "4", "19200", 19200,
       "line:4 init:0 rate:03 deinit "},
      {"type 2 without a handle", "2", "-1", "0", 38400, "line:-1,telnet init:0 rate:23 deinit "},
      {"local: type 0 and rate 0", "0", "-1", "0", 0, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("door32.sys", join(with(kDoor32, {{1, c.type}, {2, c.handle}, {3, c.rate}})));
    std::string before = dir.read("door32.sys");
    // The record is compared while the session runs; a mismatch leaves with 11, which fails the
    // check for 10 below.
    DoorRun r = session(dir, [&] {
      if (od_control.baud != c.baud || od_control.od_info_type != OD_INFO_DOOR32)
        od_exit(11, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.what;
    EXPECT_EQ(r.services, c.services) << c.what;
    EXPECT_EQ(dir.read("door32.sys"), before) << c.what;  // never written back
  }
}

TEST(Door32_Read, ComesAfterTheOtherFormatsAndUnderExitInfo) {
  TempDir dir;
  dir.write("DOOR32.SYS", join(kDoor32));
  dir.write("CALLINFO.BBS", std::string());  // an empty CALLINFO.BBS is found first: invalid
  DoorRun r = info_type_of(dir);
  EXPECT_EQ(r.exit_code, odk::kStartupFailed);

  // A second directory is needed because the empty CALLINFO.BBS in the first would end the search
  // again. Here EXITINFO.BBS wins, and the exit code is 100 plus the type found.
  TempDir only;
  only.write("DOOR32.SYS", join(kDoor32));
  std::string exitinfo(476, '\0');
  exitinfo[435] = 20;
  only.write("EXITINFO.BBS", exitinfo);
  DoorRun r2 = info_type_of(only);
  EXPECT_EQ(r2.exit_code, 100 + OD_INFO_EXITINFO);
  EXPECT_EQ(only.read("DOOR32.SYS"), join(kDoor32));
}

TEST(Door32_Read, ShortOrUnknownKindIsInvalid) {
  // Ten lines lack the node, so all eleven are required. The type must be a known number: the word
  // telnet is refused, though the emulation line accepts words.
  const Lines cases[] = {
      Lines(kDoor32.begin(), kDoor32.begin() + 10),
      with(kDoor32, {{1, "3"}}),
      with(kDoor32, {{1, "telnet"}}),
  };
  for (const auto& lines : cases) {
    TempDir dir;
    dir.write("DOOR32.SYS", join(lines));
    DoorRun r = info_type_of(dir);
    EXPECT_EQ(r.exit_code, odk::kStartupFailed);
    EXPECT_EQ(dir.read("stdout.txt"),
              "Critical Error [DoorKit]: Invalid door caller information file\n\n");
  }
}
