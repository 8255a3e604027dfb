#include "doorkit/platform/linux/serial_line.h"

#include <gtest/gtest.h>

#include "tests/doorkit/platform/linux/fd_helpers.h"

// A pseudo-terminal stands in for the serial port: it takes the port's
// settings, but it has no modem lines, so carrier from DCD and hang-up by
// DTR need a real modem; the kit's tests cover them with the fake line.
namespace {

using platform_test::drain;
using platform_test::Pty;
using platform_test::put;

TEST(SerialLine_Port, PortIsSetRawEightBitsWithFlowControlAndLeftAsFound) {
  Pty t;
  ASSERT_GE(t.slave, 0);
  termios before{};
  ::tcgetattr(t.slave, &before);
  odp::SerialLine line;
  line.configure_device(t.slave_path.c_str(), false, odp::Charset::cp437);
  ASSERT_TRUE(line.init(0));
  line.set_rate(odp::RateCode::b2400);
  termios now{};
  ::tcgetattr(t.slave, &now);
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(now.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(::cfgetospeed(&now), static_cast<speed_t>(B2400));

  EXPECT_TRUE(line.status().carrier);  // no DCD to read: the open device
  put(t.master, "V");
  ASSERT_TRUE(line.status().rx_ready);
  EXPECT_EQ(line.receive(), 'V');
  const std::uint8_t menu[] = {'M', 0xC4};
  line.transmit(menu);
  line.flush();
  EXPECT_EQ(drain(t.master), "M\xc4");

  line.lower_dtr();
  line.deinit();
  termios after{};
  ::tcgetattr(t.slave, &after);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
}

TEST(SerialLine_Port, RateCodesGiveTheirSpeeds) {
  struct Case {
    odp::RateCode code;
    speed_t speed;
  } const cases[] = {
      {odp::RateCode::b300, B300},     {odp::RateCode::b600, B600},
      {odp::RateCode::b1200, B1200},   {odp::RateCode::b2400, B2400},
      {odp::RateCode::b4800, B4800},   {odp::RateCode::b9600, B9600},
      {odp::RateCode::b19200, B19200}, {odp::RateCode::b38400, B38400},
  };
  for (const auto& c : cases) EXPECT_EQ(odp::speed_for(c.code), c.speed);
}

TEST(SerialLine_Port, DeviceThatIsNotATerminalOrIsMissingFailsInit) {
  for (const char* path : {"/dev/null", "/dev/nonexistent-port", "relative"}) {
    odp::SerialLine line;
    line.configure_device(path, false, odp::Charset::cp437);
    EXPECT_FALSE(line.init(0)) << path;
  }
  odp::SerialLine line;
  line.configure_device(std::string(400, '/').c_str(), false, odp::Charset::cp437);
  EXPECT_FALSE(line.init(0));
}

}  // namespace
