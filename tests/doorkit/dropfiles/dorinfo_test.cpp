// DORINFOn.DEF: the rate and the port as today's boards write them, read by
// the readers the other formats share.
#include <gtest/gtest.h>

#include "tests/doorkit/dropfiles/board_files.h"
#include "tests/doorkit/dropfiles/drop_fixture.h"

using board_files::with_lines;
using drop_test::Reading;
using testing_support::dorinfo;

TEST(Dorinfo_Line, RateAndPortAsBoardsWriteThem) {
  Reading r;
  struct Case {
    std::string port;
    std::string rate;
    int expected_port;
    unsigned expected_baud;
  };
  const Case cases[] = {
      {"COM1", "2400 BAUD,N,8,1", 0, 2400},
      {"COM2", "115200 BAUD,N,8,1", 1, 65535},  // once 49664
      {"COM1", "131072 BAUD,N,8,1", 0, 65535},  // once 0, a local session
      {"COM10", "38400 BAUD,N,8,1", 9, 38400},  // once port 0
      {"COM12:", "57600", 11, 57600},
      {"COM0", "0 BAUD,N,8,1", -1, 0},
      {"COM300", "9600", 127, 9600},
      {"2", "9600", 1, 9600},
      {"COMX", "9600", 0, 9600},  // no port number: the first port stays
  };
  for (const Case& c : cases) {
    std::string file = with_lines(dorinfo("Ann", "Lee", 2400), {{4, c.port}, {5, c.rate}});
    ASSERT_TRUE(r.read(odk::dorinfo_read, file)) << c.port << " " << c.rate;
    EXPECT_EQ(r.record.port, c.expected_port) << c.port;
    EXPECT_EQ(r.record.baud, c.expected_baud) << c.rate;
  }
}

TEST(Dorinfo_Read, TwelveLinesOrInvalid) {
  Reading r;
  std::string file = dorinfo("Ann", "Lee", 2400);
  for (std::size_t lines = 0; lines < 12; ++lines) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines; ++i) at = file.find('\n', at) + 1;
    EXPECT_FALSE(r.read(odk::dorinfo_read, file.substr(0, at))) << lines;
  }
  EXPECT_TRUE(r.read(odk::dorinfo_read, file));
  EXPECT_STREQ(r.record.user_name, "Ann Lee");
}
