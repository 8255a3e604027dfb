// DOOR.SYS: the full form as boards write it (52 lines, 31 lines, COM1 with
// or without a colon), the short form, and what comes back at shutdown.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::Reading;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using drop_test::split;
using drop_test::with;
using testing_support::DoorRun;
using testing_support::TempDir;

namespace {

// The 52-line layout that boards write.
const Lines kDoorSys = {
    "COM2:",              // 1 port
    "2400",               // 2 caller's rate
    "8",                  // 3 data bits
    "1",                  // 4 node
    "19200",              // 5 rate the kit uses
    "Y",                  // 6 screen
    "N",                  // 7 printer
    "Y",                  // 8 page bell
    "Y",                  // 9 caller alarm
    "RICK GREER",         // 10 name
    "LEWISVILLE, TX.",    // 11 location
    "214 221-7814",       // 12 home telephone
    "214 221-7815",       // 13 data telephone
    "SECRET",             // 14 password
    "110",                // 15 security
    "1456",               // 16 calls
    "03/14/88",           // 17 last call
    "7560",               // 18 seconds left
    "126",                // 19 minutes left
    "GR",                 // 20 graphics
    "23",                 // 21 screen length
    "Y",                  // 22 expert
    "1,2,3,4,5,6,7",      // 23 conferences
    "7",                  // 24 conference
    "01/01/99",           // 25 subscription
    "1",                  // 26 user number
    "Z",                  // 27 default protocol
    "12",                 // 28 uploads
    "34",                 // 29 downloads
    "56",                 // 30 kilobytes today
    "999999",             // 31 daily limit
    "10/22/88",           // 32 birth date
    "G:\\GAP\\MAIN",      // 33
    "G:\\GAP\\GEN",       // 34
    "Michael",            // 35 sysop
    "Stud",               // 36 alias
    "00:05",              // 37 event time
    "Y",                  // 38 error correcting
    "N",                  // 39
    "Y",                  // 40 record locking
    "7",                  // 41 colour
    "10",                 // 42 time credits
    "07/07/90",           // 43 new files scan
    "14:32",              // 44 time of this call
    "07:30",              // 45 time of last call
    "6",                  // 46 files a day
    "3",                  // 47 files today
    "23456",              // 48 KB up
    "76329",              // 49 KB down
    "A File Sucker",      // 50 comment
    "10",                 // 51 doors opened
    "10283",              // 52 messages
};

// What the kit writes back from kDoorSys when nothing changed: the board's
// own lines, capitals and GR included.
const Lines kDoorSysBack = kDoorSys;

Lines first_lines(const Lines& lines, std::size_t n) { return Lines(lines.begin(), lines.begin() + n); }

const Lines kShort = {"JOHN SMITH", "1", "2400", "45", "GR"};

}  // namespace

TEST(DoorSys_Full, ReadsTheLinesBoardsWrite) {
  Reading r;
  ASSERT_TRUE(r.read(odk::doorsys_read, join(kDoorSys)));
  const auto& c = r.record;
  EXPECT_EQ(c.od_info_type, OD_INFO_DOORSYS);
  EXPECT_EQ(c.port, 1);
  EXPECT_EQ(c.baud, 19200);
  EXPECT_STREQ(c.user_name, "Rick Greer");
  EXPECT_STREQ(c.user_location, "Lewisville, Tx.");
  EXPECT_STREQ(c.user_homephone, "214 221-7814");
  EXPECT_STREQ(c.user_dataphone, "214 221-7815");
  EXPECT_STREQ(c.user_password, "Secret");
  EXPECT_EQ(c.user_security, 110);
  EXPECT_EQ(c.user_numcalls, 1456);
  EXPECT_STREQ(c.user_lastdate, "03/14/88");
  EXPECT_EQ(c.caller_timelimit, 126);
  EXPECT_EQ(c.caller_ansi, 1);
  EXPECT_EQ(c.user_screen_length, 23);
  EXPECT_STREQ(c.ra_subdate, "01/01/99");
  EXPECT_EQ(c.caller_usernum, 1);
  EXPECT_EQ(c.user_uploads, 12);
  EXPECT_EQ(c.user_downloads, 34);
  EXPECT_EQ(c.user_todayk, 56);
}

TEST(DoorSys_Full, SessionWritesBackAsManyLinesAsItRead) {
  struct Case {
    const char* what;
    std::size_t lines;
  };
  for (const Case& c : {Case{"52 lines", 52}, Case{"31 lines", 31}, Case{"29 lines", 29}}) {
    TempDir dir;
    dir.write("DOOR.SYS", join(first_lines(kDoorSys, c.lines)));
    DoorRun r = session(dir);
    EXPECT_EQ(r.exit_code, 10) << c.what;
    EXPECT_EQ(split(dir.read("DOOR.SYS")), first_lines(kDoorSysBack, c.lines)) << c.what;
  }
}

TEST(DoorSys_Full, PortWithoutColonIsTheFullFormAndKeepsItsShape) {
  TempDir dir;
  dir.write("door.sys", join(with(kDoorSys, {{1, "COM1"}}), "\n"));
  DoorRun r = session(dir, [] {
    if (od_control.od_info_type != OD_INFO_DOORSYS || od_control.port != 0) od_exit(11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  std::string back = dir.read("door.sys");
  EXPECT_EQ(back.find('\r'), std::string::npos);
  EXPECT_EQ(split(back, "\n"), with(kDoorSysBack, {{1, "COM1"}}));
  EXPECT_FALSE(dir.exists("DOOR.SYS"));
}

TEST(DoorSys_Full, ChangesMadeInTheDoorReachTheirLines) {
  TempDir dir;
  dir.write("Door.Sys", join(kDoorSys));
  session(dir, [] {
    od_control.caller_timelimit = 99;
    od_control.user_todayk = 80;
    od_control.caller_ansi = 0;
  });
  EXPECT_EQ(split(dir.read("Door.Sys")),
            with(kDoorSysBack, {{18, "5940"}, {19, "99"}, {20, "NG"}, {30, "80"}}));
}

TEST(DoorSys_Full, LinesReadLossilyComeBackAsTheBoardWroteThem) {
  Reading r;
  const std::vector<std::pair<int, std::string>> cases[] = {
      {{1, "COM0:"}, {5, "19200"}},
      {{1, "COM0"}},
      {{20, "NG"}},
      {{5, "115200"}},
      {{5, "9600 BAUD"}},
      {{10, std::string(40, 'x')}},
      {{17, "03/14/1988"}},
      {{30, " 56 KB"}},
      {{13, "Richard Alan Greer"}},  // a board's real name on the data telephone line
      {{1, "COM7:"}, {5, "N"}, {2, "38400"}},
  };
  for (const auto& c : cases) {
    std::string file = join(with(kDoorSys, c));
    ASSERT_TRUE(r.read(odk::doorsys_read, file)) << c[0].second;
    EXPECT_EQ(r.write(odk::doorsys_write_full), file) << c[0].second;
  }
}

TEST(DoorSys_Full, Conversions) {
  Reading r;
  struct Case {
    std::vector<std::pair<int, std::string>> file;
    std::function<bool()> check;
  };
  const auto& c = r.record;
  const Case cases[] = {
      {{{1, "COM0:"}, {5, "19200"}}, [&] { return c.port == -1 && c.baud == 0; }},
      {{{1, "COM4:"}}, [&] { return c.port == 3 && c.baud == 19200; }},
      {{{1, "COM1 "}}, [&] { return c.od_info_type == OD_INFO_DOORSYS && c.port == 0; }},
      // Found by fuzzing: a port number past the field read as a negative port.
      {{{1, "COM700:"}}, [&] { return c.port == 127; }},
      {{{1, "COM128:"}}, [&] { return c.port == 127; }},
      {{{5, "115200"}}, [&] { return c.baud == 65535; }},
      // The locked-rate flag in place of the rate: the caller's rate stands.
      {{{1, "COM7:"}, {5, "N"}, {2, "38400"}}, [&] { return c.port == 6 && c.baud == 38400; }},
      {{{5, "Y"}, {2, "57600 BAUD"}}, [&] { return c.baud == 57600; }},
      {{{5, "Y"}, {2, "Y"}}, [&] { return c.baud == 0; }},
      {{{1, "COM0:"}, {5, "N"}}, [&] { return c.port == -1 && c.baud == 0; }},
      {{{20, "G"}}, [&] { return c.caller_ansi == 1; }},
      {{{20, "7E"}}, [&] { return c.caller_ansi == 0; }},
      {{{10, std::string(35, 'a')}}, [&] { return std::strlen(c.user_name) == 35; }},
      {{{15, "lots"}}, [&] { return c.user_security == 0; }},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(r.read(odk::doorsys_read, join(with(kDoorSys, k.file))));
    EXPECT_TRUE(k.check()) << k.file[0].first << ": " << k.file[0].second;
  }
}

TEST(DoorSys_Full, ShortOfTwentyNineLinesIsInvalid) {
  Reading r;
  EXPECT_FALSE(r.read(odk::doorsys_read, join(first_lines(kDoorSys, 28))));
  EXPECT_FALSE(r.read(odk::doorsys_read, ""));
  EXPECT_TRUE(r.read(odk::doorsys_read, join(first_lines(kDoorSys, 29))));
}

TEST(DoorSys_Full, MixedLineEndsAndAMissingLastOneComeBackAsRead) {
  Reading r;
  std::string file = "COM2:\r\n" + join(Lines(kDoorSys.begin() + 1, kDoorSys.begin() + 20), "\n") +
                     join(Lines(kDoorSys.begin() + 20, kDoorSys.end()), "\r\n");
  file.resize(file.size() - 2);  // the last line ends without a line end
  ASSERT_TRUE(r.read(odk::doorsys_read, file));
  EXPECT_EQ(r.write(odk::doorsys_write_full, odt::LineEnd::crlf), file);
  // A changed line keeps its own line end: LF on line 19, CR LF on line 30.
  r.record.caller_timelimit = 5;
  r.record.user_todayk = 7;
  std::string expected = file;
  expected.replace(expected.find("\n7560\n126\n"), 10, "\n300\n5\n");
  expected.replace(expected.find("\r\n56\r\n"), 6, "\r\n7\r\n");
  EXPECT_EQ(r.write(odk::doorsys_write_full, odt::LineEnd::crlf), expected);
}

TEST(DoorSys_Full, FarMoreLinesThanBoardsWriteComeBackToo) {
  Reading r;
  Lines file = kDoorSys;
  while (file.size() < 200) file.push_back("line " + std::to_string(file.size() + 1));
  ASSERT_TRUE(r.read(odk::doorsys_read, join(file)));
  EXPECT_EQ(r.write(odk::doorsys_write_full), join(file));
}

TEST(DoorSys_Short, ReadsAndWritesItsFiveLines) {
  TempDir dir;
  dir.write("DOOR.SYS", join(kShort) + "extra\r\n");
  DoorRun r = session(dir, [] {
    const auto& c = od_control;
    bool ok = c.od_info_type == OD_INFO_DOORSYS_SHORT && c.port == 0 && c.baud == 2400 &&
              c.caller_timelimit == 45 && c.caller_ansi == 1 &&
              std::string(c.user_name) == "John Smith";
    if (!ok) od_exit(11, FALSE);
  });
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(dir.read("DOOR.SYS"), join(kShort) + "extra\r\n");
}

TEST(DoorSys_Short, LocalSessionComesBackAsReadAndReadsBackLocal) {
  Reading r;
  std::string file = join(with(kShort, {{2, "0"}, {3, "2400"}}));
  ASSERT_TRUE(r.read(odk::doorsys_read, file));
  EXPECT_EQ(r.record.port, -1);
  EXPECT_EQ(r.record.baud, 0);
  std::string back = r.write(odk::doorsys_write_short);
  EXPECT_EQ(back, file);

  ASSERT_TRUE(r.read(odk::doorsys_read, back));
  EXPECT_EQ(r.record.port, -1);
  EXPECT_EQ(r.record.baud, 0);
}

TEST(DoorSys_Short, FirstLinesThatAreNotAPortStartTheShortForm) {
  Reading r;
  for (const char* first : {"COMMANDER KEEN", "COM", "COM1X", "Com1:"}) {
    ASSERT_TRUE(r.read(odk::doorsys_read, join(with(kShort, {{1, first}})))) << first;
    EXPECT_EQ(r.record.od_info_type, OD_INFO_DOORSYS_SHORT) << first;
  }
  EXPECT_FALSE(r.read(odk::doorsys_read, join(first_lines(kShort, 4))));
}

TEST(DoorSys_DescriptorLine, StdioAndSocketFormsAreRemoteAndComeBackAsRead) {
  struct Case {
    const char* line1;
    const char* rate;
    const char* line;  // the line the drop file named
    unsigned baud;
  };
  const Case cases[] = {
      {"COM0:STDIO", "0", "line:-1 ", 38400},
      {"COM0:STDIO", "57600", "line:-1 ", 57600},
      {"COM0:SOCKET7", "38400", "line:7 ", 38400},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Lines file = with(kDoorSys, {{1, c.line1}, {5, c.rate}});
    dir.write("DOOR.SYS", join(file, "\n"));
    DoorRun r = session(dir, [&] {
      if (od_control.baud != c.baud || od_control.od_info_type != OD_INFO_DOORSYS)
        od_exit(11, FALSE);
    });
    EXPECT_EQ(r.exit_code, 10) << c.line1;
    // The named line first, then the line's own services.
    EXPECT_EQ(r.services.substr(0, std::strlen(c.line)), c.line) << c.line1;
    EXPECT_EQ(split(dir.read("DOOR.SYS"), "\n"),
              with(kDoorSysBack, {{1, c.line1}, {5, c.rate}}))
        << c.line1;
  }
}

TEST(DoorSys_DescriptorLine, OtherFirstLinesKeepTheirMeaning) {
  Reading r;
  // COM0: is still local; a name is still the short form.
  struct Case {
    const char* line1;
    int info_type;
    int port;
  };
  const Case cases[] = {{"COM0:", OD_INFO_DOORSYS, -1},
                        {"COM0:SOCKET", OD_INFO_DOORSYS, -1},
                        {"COM2:", OD_INFO_DOORSYS, 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(r.read(odk::doorsys_read, join(with(kDoorSys, {{1, c.line1}}))));
    EXPECT_EQ(r.record.od_info_type, c.info_type) << c.line1;
    if (c.info_type == OD_INFO_DOORSYS) {
      EXPECT_EQ(r.record.port, c.port) << c.line1;
    }
  }
}
