// SFDOORS.DAT: its lines read, and written back with the kept ones as they came.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::Reading;
using drop_test::expect_written_back_as_read;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using drop_test::split;
using drop_test::with;
using testing_support::DoorRun;
using testing_support::TempDir;

namespace {

const Lines kSfdoors = {
    "5",                  // 1 user number
    "JOHN DOE",           // 2 name
    "SECRET",             // 3 password
    "JOHN",               // 4 first name (kept)
    "2400",               // 5 rate
    "1",                  // 6 port
    "60",                 // 7 minutes left
    "13:05",              // 8 (kept)
    "C:\\SF\\GFILES\\",   // 9 (kept)
    "TRUE",               // 10 ANSI
    "50",                 // 11 security
    "3",                  // 12 uploads
    "4",                  // 13 downloads
    "700",                // 14 (kept)
    "0:00",               // 15 (kept)
    "23:59",              // 16 (kept)
    "FALSE",              // 17 sysop next
    "FALSE",              // 18 (kept)
    "TRUE",               // 19 (kept)
    "FALSE",              // 20 (kept)
    "TRUE",               // 21 error-free
    "0",                  // 22 (kept)
    "0",                  // 23 (kept)
    "1",                  // 24 (kept)
    "",                   // 25 (kept)
    "C:\\SF\\",           // 26 (kept)
    "1.0",                // 27 (kept)
    "100",                // 28 KB today
    "200",                // 29 KB up
    "300",                // 30 KB down
    "555-1212",           // 31 home telephone
    "ANYTOWN, USA",       // 32 location
};

// What comes back when nothing changed: the board's own lines.
const Lines kSfdoorsBack = kSfdoors;
}  // namespace

TEST(Sfdoors_Read, TakesEveryInterpretedLine) {
  Reading r;
  ASSERT_TRUE(r.read(odk::sfdoors_read, join(kSfdoors)));
  const auto& c = r.record;
  EXPECT_EQ(c.caller_usernum, 5);
  EXPECT_STREQ(c.user_name, "John Doe");
  EXPECT_STREQ(c.user_password, "Secret");
  EXPECT_EQ(c.baud, 2400);
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(c.caller_timelimit, 60);
  EXPECT_EQ(c.caller_ansi, 1);
  EXPECT_EQ(c.user_security, 50);
  EXPECT_EQ(c.user_uploads, 3);
  EXPECT_EQ(c.user_downloads, 4);
  EXPECT_EQ(c.ra_sysop_next, 0);
  EXPECT_EQ(c.ra_error_free, 1);
  EXPECT_EQ(c.user_todayk, 100);
  EXPECT_EQ(c.user_upk, 200);
  EXPECT_EQ(c.user_downk, 300);
  EXPECT_STREQ(c.user_homephone, "555-1212");
  EXPECT_STREQ(c.user_location, "Anytown, Usa");
}

TEST(Sfdoors_RoundTrip, SessionWritesBackEveryLineItRead) {
  TempDir dir;
  // Bare LF ends and a line beyond the 32 the format needs: both have to survive the session.
  dir.write("sfdoors.dat", join(kSfdoors, "\n") + "33rd line\n");
  DoorRun r = session(dir, [] { od_control.caller_timelimit = 55; });
  EXPECT_EQ(r.exit_code, 10);
  Lines expected = with(kSfdoorsBack, {{7, "55"}});
  expected.push_back("33rd line");
  // Split at LF alone, so a CR added by the writer would stay in the text of a line and fail the
  // comparison.
  EXPECT_EQ(split(dir.read("sfdoors.dat"), "\n"), expected);
}

TEST(Sfdoors_Lines, ReadLossilyButWrittenBackAsTheBoardWroteThem) {
  // Each row puts one text on one line, chosen because the record cannot give it back: "true" and
  // "TRUE" read alike, port 700 is held at 127, and a password in capitals loses them.
  expect_written_back_as_read(odk::sfdoors_read, odk::sfdoors_write, kSfdoors, {
    {"ANSI in small letters", 10, "true"},
    {"ANSI line empty", 10, ""},
    {"ANSI off in small letters", 10, "false"},
    {"port as COM", 6, "COM2"},
    {"port with colon", 6, "COM3:"},
    {"port past the field", 6, "700"},
    {"rate beyond 16 bits", 5, "115200"},
    {"kept line with blanks", 9, "  odd  text  "},
    {"bytes, not kilobytes, today", 28, "262144"},
    {"password in capitals", 3, "SECRET"},
  });
}

// The port field is one less than the number in the file, with or without COM and a colon: "COM2:"
// gives 1 and "0" gives -1. It is held at 127, which 128 reaches exactly and 129 would pass. Text
// without a number leaves the field as it was.
TEST(Sfdoors_Read, PortAndRateAreEachTakenFromTheirOwnLine) {
  Reading r;
  struct Case {
    std::string port;
    int expected;
  };
  for (const Case& c : {Case{"1", 0}, Case{"COM1", 0}, Case{"COM2:", 1}, Case{"0", -1},
                        Case{"COM0", -1}, Case{"", 7}, Case{"C", 7}, Case{"COMX", 7},
                        Case{"128", 127}, Case{"COM129", 127}, Case{"700", 127}}) {
    Lines file = with(kSfdoors, {{6, c.port}});
    // The reader is wrapped so that port holds 7 right before it runs. No case has a number that
    // reads as 7, so a 7 afterwards means that the reader left the field alone.
    ASSERT_TRUE(r.read(
        [](odt::TextLines& in, od_control_t& record, odk::DropImage& image,
           odk::NamedLine& line) {
          record.port = 7;  // what a line without a port leaves
          return odk::sfdoors_read(in, record, image, line);
        },
        join(file)));
    EXPECT_EQ(r.record.port, c.expected) << c.port;
    EXPECT_EQ(r.record.baud, 2400) << c.port;
  }
}

TEST(Sfdoors_Read, ShortFileIsInvalid) {
  Reading r;
  // One line short, at 31 lines. Although all the earlier lines are good, the reader refuses the
  // file.
  EXPECT_FALSE(r.read(odk::sfdoors_read, join(Lines(kSfdoors.begin(), kSfdoors.end() - 1))));
}
