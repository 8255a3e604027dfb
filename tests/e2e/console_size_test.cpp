// A local session on a terminal of today's size: the real door with its
// console on a pseudo-terminal that is its controlling terminal, so that
// resizing the terminal sends the door SIGWINCH as a terminal window does.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>

#include "tests/e2e/line_door.h"
#include "tests/support/door_run.h"
#include "tests/support/terminal_model.h"

namespace {

using line_e2e::Peer;
using testing_support::dorinfo;
using testing_support::TempDir;
using testing_support::TerminalModel;

// The door in dir on a new pseudo-terminal of rows by cols; the test holds
// the terminal's side as the sysop.
class DoorOnTerminal {
 public:
  DoorOnTerminal(const std::filesystem::path& dir, int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    std::string err = (dir / "stderr.txt").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master);
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(e, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(120);
      ::execl(BALLOTRY_BIN, BALLOTRY_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(slave);
    sysop.reset(master);
  }
  ~DoorOnTerminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void resize(int rows, int cols) const {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(sysop.fd(), TIOCSWINSZ, &ws);
  }
  // The terminal as a sysop sees it, from everything the door drew since
  // position from.
  [[nodiscard]] TerminalModel shown(int rows, int cols, std::size_t from = 0) const {
    TerminalModel model(rows, cols);
    model.feed(sysop.got().substr(from));
    return model;
  }

  Peer sysop;

 private:
  pid_t pid_ = -1;
};

constexpr const char* kClear = "\x1b[2J";

TEST(ConsoleE2E_Size, StatusLineOnTheLastTwoRowsOfA24RowTerminalAndAfterAResize) {
  TempDir dir;
  dir.write("DORINFO1.DEF", dorinfo("Vera", "Local", 0));
  DoorOnTerminal door(dir.path(), 24, 80);
  door.sysop.send(" ");
  ASSERT_TRUE(door.sysop.read_until("Security:")) << testing_support::visible(door.sysop.got());
  ASSERT_TRUE(door.sysop.read_until("Enter Command")) << testing_support::visible(door.sysop.got());
  door.sysop.settle();
  TerminalModel small = door.shown(24, 80);
  EXPECT_EQ(small.row(23).substr(0, 35), "Vera Local of Springfield at 0 baud");
  EXPECT_EQ(small.row(24).substr(0, 9), "Security:");
  EXPECT_NE(small.row(small.cursor_row()).find("Enter Command"), std::string::npos);

  // Made taller with the door idle at its menu: it redraws without a key.
  std::size_t before = door.sysop.got().size();
  door.resize(30, 80);
  ASSERT_TRUE(door.sysop.read_until(kClear, before, 5000)) << "no redraw after SIGWINCH";
  door.sysop.settle();
  std::size_t redraw = door.sysop.got().find(kClear, before);
  TerminalModel tall = door.shown(30, 80, redraw);
  EXPECT_EQ(tall.row(29).substr(0, 10), "Vera Local");
  EXPECT_EQ(tall.row(30).substr(0, 9), "Security:");
  for (int t = 24; t <= 28; ++t) EXPECT_EQ(tall.row(t), std::string(80, ' ')) << "row " << t;
  EXPECT_NE(tall.row(tall.cursor_row()).find("Enter Command"), std::string::npos);
}

}  // namespace
