// CHAIN.TXT: every line's conversion on reading, and the file written back
// at shutdown as the board wrote it, but for the lines the session changed.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/drop_fixture.h"

using drop_test::Reading;
using drop_test::expect_conversions;
using drop_test::expect_written_back_as_read;
using drop_test::join;
using drop_test::Lines;
using drop_test::session;
using drop_test::split;
using drop_test::with;
using testing_support::DoorRun;
using testing_support::TempDir;

namespace {

// A CHAIN.TXT as a WWIV board writes it.
const Lines kChain = {
    "12",                   // 1 user number
    "SLIPPERY JIM",         // 2 alias
    "JAMES DIGRIZ",         // 3 name
    "KB1XYZ",               // 4 call sign
    "33",                   // 5 age (kept)
    "M",                    // 6 sex
    "1234.50",              // 7 gold (kept)
    "01/15/94",             // 8 last call
    "80",                   // 9 screen width
    "25",                   // 10 screen length
    "255",                  // 11 security
    "1",                    // 12 sysop
    "0",                    // 13 co-sysop
    "1",                    // 14 ANSI
    "1",                    // 15 remote
    "    1800.00",          // 16 seconds left
    "C:\\WWIV\\GFILES\\",   // 17 (kept)
    "C:\\WWIV\\DATA\\",     // 18 (kept)
    "0401.LOG",             // 19 (kept)
    "2400",                 // 20 rate
    "2",                    // 21 port
    "The Hub BBS",          // 22 system name (kept)
    "SAM SYSOP",            // 23 sysop's name, the kit's password
    "23400",                // 24 logon time (kept)
    "117",                  // 25 (kept)
    "17",                   // 26 (kept)
    "0",                    // 27 (kept)
    "0",                    // 28 (kept)
    "0",                    // 29 (kept)
    "N",                    // 30 (kept)
};

// The file the kit writes back from kChain when nothing changed: the
// board's own, the names in capitals included.
const Lines kWrittenBack = kChain;

}  // namespace

TEST(ChainTxt_Read, TakesEveryInterpretedLine) {
  Reading r;
  ASSERT_TRUE(r.read(odk::chaintxt_read, join(kChain)));
  const auto& c = r.record;
  EXPECT_EQ(c.caller_usernum, 12);
  EXPECT_STREQ(c.ra_userhandle, "Slippery Jim");
  EXPECT_STREQ(c.user_name, "James Digriz");
  EXPECT_STREQ(c.caller_callsign, "Kb1xyz");
  EXPECT_EQ(c.caller_sex, 'M');
  EXPECT_STREQ(c.user_lastdate, "01/15/94");
  EXPECT_EQ(c.ra_screenwidth, 80);
  EXPECT_EQ(c.user_screen_length, 25);
  EXPECT_EQ(c.user_security, 255);
  EXPECT_EQ(r.image.is_sysop, 1);
  EXPECT_EQ(r.image.is_cosys, 0);
  EXPECT_EQ(c.caller_ansi, 1);
  EXPECT_EQ(c.caller_timelimit, 30);
  EXPECT_EQ(c.baud, 2400);
  EXPECT_EQ(c.port, 1);
  EXPECT_STREQ(c.user_password, "Sam Sysop");
  EXPECT_STREQ(r.image.storestr[0], "33\n");
  EXPECT_STREQ(r.image.storestr[2], "23400\n");
  EXPECT_STREQ(r.image.storestr[6], "The Hub BBS\n");
  EXPECT_STREQ(r.image.storestr[12], "N\n");
}

TEST(ChainTxt_RoundTrip, SessionWritesBackEveryLine) {
  TempDir dir;
  dir.write("CHAIN.TXT", join(kChain));
  DoorRun r = session(dir);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(split(dir.read("CHAIN.TXT")), kWrittenBack);
}

TEST(ChainTxt_RoundTrip, KeepsTheLineEndsAndTheNameOnDisk) {
  TempDir dir;
  dir.write("chain.txt", join(kChain, "\n"));
  DoorRun r = session(dir);
  EXPECT_EQ(r.exit_code, 10);
  std::string back = dir.read("chain.txt");
  EXPECT_EQ(back.find('\r'), std::string::npos);
  EXPECT_EQ(split(back, "\n"), kWrittenBack);
  EXPECT_FALSE(dir.exists("CHAIN.TXT"));
}

TEST(ChainTxt_RoundTrip, MinutesChangedInTheDoorGoBackAsSeconds) {
  TempDir dir;
  dir.write("Chain.Txt", join(kChain));
  session(dir, [] { od_control.caller_timelimit += 5; });
  EXPECT_EQ(split(dir.read("Chain.Txt")).at(15), "    2100.00");
}

TEST(ChainTxt_Lines, ReadLossilyButWrittenBackAsTheBoardWroteThem) {
  expect_written_back_as_read(odk::chaintxt_read, odk::chaintxt_write, kChain, {
    {"local keyboard", 20, "KB"},
    {"seconds without .00", 16, "1800"},
    {"seconds short of a minute", 16, "1799"},
    {"fast modem", 20, "38400"},
    {"rate with BAUD", 20, "14400 BAUD"},
    {"rate beyond 16 bits", 20, "115200"},
    {"first port", 21, "1"},
    {"no sex given", 6, ""},
    {"wide screen", 9, "132"},
    {"long date", 8, "01/15/1994"},
    {"name in capitals", 3, "JOHN o'BRIEN-SMITH"},
    {"long time limit", 16, "36000.00"},
    {"seconds past the field", 16, "9999999"},
    {"port past the field", 21, "0401.LOG"},
    {"security past the field", 11, "70000"},
  });
}

TEST(ChainTxt_Lines, Conversions) {
  expect_conversions(odk::chaintxt_read, kChain, {
    {20, "KB", [](const Reading& r) { return r.record.baud == 0; }},
    {20, "115200", [](const Reading& r) { return r.record.baud == 65535; }},
    {21, "0", [](const Reading& r) { return r.record.port == -1; }},
    {21, "1", [](const Reading& r) { return r.record.port == 0; }},
    {16, "1799", [](const Reading& r) { return r.record.caller_timelimit == 29; }},
    {16, "36000.00", [](const Reading& r) { return r.record.caller_timelimit == 600; }},
    {16, "9999999999", [](const Reading& r) { return r.record.caller_timelimit == 32767; }},
    {6, "", [](const Reading& r) { return r.record.caller_sex == 0; }},
    {2, std::string(40, 'a'),
     [](const Reading& r) { return std::strlen(r.record.ra_userhandle) == 34; }},
    {4, "W1AW/PORTABLE",
     [](const Reading& r) { return std::string(r.record.caller_callsign) == "W1aw/portab"; }},
    {11, "none", [](const Reading& r) { return r.record.user_security == 0; }},
    {14, "0", [](const Reading& r) { return r.record.caller_ansi == 0; }},
  });
}

TEST(ChainTxt_Read, ShortFileIsInvalidAndExtraLinesAreKept) {
  Reading r;
  Lines short_file(kChain.begin(), kChain.end() - 1);
  EXPECT_FALSE(r.read(odk::chaintxt_read, join(short_file)));

  // Boards write lines past the thirtieth; they come back, and so does the
  // CR LF of a line in a file of LF lines.
  Lines long_file = kChain;
  for (int i = 31; i <= 37; ++i) long_file.push_back("EXTRA " + std::to_string(i));
  std::string file = join(long_file, "\n");
  file.insert(file.find("\n"), "\r");
  ASSERT_TRUE(r.read(odk::chaintxt_read, file));
  EXPECT_EQ(r.write(odk::chaintxt_write, odt::LineEnd::lf), file);
}

TEST(ChainTxt_Read, LastLineWithoutLineEndComesBackWithout) {
  Reading r;
  std::string file = join(kChain);
  file.resize(file.size() - 2);
  ASSERT_TRUE(r.read(odk::chaintxt_read, file));
  std::string back = r.write(odk::chaintxt_write);
  EXPECT_EQ(back, file);
}

TEST(ChainTxt_Read, LongAndOddLinesComeBackByteForByte) {
  Reading r;
  // A kept line longer than its slot, one holding a NUL byte, and a name
  // line longer than the line buffer.
  std::string long_line(300, 'x');
  std::string with_nul("ab\0cd", 5);
  std::string file = join(with(kChain, {{17, long_line}, {18, with_nul}, {3, long_line}}));
  ASSERT_TRUE(r.read(odk::chaintxt_read, file));
  EXPECT_EQ(std::strlen(r.record.user_name), 34u);
  EXPECT_EQ(r.image.storestr[3], std::string(78, 'x') + "\n");
  EXPECT_EQ(r.write(odk::chaintxt_write), file);

  // A last line that begins with a NUL and has no line end.
  file = join(kChain);
  file.resize(file.size() - 3);
  file += std::string("\0x", 2);
  ASSERT_TRUE(r.read(odk::chaintxt_read, file));
  std::string written = r.write(odk::chaintxt_write);
  EXPECT_EQ(written, file);
  EXPECT_TRUE(r.read(odk::chaintxt_read, written));
}
