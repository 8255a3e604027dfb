// The real door on a serial device. A pseudo-terminal stands in for the
// port: it takes raw mode, speed and flow control, but has no modem lines,
// so carrier from DCD and hang-up by DTR need a real modem (the kit's tests
// cover them on the fake line).
#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"

using line_e2e::Door;
using line_e2e::Peer;
using line_e2e::Pty;
using testing_support::dorinfo;
using testing_support::TempDir;

TEST(LineE2E_Serial, PtyAsTheSerialPortCarriesTheSessionAndIsLeftAsFound) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Sera", "Port", 2400));
  Pty port;
  int slave = ::open(port.slave_path.c_str(), O_RDWR | O_NOCTTY);  // keeps the port's settings
  ASSERT_GE(slave, 0);
  termios before{};
  ::tcgetattr(slave, &before);
  Door door(dir.path(), {"--line=" + port.slave_path}, {});
  Peer modem(::dup(port.master));
  modem.send(" ");
  ASSERT_TRUE(modem.read_until("Enter Command")) << modem.got();
  termios during{};
  ::tcgetattr(slave, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B2400));
  EXPECT_NE(during.c_cflag & CRTSCTS, 0u);
  modem.send("Q");
  EXPECT_EQ(door.wait_exit(), 10);
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  ::close(slave);
}

TEST(LineE2E_Serial, DeviceMissingOrNotATerminalIsAMissingDriver) {
  for (const char* dev : {"/dev/null", "/dev/ttyNoSuchPort"}) {
    TempDir dir;
    dir.write("DORINFO1.DEF", dorinfo("Nat", "Tty", 2400));
    Door door(dir.path(), {std::string("--line=") + dev}, {});
    EXPECT_EQ(door.wait_exit(), odk::kStartupFailed) << dev;
    EXPECT_EQ(dir.read("stdout.txt"), "Critical Error [DoorKit]: Fossil driver not installed.\n\n")
        << dev;
  }
}
